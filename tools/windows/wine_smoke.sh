#!/bin/sh
# First Windows tests under Wine, from a cross build folder: the native setup
# dialog (Escape declines; Return presses "Show", which takes the defaults
# with full screen, sound and always-on-top), with a screenshot of it to look
# at, and the unit tests that are not Linux-only when they are built.
#   tools/windows/wine_smoke.sh BUILD_WINDOWS [SHOT_DIR]
# Runs inside tools/windows/wine_session.sh; exits non-zero on any failure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${LUMIVARRE_IN_WINE_SESSION:-}" ]; then
  LUMIVARRE_IN_WINE_SESSION=1 exec "$here/wine_session.sh" sh "$0" "$@"
fi
[ $# -ge 1 ] || { echo "usage: $0 BUILD_WINDOWS [SHOT_DIR]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shots=${2:-$build/wine-shots}
mkdir -p "$shots"
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }

# Presses $1 in the dialog once it shows and prints what the dialog left.
dialog() {
  out=$(mktemp)
  wine "$build/dialog_check.exe" >"$out" 2>/dev/null &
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
  if (cd "$build" && wine ./lumivarre_tests.exe --gtest_brief=1 | tr -d '\r'); then
    pass "unit tests"
  else
    fail "unit tests"
  fi
else
  echo "skipped: lumivarre_tests.exe is not built yet"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
