#!/bin/sh
# Reproducible builds: builds the programs and their package a second time,
# from a copy of the sources in another folder, and compares them byte for
# byte with the first build's; a difference is listed with diffoscope when it
# is installed. The tests are not built again: only what ships.
#   sh packaging/reproducible_check.sh linux BUILD DEB
#     the program, the dialog module and the Debian package (make package)
#   sh packaging/reproducible_check.sh windows WINDOWS_BUILD ZIP LINUX_BUILD
#     lumivarre.exe and the zip (make windows), on the first Linux build's data
#   JOBS  parallel compile jobs (default 2)
# SOURCE_DATE_EPOCH comes from the Makefile (the changelog's time); both
# builds run under it.
set -eu
[ $# -ge 3 ] || { echo "usage: $0 linux BUILD DEB | windows WINDOWS_BUILD ZIP LINUX_BUILD" >&2; exit 2; }
kind=$1 first=$(cd "$2" && pwd) package=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
src=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
other=$(mktemp -d "${TMPDIR:-/tmp}/lumivarre-reproducible.XXXXXX")
trap 'rm -rf "$other"' EXIT
copy="$other/second-copy"
mkdir -p "$copy"
# The sources as they are (committed or not), without builds and outputs.
(cd "$src" && tar --exclude=./.git --exclude='./build*' --exclude=./dist --exclude=./out -cf - .) | (cd "$copy" && tar -xf -)

failed=0
same() {  # what, first file, second file
  if cmp -s "$2" "$3"; then
    echo "same: $1 ($(wc -c <"$2") bytes)"
  else
    failed=1
    echo "DIFFERENT: $1 ($2 and $3)"
    if command -v diffoscope >/dev/null 2>&1; then
      diffoscope --text - "$2" "$3" | head -n 80 || true
    else
      cmp -l "$2" "$3" | wc -l | sed 's/^/  bytes that differ: /'
    fi
  fi
}

case $kind in
  linux)
    name=$(basename "$first")
    # What ships and nothing more (the program pulls in data.pak and the
    # dialog module; install_extras is the manual page and the completion),
    # packed as `make package` packs it.
    (cd "$copy" && cmake -S . -B "$name" -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$name" -j "$jobs" --target lumivarre lumivarre_dialog install_extras &&
      mkdir -p "$name/deb" "$other/dist" && cp -r packaging/debian "$name/deb/debian" &&
      cd "$name/deb" && debian/rules binary BUILD="$copy/$name" DIST="$other/dist") >"$other/build.log" 2>&1 ||
      { tail -n 40 "$other/build.log"; echo "the second build failed"; exit 1; }
    same "the program" "$first/lumivarre" "$copy/$name/lumivarre"
    same "the dialog module" "$first/lumivarre-dialog.so" "$copy/$name/lumivarre-dialog.so"
    same "the Debian package" "$package" "$other/dist/$(basename "$package")"
    ;;
  windows)
    [ $# = 4 ] || { echo "usage: $0 windows WINDOWS_BUILD ZIP LINUX_BUILD" >&2; exit 2; }
    linux=$(cd "$4" && pwd)
    name=$(basename "$first")
    prefix=$(sh "$src/tools/windows/deps.sh" --prefix-only)
    math=$(sh "$src/tools/windows/glibc_math.sh" | tail -n 1)
    version=$(dpkg-parsechangelog -l "$src/packaging/debian/changelog" -S Version)
    (cd "$copy" &&
      cmake -S . -B "$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$copy/tools/windows/mingw-toolchain.cmake" \
        -DLUMIVARRE_WINDOWS_PREFIX="$prefix" -DLUMIVARRE_WINDOWS_MATH="$math" -DLUMIVARRE_HOST_BUILD="$linux" &&
      cmake --build "$name" -j "$jobs" --target lumivarre &&
      sh tools/windows/package.sh "$name/lumivarre.exe" "$linux/data.pak" "$version" "$other/dist" \
        "$(sh tools/windows/glibc_math.sh --folder-only)") >"$other/build.log" 2>&1 ||
      { tail -n 40 "$other/build.log"; echo "the second build failed"; exit 1; }
    same "lumivarre.exe" "$first/lumivarre.exe" "$copy/$name/lumivarre.exe"
    same "the zip" "$package" "$other/dist/$(basename "$package")"
    ;;
  *) echo "$0: linux or windows, not $kind" >&2; exit 2 ;;
esac
[ "$failed" = 0 ] && echo "reproducible: the second build in another folder gave the same bytes"
exit "$failed"
