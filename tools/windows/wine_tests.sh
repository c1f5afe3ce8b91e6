#!/bin/sh
# The Windows program's tests under Wine, from a cross build folder and the
# Linux build of the same sources:
# - the native setup dialog: it shows with its caption and controls (a
#   screenshot to look at), Escape declines, Return presses "Show";
# - the unit tests that are not Linux-only, as a Windows program;
# - every reference moment (tests/reference/*.list) drawn by the Windows
#   program, byte for byte the Linux program's picture;
# - the live show started near the end ends by itself with exit code 0 (a
#   frame of it kept to look at);
# - the live show ended with Escape exits with 0, as the Linux program does;
# - a damaged archive gets its message box and the Linux program's exit code;
# - an output folder is writable or not as making a file in it says, for
#   both programs alike (a folder without write bits, which as root takes files).
# Every program runs with a time limit (tests/support/run_limited.sh); the
# Linux program runs without a display, so nothing waits for a click.
#   tools/windows/wine_tests.sh BUILD_WINDOWS BUILD_LINUX [SHOT_DIR]
# Runs inside tools/windows/wine_session.sh; exits non-zero on any failure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${LUMIVARRE_IN_WINE_SESSION:-}" ]; then
  LUMIVARRE_IN_WINE_SESSION=1 exec "$here/wine_session.sh" sh "$0" "$@"
fi
[ $# -ge 2 ] || { echo "usage: $0 BUILD_WINDOWS BUILD_LINUX [SHOT_DIR]" >&2; exit 2; }
. "$here/../../tests/support/run_limited.sh"
# The Linux program beside the Windows one, on no display.
linux_program() { run_limited 120 env -u DISPLAY -u WAYLAND_DISPLAY "$linux/lumivarre" "$@"; }
build=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
shots=${3:-$build/wine-shots}
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }

# Presses $1 in the dialog once it shows and prints what the dialog left.
dialog() {
  out=$(mktemp)
  run_limited 90 wine "$build/dialog_check.exe" >"$out" 2>/dev/null &
  pid=$!
  shown=""
  for _ in $(seq 120); do
    if xdotool search --name "Lumivarre by Velmora" >/dev/null 2>&1; then shown=1; break; fi
    sleep 0.5
  done
  if [ -n "$shown" ]; then
    sleep 1
    [ "$1" = Escape ] && import -display "$DISPLAY" -window root "$shots/dialog.png" 2>/dev/null || true
    xdotool key "$1"
  else
    kill "$pid" 2>/dev/null || true
  fi
  wait "$pid" || true
  tr -d '\r' <"$out"
  rm -f "$out"
}

if [ -f "$build/dialog_check.exe" ]; then
  got=$(dialog Escape)
  case $got in
    "confirmed=0 resolution=1024x768x32 fullscreen=0 sound=0 on_top=0 second_window=0 fsaa=2 aspect=0") pass "dialog: Escape declines" ;;
    *) fail "dialog: Escape gave '$got'" ;;
  esac
  got=$(dialog Return)
  case $got in
    "confirmed=1 resolution=1024x768x32 fullscreen=1 sound=1 on_top=1 second_window=1 fsaa=2 aspect=0") pass "dialog: Show takes the defaults" ;;
    *) fail "dialog: Return gave '$got'" ;;
  esac
  [ -s "$shots/dialog.png" ] && echo "the dialog as Wine drew it: $shots/dialog.png"
else
  fail "no dialog_check.exe in $build"
fi

if [ -f "$build/lumivarre_tests.exe" ]; then
  if (cd "$build" && run_limited 600 wine ./lumivarre_tests.exe --gtest_brief=1 | tr -d '\r'); then
    pass "unit tests"
  else
    fail "unit tests"
  fi
else
  echo "skipped: lumivarre_tests.exe is not built yet"
fi

# Every reference moment, drawn by both programs with the references' flags;
# the PNG files must be the same bytes (same pixels, same libpng and zlib).
references() {
  flags=$(cat "$here/../../tests/reference/flags")
  for list in "$here"/../../tests/reference/*.list; do
    moments=$(grep -v '^[[:space:]]*\(#\|$\)' "$list" | awk '{ print $2 + 0 }' | sort -n -u | paste -s -d, -)
    name=$(basename "$list" .list)
    mkdir -p "$work/ref-win/$name" "$work/ref-linux/$name"
    # shellcheck disable=SC2086
    linux_program --data "$linux/data.pak" --screenshot "$moments" --output "$work/ref-linux/$name" $flags \
      >/dev/null 2>&1 || { fail "references $name: the Linux program failed"; continue; }
    # shellcheck disable=SC2086
    if ! (cd "$work" && run_limited 600 wine "$build/lumivarre.exe" --data "$linux/data.pak" --screenshot "$moments" \
            --output "ref-win/$name" $flags >"$work/ref-$name.log" 2>&1); then
      tr -d '\r' <"$work/ref-$name.log" | tail -n 5
      fail "references $name: the Windows program failed"
      continue
    fi
    same=0 differ=""
    for png in "$work/ref-linux/$name"/*.png; do
      other="$work/ref-win/$name/$(basename "$png")"
      if cmp -s "$png" "$other"; then
        same=$((same + 1))
      else
        pixels=$(compare -metric AE "$png" "$other" null: 2>&1 || true)
        differ="$differ $(basename "$png" .png) ($pixels pixels)"
        cp "$other" "$shots/windows-$name-$(basename "$png")"
      fi
    done
    if [ -z "$differ" ]; then pass "references $name: $same pictures byte-identical"; else fail "references $name differ:$differ"; fi
  done
}

# The live show from 221 s, full screen, with no sound driver asked for (Wine
# has no sound device here, so it runs by the system clock): it plays out the
# last seconds, ends by itself with 0 and writes its statistics; a frame of it
# is kept.
live_end() {
  # Wine's GL window is read by its id: the root window shows none of it.
  ( sleep 5; wid=$(xdotool search --name "^Lumivarre$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && import -display "$DISPLAY" -window "$wid" "$shots/live.png" 2>/dev/null ) &
  shot=$!
  code=0
  (cd "$work" && run_limited 120 env -u SDL_AUDIODRIVER wine "$build/lumivarre.exe" --data "$linux/data.pak" --no-dialog \
     --start 221000 --resolution 640x360 --stats "live stats.csv" >"$work/live.log" 2>&1) || code=$?
  wait "$shot" || true
  if [ "$code" = 0 ] && [ -s "$work/live stats.csv" ]; then
    pass "live show from 221 s ends by itself with 0, $(($(wc -l <"$work/live stats.csv") - 1)) frames in its statistics"
  else
    tr -d '\r' <"$work/live.log" | tail -n 5
    fail "live show ended with $code (statistics: $(wc -c <"$work/live stats.csv" 2>/dev/null || echo none) bytes)"
  fi
}

# A damaged archive: its box (a window of Wine's named by the caption) is
# shown, then closed with Return; the exit code is the Linux program's.
damaged_archive() {
  head -c 300000 "$linux/data.pak" >"$work/damaged.pak"
  linux_program --data "$work/damaged.pak" --no-dialog >/dev/null 2>&1 && linux_code=0 || linux_code=$?
  (cd "$work" && run_limited 120 wine "$build/lumivarre.exe" --data "$work/damaged.pak" --no-dialog >"$work/damaged.log" 2>&1) &
  pid=$!
  box=""
  for _ in $(seq 60); do
    box=$(xdotool search --onlyvisible --name '.' 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.5
  done
  if [ -n "$box" ]; then
    sleep 1
    import -display "$DISPLAY" -window root "$shots/damaged-archive.png" 2>/dev/null || true
    xdotool key --window "$box" Return 2>/dev/null || xdotool key Return
  fi
  code=0
  wait "$pid" || code=$?
  said=$(tr -d '\r' <"$work/damaged.log" | head -n 1)
  if [ -n "$box" ] && [ "$code" = "$linux_code" ] && [ -n "$said" ]; then
    pass "damaged archive: a box, '$said', exit code $code"
  else
    fail "damaged archive: box '${box:-none}', exit code $code (Linux: $linux_code), said '$said'"
  fi
}

# Escape in the live show: the show fades out and the program ends with 0, on
# Windows as on Linux (not with the key's code, 27).
live_escape() {
  (cd "$work" && run_limited 120 wine "$build/lumivarre.exe" --data "$linux/data.pak" --no-dialog \
     --start 150000 --resolution 640x360 >"$work/escape.log" 2>&1) &
  pid=$!
  wid=""
  for _ in $(seq 120); do
    wid=$(xdotool search --onlyvisible --name "^Lumivarre$" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.5
  done
  if [ -n "$wid" ]; then
    sleep 2
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null || true
    xdotool key --window "$wid" Escape 2>/dev/null || xdotool key Escape
  fi
  code=0
  wait "$pid" || code=$?
  if [ -n "$wid" ] && [ "$code" = 0 ]; then
    pass "live show ended with Escape: exit code 0"
  else
    tr -d '\r' <"$work/escape.log" | tail -n 5
    fail "live show ended with Escape: window '${wid:-none}', exit code $code"
  fi
}

# A folder without write bits: writable for root (who makes files in it) and
# not for anyone else; both programs answer as making a file there does.
writable_folder() {
  folder="$work/no write bits é"
  mkdir -p "$folder" && chmod 555 "$folder"
  if (: >"$folder/probe") 2>/dev/null; then rm -f "$folder/probe"; want=0; else want=1; fi
  linux_program --data "$linux/data.pak" --screenshot 1000 --output "$folder/linux.png" --resolution 64x48 \
    >/dev/null 2>&1 && linux_code=0 || linux_code=$?
  code=0
  (cd "$work" && run_limited 120 wine "$build/lumivarre.exe" --data "$linux/data.pak" --screenshot 1000 \
     --output "$folder/windows.png" --resolution 64x48 >"$work/writable.log" 2>&1) || code=$?
  chmod 755 "$folder"
  if [ "$code" = "$want" ] && [ "$linux_code" = "$want" ]; then
    pass "a folder without write bits: both programs exit with $want, as making a file there says"
  else
    tr -d '\r' <"$work/writable.log" | tail -n 3
    fail "a folder without write bits: Windows $code, Linux $linux_code, making a file says $want"
  fi
}

references
live_end
live_escape
damaged_archive
writable_folder

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
