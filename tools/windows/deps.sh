#!/bin/sh
# The Windows build's toolchain and libraries, on a Debian 12 machine: installs
# mingw-w64 (the -posix thread model), Wine and Xvfb from Debian's packages,
# then builds the libraries the program links (SDL2, SDL2_image on libpng and
# libjpeg-turbo, FFTW single precision, libopenmpt, GoogleTest, Google
# Benchmark) static from Debian's source packages of the same suite, so that
# they are the versions the Linux build uses. zlib comes prebuilt
# (libz-mingw-w64-dev), CLI11 is headers only (libcli11-dev).
#
# The libraries go into a cache outside the build folder, keyed by the source
# packages, the compiler and this script, so `make clean` keeps them and a
# rebuild reuses them; each library has its own stamp, so an interrupted run
# goes on where it stopped. Prints the prefix's path as its last line.
#
#   tools/windows/deps.sh [--prefix-only]
#     --prefix-only  print the prefix of the current key and stop (nothing
#                    is installed or built; fails when it is not complete)
#   LUMIVARRE_WINDOWS_CACHE  cache root (default ${XDG_CACHE_HOME:-$HOME/.cache}/lumivarre/windows-deps)
#   JOBS                     parallel compile jobs (default 2; the builds run under nice -n 19)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
toolchain=$here/mingw-toolchain.cmake
triple=x86_64-w64-mingw32
cache_root=${LUMIVARRE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumivarre/windows-deps}
jobs=${JOBS:-2}
# Bump when a build recipe below changes, so the cache is built anew.
recipe=1
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

# Debian package -> source package, in build order (later ones find earlier ones).
sources="libpng1.6 libjpeg-turbo libsdl2 libsdl2-image fftw3 libopenmpt googletest benchmark"
packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
mingw-w64-x86-64-dev libz-mingw-w64-dev wine wine64 xvfb xauth dpkg-dev cmake pkg-config \
libcli11-dev zip"

log_name=windows-deps
. "$here/common.sh"

cache_key() {
  {
    for s in $sources; do echo "$s $(versions_of "$s" | tr '\n' ' ')"; done
    dpkg-query -W -f='${Package} ${Version}\n' libz-mingw-w64-dev libcli11-dev mingw-w64-x86-64-dev
    $triple-g++-posix -dumpfullversion
    echo "recipe $recipe"
  } | sha256sum | cut -c1-16
}

[ "${1:-}" = "--prefix-only" ] && print_prefix_and_exit

t0=$(now)
install_packages
ensure_deb_src
key=$(cache_key)
prefix=$cache_root/$key/prefix
fftw3_revision=2
forget_older_revision fftw3 "$fftw3_revision"
open_cache "$cache_root/$key" "$prefix"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
export LUMIVARRE_WINDOWS_PREFIX="$prefix"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/$triple/lib/pkgconfig"
export PKG_CONFIG_PATH=""
n="nice -n 19"

cmake_configure() {
  $n cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLUMIVARRE_WINDOWS_PREFIX="$prefix" "$@"
}

autotools_build() {  # name, source dir, configure options...
  name=$1 src=$2; shift 2
  [ -d "$src" ] || { log "no source for $name"; exit 1; }
  b=$top/build/$name
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" && $n "$src/configure" --host=$triple --prefix="$prefix" --disable-shared --enable-static \
      CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-gcc-ar-posix RANLIB=$triple-gcc-ranlib-posix \
      CFLAGS=-O2 CXXFLAGS=-O2 "$@" >"$b.log" 2>&1 &&
    $n make -j "$jobs" >>"$b.log" 2>&1 && $n make install >>"$b.log" 2>&1) ||
    { tail -n 40 "$b.log" >&2; exit 1; }
}

zlib_options="-DZLIB_ROOT=/usr/$triple"

build_libpng1_6() {
  cmake_build libpng "$(fetch libpng1.6)" $zlib_options -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}
build_libjpeg_turbo() {
  # Without nasm: the C decoder gives the same pixels as the SIMD one.
  cmake_build libjpeg-turbo "$(fetch libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
    -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include"
}
build_libsdl2() {
  cmake_build sdl2 "$(fetch libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}
build_libsdl2_image() {
  # Pictures decode with libpng and libjpeg-turbo, as on Linux (stb's JPEG
  # decoder gives other pixels); the other formats are not needed.
  cmake_build sdl2-image "$(fetch libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF $zlib_options
}
build_fftw3() {
  # Single precision with exactly the SIMD codelets of Debian's amd64 build
  # (debian/rules: --enable-sse --enable-avx): the planner picks among the
  # codelets it has, and another pick adds the spectrum's terms in another
  # order, which moves the pictures that follow the music.
  autotools_build fftw3 "$(fetch fftw3)" --enable-float --enable-sse --enable-avx \
    --disable-fortran --disable-doc --with-our-malloc
}
build_libopenmpt() {
  autotools_build libopenmpt "$(fetch libopenmpt)" --disable-openmpt123 --disable-examples --disable-tests \
    --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
    --without-portaudio --without-portaudiocpp --without-sndfile --without-flac --without-pulseaudio
}
build_googletest() {
  cmake_build googletest "$(fetch googletest)" -Dgtest_disable_pthreads=OFF -DBUILD_GMOCK=ON
}
build_benchmark() {
  src=$(fetch benchmark)
  version=$(basename "$src" | sed 's/^benchmark-//')
  cmake_build benchmark "$src" -DGIT_VERSION="$version" -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON
}
for s in $sources; do step "$(echo "$s" | tr '.-' '__')"; done
step cli11
stamp_revision fftw3 "$fftw3_revision"
echo "$(( $(now) - t0 ))" >"$top/complete"
log "dependencies ready in $(( $(now) - t0 )) s: $prefix"
echo "$prefix"
