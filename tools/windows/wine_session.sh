#!/bin/sh
# Runs a command with Windows programs under Wine, each run on its own: an X
# server of its own (Xvfb: Wine's windows, hidden ones included, need one),
# a Wine prefix made for the run and removed after it, no debug noise, and
# SDL's dummy sound driver (Wine finds no sound device on a machine without
# one). The command's exit code is the script's.
#   tools/windows/wine_session.sh COMMAND [ARGS...]
#     in COMMAND, `wine PROGRAM.exe ...` runs a program; DISPLAY names the
#     X server (e.g. for `import -window root` screenshots)
#   LUMIVARRE_WINE_KEEP=1  keep the prefix and say where it is
set -eu
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
command -v wine >/dev/null || { echo "$0: wine is missing (tools/windows/deps.sh installs it)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "$0: Xvfb is missing" >&2; exit 1; }

run=$(mktemp -d "${TMPDIR:-/tmp}/lumivarre-wine.XXXXXX")
xvfb_pid=""
cleanup() {
  WINEPREFIX=$run/prefix wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ "${LUMIVARRE_WINE_KEEP:-}" = 1 ]; then echo "wine prefix kept: $run/prefix" >&2; else rm -rf "$run"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display and tells it on a descriptor. setpriv
# (util-linux): it ends with this script even when a kill skips the trap, and
# Wine's programs and server end with their display.
setpriv --pdeathsig TERM -- Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$run/display" >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
[ -s "$run/display" ] || { cat "$run/xvfb.log" >&2; echo "$0: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(cat "$run/display")"
# Wine keeps its server's socket in a folder under TMPDIR, which would outlive
# the run: here it is removed with the run's folder.
mkdir "$run/tmp"
export TMPDIR="$run/tmp"
export WINEPREFIX="$run/prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export SDL_AUDIODRIVER=dummy
wine wineboot --init >"$run/wineboot.log" 2>&1 || { cat "$run/wineboot.log" >&2; exit 1; }
wineserver -w
# One server for the whole session, kept until the cleanup ends it. Left to
# itself, a server exits a few seconds after its last program, and a program
# started in that moment has its connection reset ("wine client error:0:
# recvmsg: Connection reset by peer"): one run in five of the math check.
wineserver -p
status=0
"$@" || status=$?
exit $status
