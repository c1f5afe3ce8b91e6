#!/bin/sh
# Shows that lumivarre-math.dll computes under Wine what this machine's glibc
# computes: glibc_math/probe.c built natively, for Windows against the DLL,
# and for Windows with mingw-w64's own functions; prints each function's
# hash from the three and fails when the DLL's differs from glibc's. Needs
# the toolchain and Wine (tools/windows/deps.sh) and a built DLL.
#   tools/windows/glibc_math_check.sh [DLL_FOLDER]
#     DLL_FOLDER  default: the current one of tools/windows/glibc_math.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dll=${1:-$("$here/glibc_math.sh" --folder-only)}
[ -f "$dll/lumivarre-math.dll" ] || { echo "$0: no lumivarre-math.dll in $dll" >&2; exit 1; }
cc=x86_64-w64-mingw32-gcc-posix
work=$(mktemp -d "${TMPDIR:-/tmp}/glibc-math-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

probe=$here/glibc_math/probe.c
gcc -std=gnu11 -O2 "$probe" -o "$work/probe" -lm
$cc -std=gnu11 -O2 "$probe" -o "$work/probe-dll.exe" "$dll/liblumivarre-math.dll.a"
$cc -std=gnu11 -O2 "$probe" -o "$work/probe-mingw.exe"
cp "$dll/lumivarre-math.dll" "$work/"
"$work/probe" >"$work/glibc.txt"
(cd "$work" && "$here/wine_session.sh" sh -c 'wine probe-dll.exe >dll.txt && wine probe-mingw.exe >mingw.txt')

# Windows' line ends, then one row a function.
for f in dll mingw; do tr -d '\r' <"$work/$f.txt" >"$work/$f.lf"; done
printf '%-8s %-16s %-16s %-16s\n' function glibc lumivarre-math mingw-w64
paste -d ' ' "$work/glibc.txt" "$work/dll.lf" "$work/mingw.lf" |
  awk '{ printf "%-8s %s %s %s%s\n", $1, $2, $4, $6, ($1 == $3 && $2 == $4) ? "" : "  DIFFERS"; if ($1 != $3 || $2 != $4) bad = 1 }
       END { exit bad }' || { echo "$0: lumivarre-math.dll differs from glibc" >&2; exit 1; }
[ "$(wc -l <"$work/glibc.txt")" -eq "$(wc -l <"$work/dll.lf")" ] || { echo "$0: the Windows probe stopped early" >&2; exit 1; }
echo "lumivarre-math.dll matches glibc $(cat "$dll/glibc-version" 2>/dev/null)"
