#!/bin/sh
# A real start on an X server (a private Xvfb): the program, started without
# arguments, shows the setup dialog under its caption; Return presses the
# default button "Show"; the show window opens full screen; Escape fades the
# show out and the program ends by itself with 0 (Escape is a normal end; the
# Windows program's twin is in tools/windows/wine_tests.sh). Leaves no process behind.
# Usage: sh dialog_xvfb.sh BIN DATA SRCDIR   (exit 77: skipped)
set -u
BIN=$1
CAPTION='Lumivarre by Velmora + Quillfen '
CAPTION_RE='^Lumivarre by Velmora \+ Quillfen $'
SCREEN_W=1024
SCREEN_H=768

# On failure: the program's output, the windows on the server and, while the
# program still runs, its threads' stacks and its children's (gdb), so that
# a hang says where.
fail() {
  echo "FAIL: $*"
  [ -s "$work/out.log" ] && sed 's/^/  program: /' "$work/out.log"
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "  window $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" pid $(xdotool getwindowpid "$w" 2>/dev/null)"
  done
  if [ -n "$show_pid" ] && alive && command -v gdb >/dev/null 2>&1; then
    for pid in "$show_pid" $(pgrep -P "$show_pid"); do
      echo "  process $pid: $(tr '\0' ' ' </proc/$pid/cmdline 2>/dev/null)"
      gdb -p "$pid" -batch -ex 'thread apply all bt' 2>&1 | sed 's/^/  stack: /'
    done
  fi
  exit 1
}

case "$("$BIN" --version 2>&1)" in
  *"not built yet"*) echo "SKIP: the program has no process entry yet"; exit 77 ;;
esac
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (make deps installs it)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
show_pid=
cleanup() {
  # The program's children first: one stuck before its exec outlives it.
  [ -n "$show_pid" ] && pkill -9 -P "$show_pid" 2>/dev/null
  [ -n "$show_pid" ] && kill -9 "$show_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
  limit=$(( $(now_ms) + $1 * 1000 )); shift
  while ! "$@"; do
    [ "$(now_ms)" -ge "$limit" ] && return 1
    sleep 0.1
  done
}

# setpriv (util-linux): the server and the program end with this script, even
# when it is killed before its trap can run.
setpriv --pdeathsig TERM -- Xvfb -displayfd 3 -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
export SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=1

setpriv --pdeathsig TERM -- "$BIN" >"$work/out.log" 2>&1 &
show_pid=$!

alive() { kill -0 "$show_pid" 2>/dev/null; }
find_dialog() { dialog=$(xdotool search --onlyvisible --name "$CAPTION_RE" 2>/dev/null | head -n 1); [ -n "$dialog" ]; }
wait_for 60 find_dialog || fail "no window captioned \"$CAPTION\" appeared"
echo "dialog window $dialog"

# Return on the focused dialog. A key sent while the focus is still settling
# can be lost (seen once, in CI under the sanitizers): while the dialog is
# still there after a few seconds, focus it and press again.
dialog_gone() { ! xdotool search --onlyvisible --name "$CAPTION_RE" >/dev/null 2>&1; }
for attempt in 1 2 3; do
  xdotool windowfocus --sync "$dialog" 2>/dev/null || { [ "$attempt" = 1 ] && fail "cannot focus the dialog"; }
  xdotool key Return
  wait_for 5 dialog_gone && break
done
dialog_gone || fail "the dialog is still on screen after Return was pressed three times"

# The show's own window: visible, of the same process, not the dialog.
find_show() {
  alive || return 1
  for w in $(xdotool search --onlyvisible --pid "$show_pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$CAPTION" ] && continue
    show=$w
    return 0
  done
  return 1
}
# Settled: the same window, with a readable geometry, twice 0.5 s apart (a
# window can be replaced while the show sets up its context).
settled_show() {
  find_show || return 1
  first=$show
  sleep 0.5
  find_show && [ "$show" = "$first" ] || return 1
  geometry=$(xdotool getwindowgeometry --shell "$show" 2>/dev/null)
}
wait_for 120 settled_show || { alive || fail "the program ended instead of opening the show"; fail "no show window opened"; }
echo "show window $show: $(echo $geometry)"
WIDTH=; HEIGHT=
eval "$geometry"
[ "$WIDTH" = "$SCREEN_W" ] && [ "$HEIGHT" = "$SCREEN_H" ] || fail "the show window is ${WIDTH}x${HEIGHT}, not full screen"
xdotool search --onlyvisible --name "$CAPTION_RE" >/dev/null 2>&1 && fail "the dialog is still on screen"

sleep 2  # let the show run a little
alive || fail "the show ended before Escape"
# The window may still be replaced while it goes full screen: find it afresh.
focus_show() { find_show && xdotool windowfocus --sync "$show" 2>/dev/null; }
wait_for 10 focus_show || fail "cannot focus the show window"
escape_at=$(now_ms)
xdotool key Escape
ended() { ! alive; }
wait_for 60 ended || fail "the show did not end within 60 s of Escape"
elapsed=$(( $(now_ms) - escape_at ))
wait "$show_pid"
status=$?
show_pid=
echo "ended ${elapsed} ms after Escape, exit code $status"
[ "$status" -lt 128 ] || fail "the program died by signal $((status - 128))"
[ "$status" = 0 ] || fail "the show ended with Escape exited with $status, not 0"
[ "$elapsed" -ge 500 ] || fail "ended ${elapsed} ms after Escape: no fade-out"
echo "PASS"
