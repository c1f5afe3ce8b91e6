#!/bin/sh
# The browser build's toolchain and libraries, on a Debian 12 machine:
# installs Debian's Emscripten and Chromium, then builds the libraries the
# program links (zlib, libpng, libjpeg-turbo, SDL2, SDL2_image on libpng and
# libjpeg-turbo, FFTW single precision, libopenmpt) static for WebAssembly
# from Debian's source packages of the same suite, so that they are the
# versions the Linux build uses. Only the parts the browser needs: no tools,
# tests, examples or shared libraries, no SIMD, and SDL without the
# subsystems the show does not open. Everything is compiled with -pthread
# (the show's loading threads), which every object of a threaded wasm needs.
#
# Emscripten's own library cache (its C and C++ runtime, prebuilt by Debian)
# is used as Debian ships it: nothing here needs a port, so nothing is
# downloaded or built into it.
#
# The libraries go into a cache outside the build folder, keyed by the source
# packages, the compiler and this script's recipe, so `make clean` keeps them;
# each library has its own stamp, so an interrupted run goes on where it
# stopped. Prints the prefix's path as its last line.
#
#   tools/web/deps.sh [--prefix-only]
#     --prefix-only  print the prefix of the current key and stop (nothing
#                    is installed or built; fails when it is not complete)
#   LUMIVARRE_WEB_CACHE  cache root (default ${XDG_CACHE_HOME:-$HOME/.cache}/lumivarre/web-deps)
#   JOBS                 parallel compile jobs (default 2; the builds run under nice -n 19)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
cache_root=${LUMIVARRE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumivarre/web-deps}
jobs=${JOBS:-2}
# Bump when a build recipe below changes, so the cache is built anew.
recipe=1
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

# Source packages, in build order (later ones find earlier ones).
sources="zlib libpng1.6 libjpeg-turbo libsdl2 libsdl2-image fftw3 libopenmpt"
packages="emscripten chromium cmake pkg-config dpkg-dev libcli11-dev"

log_name=web-deps
. "$here/../windows/common.sh"
. "$here/emscripten_env.sh"

cache_key() {
  {
    for s in $sources; do echo "$s $(versions_of "$s" | tr '\n' ' ')"; done
    dpkg-query -W -f='${Package} ${Version}\n' emscripten libcli11-dev
    echo "recipe $recipe"
  } | sha256sum | cut -c1-16
}

[ "${1:-}" = "--prefix-only" ] && print_prefix_and_exit

t0=$(now)
install_packages
# npm for the tests' puppeteer-core: Debian's package, unless the installed
# node brings its own (NodeSource's does, and conflicts with Debian's).
command -v npm >/dev/null || { packages=npm; install_packages; }
ensure_deb_src
key=$(cache_key)
prefix=$cache_root/$key/prefix
sdl2_image_revision=2
forget_older_revision libsdl2_image "$sdl2_image_revision"
open_cache "$cache_root/$key" "$prefix"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""
n="nice -n 19"
flags="-O2 -pthread"

cmake_configure() {
  $n emcmake cmake -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@"
}

zlib_options="-DZLIB_LIBRARY=$prefix/lib/libz.a -DZLIB_INCLUDE_DIR=$prefix/include"

build_zlib() {
  # Inflate, deflate and the checksums: what the archive reader and libpng
  # use (no gz* file functions); its configure script is not needed.
  src=$(fetch zlib)
  b=$top/build/zlib
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" &&
    for c in adler32 crc32 deflate infback inffast inflate inftrees trees zutil compress uncompr; do
      $n emcc $flags -c "$src/$c.c" -o "$c.o" || exit 1
    done &&
    emar rcs libz.a ./*.o) >"$b.log" 2>&1 || { tail -n 40 "$b.log" >&2; exit 1; }
  cp "$b/libz.a" "$prefix/lib/" && cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}
build_libpng1_6() {
  cmake_build libpng "$(fetch libpng1.6)" $zlib_options -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
}
build_libjpeg_turbo() {
  # CMake reads wasm32's size_t wrong without the answer given.
  cmake_build libjpeg-turbo "$(fetch libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DSIZE_T=4 -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
    -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include"
}
build_libsdl2() {
  # Video (the canvas and its WebGL 2 context), events and audio (Web Audio);
  # threads on pthreads. The rest stays out. The answers of its checks are
  # given in advance for the versions they were found with.
  src=$(fetch libsdl2)
  checks=""
  case "$(cat "$top/src/libsdl2.version") $(emcc --version 2>/dev/null | sed -n 1p)" in
    2.26.5+dfsg-*" 3.1.6 "*) checks="-C $here/sdl2_checks.cmake" ;;
  esac
  # shellcheck disable=SC2086
  cmake_build sdl2 "$src" $checks -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=ON -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_HIDAPI=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_RENDER=OFF
}
build_libsdl2_image() {
  # Pictures decode with libpng and libjpeg-turbo, as on Linux (stb's JPEG
  # decoder gives other pixels), and SDL_image's own PCX decoder (the font);
  # the other formats are not needed.
  cmake_build sdl2-image "$(fetch libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=OFF \
    -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=ON -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
    -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2_DIR="$prefix/lib/cmake/SDL2" $zlib_options \
    -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a" \
    -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a"
}
build_fftw3() {
  # Single precision, the portable codelets (wasm has no SSE or AVX); its
  # CMake build, whose checks are fewer than configure's.
  cmake_build fftw3 "$(fetch fftw3)" -DENABLE_FLOAT=ON -DBUILD_TESTS=OFF -DENABLE_THREADS=OFF \
    -DENABLE_OPENMP=OFF -DDISABLE_FORTRAN=ON
}
build_libopenmpt() {
  src=$(fetch libopenmpt)
  b=$top/build/libopenmpt
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" && $n emconfigure "$src/configure" --prefix="$prefix" \
      --disable-shared --enable-static CFLAGS="$flags" CXXFLAGS="$flags" \
      --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
      --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
      --without-portaudio --without-portaudiocpp --without-sndfile --without-flac --without-pulseaudio >"$b.log" 2>&1 &&
    $n emmake make -j "$jobs" >>"$b.log" 2>&1 && $n emmake make install >>"$b.log" 2>&1) ||
    { tail -n 40 "$b.log" >&2; exit 1; }
}
for s in $sources; do step "$(echo "$s" | tr '.-' '__')"; done
step cli11
stamp_revision libsdl2_image "$sdl2_image_revision"
echo "$(( $(now) - t0 ))" >"$top/complete"
log "dependencies ready in $(( $(now) - t0 )) s: $prefix"
echo "$prefix"
