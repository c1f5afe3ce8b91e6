#!/bin/sh
# Packs the Windows program: dist/lumivarre-VERSION-win64.zip with the
# program and its licence (COPYING, GPL-3.0-or-later), glibc's math functions
# beside it (lumivarre-math.dll, LGPL, with its licence), the same data.pak as
# the Linux build, and how to run it.
#   tools/windows/package.sh LUMIVARRE.EXE DATA.PAK VERSION OUT_DIR MATH_DIR
set -eu
[ $# = 5 ] || { echo "usage: $0 LUMIVARRE.EXE DATA.PAK VERSION OUT_DIR MATH_DIR" >&2; exit 2; }
exe=$1 pak=$2 version=$3 out=$4 math=$5
here=$(cd "$(dirname "$0")" && pwd)
licence=$here/../../COPYING
for f in "$exe" "$pak" "$math/lumivarre-math.dll" "$math/COPYING.LIB" "$licence"; do [ -f "$f" ] || { echo "$0: $f is missing" >&2; exit 1; }; done
name=lumivarre-$version-win64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$exe" "$stage/$name/lumivarre.exe"
cp "$pak" "$stage/$name/data.pak"
cp "$math/lumivarre-math.dll" "$stage/$name/"
# Windows' Notepad reads either line ending; CR LF suits every other editor there too.
sed 's/$/\r/' "$here/README-windows.txt" >"$stage/$name/README.txt"
sed 's/$/\r/' "$licence" >"$stage/$name/COPYING.txt"
sed 's/$/\r/' "$math/COPYING.LIB" >"$stage/$name/COPYING.LIB.txt"
mkdir -p "$out"
zip_path=$(cd "$out" && pwd)/$name.zip
rm -f "$zip_path"
# Fixed times (SOURCE_DATE_EPOCH when set: the Makefile sets the changelog's)
# and order, so that the same inputs give the same zip. UTC: a zip stores local times.
export TZ=UTC
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then stamp="@$SOURCE_DATE_EPOCH"; else stamp="2026-01-01 00:00:00"; fi
touch -d "$stamp" "$stage/$name" "$stage/$name"/*
(cd "$stage" && zip -X -q -r "$zip_path" "$name/lumivarre.exe" "$name/lumivarre-math.dll" "$name/data.pak" \
  "$name/README.txt" "$name/COPYING.txt" "$name/COPYING.LIB.txt")
cmp -s "$pak" "$stage/$name/data.pak"
echo "$zip_path"
