#!/bin/sh
# A small static ffmpeg.exe and ffprobe.exe for testing the Windows program's
# video output under Wine, cross-built with mingw-w64 from Debian's source
# packages of ffmpeg and x264. Only what the program asks of them is enabled:
# raw RGBA frames and raw s16le sound in (from a pipe, a file or a named pipe
# such as \\.\pipe\NAME), H.264 (libx264) and AAC into Matroska, MP4 or MOV,
# and, for joining pieces, the concat demuxer, WAV and stream copy; ffprobe
# reads those files back. Not for .webm: libvpx's VP9 encoder alone took
# more than 11 minutes to cross-build here, for a path whose Windows side is
# the same as .mkv's.
#
# Licence: with libx264 linked in, these ffmpeg.exe and ffprobe.exe are GPL.
# They are test tools: nothing ships them (the Windows zip has no ffmpeg).
#
# Kept in its own cache beside tools/windows/deps.sh's, keyed by the source
# packages, the compiler, nasm and this script; stamps let a rerun, or an
# interrupted run, pick up where it stopped. Prints the path of ffmpeg.exe as
# its last line (ffprobe.exe is beside it).
#   tools/windows/ffmpeg.sh
#   LUMIVARRE_WINDOWS_CACHE  cache root (default ${XDG_CACHE_HOME:-$HOME/.cache}/lumivarre/windows-deps)
#   JOBS                     parallel compile jobs (default 2; the builds run under nice -n 19)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
triple=x86_64-w64-mingw32
cache_root=${LUMIVARRE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumivarre/windows-deps}
jobs=${JOBS:-2}
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
sources="x264 ffmpeg"
# nasm: x264's and ffmpeg's assembly (without it x264 encodes several times slower).
packages="gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev dpkg-dev \
pkg-config make nasm"
log_name=windows-ffmpeg
. "$here/common.sh"

cache_key() {
  {
    for s in $sources; do echo "$s $(versions_of "$s" | tr '\n' ' ')"; done
    dpkg-query -W -f='${Package} ${Version}\n' mingw-w64-x86-64-dev nasm
    $triple-gcc-posix -dumpfullversion
    sha256sum <"$here/ffmpeg.sh"
  } | sha256sum | cut -c1-16
}

t0=$(now)
install_packages
ensure_deb_src
key=$(cache_key)
exe=$cache_root/ffmpeg-$key/bin/ffmpeg.exe
open_cache "$cache_root/ffmpeg-$key" "$exe"
prefix=$top/prefix
mkdir -p "$prefix" "$top/bin"
n="nice -n 19"

# Runs configure, make and (when asked) make install in build/$1, logging
# to build/$1.log and showing its end when a step fails.
configure_make() {  # name, install|noinstall, configure command...
  name=$1 install=$2; shift 2
  b=$top/build/$name
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" && $n "$@" >"$b.log" 2>&1 && $n make -j "$jobs" >>"$b.log" 2>&1 &&
    { [ "$install" = noinstall ] || $n make install >>"$b.log" 2>&1; }) ||
    { tail -n 40 "$b.log" >&2; exit 1; }
}

# No AVX-512: run under Wine here, x264's AVX-512 code now and then encodes
# the same frames differently (one --jobs 2 render in five, with ffmpeg.exe
# handed byte-identical frames every time), while its AVX2 code encoded them
# the same in every run, and as the Linux x264 does. The test compares
# encoded frames, so the encoder must give the same bytes every run. x264
# has no switch for it: its CPU check is kept from counting AVX-512.
build_x264() {
  # 8-bit 4:2:0 is all the program encodes; the other depths would double the build.
  src=$(fetch x264)
  cpu=$src/common/cpu.c
  if ! grep -q 'AVX-512 left out' "$cpu"; then
    grep -q 'cpu |= X264_CPU_AVX512;' "$cpu" || { log "x264: no AVX-512 check found in $cpu"; exit 1; }
    sed -i 's#cpu |= X264_CPU_AVX512;#/* AVX-512 left out for Wine */;#' "$cpu"
  fi
  configure_make x264 install env CC=$triple-gcc-posix "$src/configure" --prefix="$prefix" \
    --host=$triple --cross-prefix=$triple- --enable-static --disable-cli --bit-depth=8 \
    --chroma-format=420 --disable-opencl
}

build_ffmpeg() {
  # --disable-autodetect keeps out what the machine happens to offer (and
  # with it the DLLs it would bring); threads are then asked for by name.
  # No AVX-512 here either, for the reason given above x264's build.
  src=$(fetch ffmpeg)
  configure_make ffmpeg noinstall env PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
    "$src/configure" --prefix="$prefix" \
    --enable-cross-compile --arch=x86_64 --target-os=mingw32 --cross-prefix=$triple- \
    --cc=$triple-gcc-posix --cxx=$triple-g++-posix --pkg-config=pkg-config --pkg-config-flags=--static \
    --extra-ldflags=-static --enable-static --disable-shared --disable-debug --disable-doc \
    --disable-autodetect --disable-avx512 --disable-avx512icl --enable-w32threads --disable-network --disable-avdevice --disable-postproc \
    --disable-programs --enable-ffmpeg --enable-ffprobe --enable-gpl --enable-libx264 \
    --disable-everything \
    --enable-protocol=file,pipe \
    --enable-demuxer=rawvideo,pcm_s16le,wav,concat,matroska,mov \
    --enable-decoder=rawvideo,pcm_s16le,h264,aac \
    --enable-encoder=libx264,aac \
    --enable-muxer=matroska,mp4,mov \
    --enable-parser=h264,aac \
    --enable-bsf=aac_adtstoasc,h264_mp4toannexb,extract_extradata,setts \
    --enable-filter=scale,format,aresample,aformat,anull,null,fps,trim,atrim
  cp "$top/build/ffmpeg/ffmpeg.exe" "$top/build/ffmpeg/ffprobe.exe" "$top/bin/"
}

for s in $sources; do step "$s"; done
echo "$(( $(now) - t0 ))" >"$top/complete"
log "ffmpeg.exe ready in $(( $(now) - t0 )) s"
echo "$exe"
