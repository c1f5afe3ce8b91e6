#!/bin/sh
# Shows that lumivarre-math.dll computes under Wine what this machine's glibc
# computes: glibc_math/probe.c built natively, for Windows against the DLL,
# and for Windows with mingw-w64's own functions; prints each function's
# hash from the three and fails when the DLL's differs from glibc's; then
# the same with the FMA, AVX2 and AVX variants turned off on both sides
# (GLIBC_TUNABLES), for processors without them. Needs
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
sse2_only=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX
"$work/probe" >"$work/glibc.txt"
GLIBC_TUNABLES=$sse2_only "$work/probe" >"$work/glibc-sse2.txt"
(cd "$work" && "$here/wine_session.sh" sh -c 'wine probe-dll.exe >dll.txt && wine probe-mingw.exe >mingw.txt &&
  GLIBC_TUNABLES='"$sse2_only"' wine probe-dll.exe >dll-sse2.txt')

status=0
compare() {  # title, glibc's output, the DLL's, mingw-w64's
  echo "$1"
  # Windows' line ends, then one row a function.
  tr -d '\r' <"$3" >"$3.lf"
  tr -d '\r' <"$4" >"$4.lf"
  printf '  %-8s %-16s %-16s %-16s\n' function glibc lumivarre-math mingw-w64
  paste -d ' ' "$2" "$3.lf" "$4.lf" |
    awk '{ printf "  %-8s %s %s %s%s\n", $1, $2, $4, $6, ($1 == $3 && $2 == $4) ? "" : "  DIFFERS"
           if ($1 != $3 || $2 != $4) bad = 1 }
         END { exit bad }' || status=1
  [ "$(wc -l <"$2")" -eq "$(wc -l <"$3.lf")" ] || status=1
}
compare "variants this processor gets:" "$work/glibc.txt" "$work/dll.txt" "$work/mingw.txt"
compare "plain SSE2 variants ($sse2_only):" "$work/glibc-sse2.txt" "$work/dll-sse2.txt" "$work/mingw.txt"
[ $status = 0 ] || { echo "$0: lumivarre-math.dll differs from glibc" >&2; exit 1; }
echo "lumivarre-math.dll matches glibc $(cat "$dll/glibc-version" 2>/dev/null)"
