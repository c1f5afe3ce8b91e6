#!/bin/sh
# lumivarre-math.dll: sin, cos, pow, exp, log... for the Windows program, built
# from the math sources of Debian's glibc (the version the Linux build runs
# on), so that both programs compute the same last bits and draw the same
# pixels; mingw-w64's own math functions round differently. Installs the
# toolchain and the deb-src entries it needs (common.sh); the shim headers
# and the file list are in tools/windows/glibc_math/.
#
# Like deps.sh, it builds into a cache outside the build folder, keyed by the
# glibc source version, the compiler and these files, and prints the folder
# that holds the DLL, its import library and glibc's licence as its last line
# (Debian's source package of the glibc it was built from stays in src/glibc/
# beside that folder).
#
#   tools/windows/glibc_math.sh [--folder-only]
#     --folder-only  print the folder of the current key and stop (fails when
#                    it is not complete)
#   LUMIVARRE_WINDOWS_CACHE  cache root (default ${XDG_CACHE_HOME:-$HOME/.cache}/lumivarre/windows-deps)
#   JOBS                     parallel compile jobs (default 2; under nice -n 19)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
files=$here/glibc_math
triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
cache_root=${LUMIVARRE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumivarre/windows-deps}
jobs=${JOBS:-2}
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
packages="gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev dpkg-dev"
log_name=glibc-math
. "$here/common.sh"

cache_key() {
  {
    echo "libc6 $libc_version"
    echo "glibc $(versions_of glibc | tr '\n' ' ')"
    $cc -dumpfullversion
    dpkg-query -W -f='${Package} ${Version}\n' mingw-w64-x86-64-dev
    # Sorted names, so that the key does not depend on the file system's
    # order; the probe of glibc_math_check.sh is not part of the DLL.
    (cd "$here" && find glibc_math -type f ! -name probe.c | LC_ALL=C sort | xargs sha256sum)
    sha256sum <"$here/glibc_math.sh"
  } | sha256sum | cut -c1-16
}

libc_version=$(dpkg-query -W -f='${Version}' libc6 2>/dev/null) || { log "libc6 is not installed"; exit 1; }
if [ "${1:-}" = "--folder-only" ]; then
  top=$cache_root/glibc-math-$(cache_key)
  [ -f "$top/complete" ] || { log "no complete build for key $(basename "$top")"; exit 1; }
  echo "$top/dll"
  exit 0
fi

t0=$(now)
install_packages
ensure_deb_src
key=$(cache_key)
out=$cache_root/glibc-math-$key/dll
open_cache "$cache_root/glibc-math-$key" "$out"
mkdir -p "$top/obj" "$top/gen" "$out"

# The installed libc6's own source version (else the newest served: Debian's
# updates to a release leave its math sources alone; the log says which).
glibc=$(fetch glibc "$libc_version")
log "glibc sources $(cat "$top/src/glibc.version") (libc6 $libc_version installed)"

# glibc's internal headers that the math sources include by bare name but
# that sit in folders (math/, include/) holding other headers of the same
# names as the system's: one link each, nothing else from those folders.
mkdir -p "$top/private"
for h in math/math-underflow.h math/math-svid-compat.h include/math-narrow-eval.h \
    math/w_exp_template.c math/w_log_template.c math/w_pow_template.c; do
  ln -sf "$glibc/$h" "$top/private/"
done

# glibc's flags for libm (Makeconfig: gnu11, -frounding-math, -fno-math-errno
# for libm, merged constants); the sysdeps folders in glibc's x86_64 order.
sysdeps="x86_64/fpu/multiarch x86_64/fpu x86/fpu x86_64 x86 ieee754/ldbl-96 ieee754/dbl-64 ieee754/flt-32 ieee754 generic"
includes="-I$files/include -I$top/private"
for d in $sysdeps; do includes="$includes -I$glibc/sysdeps/$d"; done
includes="$includes -I$glibc"
cflags="-std=gnu11 -fgnu89-inline -O2 -pipe -fmerge-all-constants -frounding-math -fno-math-errno -fno-common -Werror=implicit-function-declaration -Werror=implicit-int"

# One line a file: its path, then the flags that file adds.
grep -v '^#' "$files/sources.txt" | grep -v '^[[:space:]]*$' >"$top/sources.list"
echo "cpu_features $files/cpu_features.c" >"$top/compile.list"
while read -r path extra; do
  case $path in
    gen:*)  # as glibc's math/Makefile writes it
      src=$top/gen/${path#gen:}.c
      printf '#include <math-type-macros-double.h>\n#include <math/%s_template.c>\n' "${path#gen:}" >"$src" ;;
    *) src=$glibc/$path ;;
  esac
  [ -f "$src" ] || { log "$path: not in glibc's sources"; exit 1; }
  # No blank at the end: xargs -L would join the next line to it.
  echo "$(basename "$src" .c) $src $extra" | sed 's/[[:space:]]*$//' >>"$top/compile.list"
done <"$top/sources.list"

# Each line: object name, source, the flags it adds (paths without blanks);
# the single-quoted command expands them in xargs' shell.
export cc cflags includes files top
s=$(now)
if ! xargs -P "$jobs" -L 1 sh -c 'name=$1 src=$2; shift 2; exec nice -n 19 $cc $cflags "$@" \
    -include "$files/include/libc-symbols.h" $includes -c "$src" -o "$top/obj/$name.o"' sh \
    <"$top/compile.list" >"$top/compile.log" 2>&1; then
  tail -n 40 "$top/compile.log" >&2
  exit 1
fi

# Every exported name must come from glibc's code: the linker would
# otherwise take a missing one from mingw-w64's libraries without a word.
$triple-nm -g --defined-only "$top"/obj/*.o | awk 'NF == 3 { print $3 }' | sort -u >"$top/defined.txt"
missing=$(sed -n '/^EXPORTS/,$p' "$files/lumivarre-math.def" | sed '1d; s/;.*//' | awk 'NF { print $1 }' |
  sort | comm -23 - "$top/defined.txt")
[ -z "$missing" ] || { log "not defined by glibc's objects: $(echo "$missing" | tr '\n' ' ')"; exit 1; }

nice -n 19 $cc -shared -o "$out/lumivarre-math.dll" "$top"/obj/*.o "$files/lumivarre-math.def" \
  -Wl,--out-implib,"$out/liblumivarre-math.dll.a" -static-libgcc -s >"$top/link.log" 2>&1 ||
  { cat "$top/link.log" >&2; exit 1; }
cp "$glibc/COPYING.LIB" "$out/COPYING.LIB"
cp "$top/src/glibc.version" "$out/glibc-version"
# The unpacked tree (300 MB) goes; Debian's source package files stay in
# src/glibc/, the source that the LGPL asks to be offered with the DLL.
rm -f "$top/src/glibc.unpacked"
rm -rf "$glibc" "$top/private"
echo "$(( $(now) - t0 ))" >"$top/complete"
log "lumivarre-math.dll ready in $(( $(now) - t0 )) s (compiled in $(( $(now) - s )) s): $out"
echo "$out"
