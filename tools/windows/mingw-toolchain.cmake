# CMake toolchain for the Windows cross build (64-bit, mingw-w64 from Debian).
# The -posix compilers are named outright: the win32 thread model has no
# std::thread or std::mutex in GCC 12, and installing it changes the default.
# LUMIVARRE_WINDOWS_PREFIX (the dependency cache, tools/windows/deps.sh) is
# searched beside mingw's own root; nothing is taken from the Linux system.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT LUMIVARRE_WINDOWS_PREFIX AND DEFINED ENV{LUMIVARRE_WINDOWS_PREFIX})
  set(LUMIVARRE_WINDOWS_PREFIX $ENV{LUMIVARRE_WINDOWS_PREFIX})
endif()
# try_compile projects get the toolchain file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMIVARRE_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${LUMIVARRE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cache's and mingw's .pc files, with paths as written.
if(LUMIVARRE_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${LUMIVARRE_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${MINGW_TRIPLE}/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/${MINGW_TRIPLE}/lib/pkgconfig")
endif()
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
