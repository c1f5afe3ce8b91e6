# The program for web browsers (WebAssembly, WebGL 2, Web Audio), built with
# Debian's Emscripten against the static libraries of tools/web/deps.sh.
# Included by the top-level CMakeLists.txt instead of the Linux build when
# the target is Emscripten. The generators are not built here: data.pak and
# the artwork come from the Linux build (LUMIVARRE_HOST_BUILD), so the archive
# is the same file byte for byte.
#
# The same sources as the desktop program, with the browser's entry
# (web/web_main.cpp) in place of the desktop's and nothing that only a desktop
# has: the dialog (the page's form stands in), ffmpeg's pipes and child
# processes (no render or bench). The drawing layer runs on its ES 3 back end.

if(NOT LUMIVARRE_WEB_PREFIX)
  message(FATAL_ERROR "LUMIVARRE_WEB_PREFIX: the libraries of tools/web/deps.sh (make web sets it)")
endif()
set(LUMIVARRE_HOST_BUILD "" CACHE PATH "the Linux build folder that holds data.pak and art/")
if(NOT EXISTS "${LUMIVARRE_HOST_BUILD}/data.pak" OR NOT EXISTS "${LUMIVARRE_HOST_BUILD}/art/icon113_32.png")
  message(FATAL_ERROR "LUMIVARRE_HOST_BUILD (${LUMIVARRE_HOST_BUILD}): no data.pak and art/ there; build for Linux first")
endif()
set(WEB_PREFIX ${LUMIVARRE_WEB_PREFIX})

# Threads share the module's memory: every object is compiled for it. The
# engine throws its errors as C++ exceptions.
add_compile_options(-pthread -fexceptions)
include_directories(SYSTEM ${WEB_PREFIX}/include)

# Threads are started ahead, from a pool: the archive reader, the song's
# decoder, two song streams and picture decoders (engine/engine_textures.cpp
# takes at most three in a browser), with one to spare.
set(WEB_THREAD_POOL 8)

set(LUMIVARRE_ICON_SOURCE ${CMAKE_BINARY_DIR}/program_icon.cpp)
add_custom_command(
  OUTPUT ${LUMIVARRE_ICON_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DIN=${LUMIVARRE_HOST_BUILD}/art/icon113_32.png -DOUT=${LUMIVARRE_ICON_SOURCE}
          -DNAME=kProgramIconPng -P ${PROJECT_SOURCE_DIR}/resources/embed_bytes.cmake
  DEPENDS ${LUMIVARRE_HOST_BUILD}/art/icon113_32.png ${PROJECT_SOURCE_DIR}/resources/embed_bytes.cmake
  VERBATIM)

file(GLOB WEB_SOURCES CONFIGURE_DEPENDS
  engine/*.cpp platform/*.cpp gl/*.cpp render/*.cpp toolkit/*.cpp scenes/*.cpp app/*.cpp app/*/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX "_win32\\.cpp$|_gtk\\.cpp$")
# A *_web.cpp twin takes the place of its *_posix.cpp.
foreach(twin ${WEB_SOURCES})
  if(twin MATCHES "_web\\.cpp$")
    string(REGEX REPLACE "_web\\.cpp$" "_posix.cpp" posix ${twin})
    list(REMOVE_ITEM WEB_SOURCES ${posix})
  endif()
endforeach()
# Desktop only: its entry, the dialog's loader and module, ffmpeg and child processes.
foreach(desktop_only app/main.cpp app/dialog/dialog_module.cpp app/system/child_process_posix.cpp
                     app/capture/ffmpeg_pipes_posix.cpp)
  list(REMOVE_ITEM WEB_SOURCES ${PROJECT_SOURCE_DIR}/${desktop_only})
endforeach()
add_library(lumivarre_core STATIC ${WEB_SOURCES} ${LUMIVARRE_ICON_SOURCE})
target_include_directories(lumivarre_core PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(lumivarre_core PUBLIC LUMIVARRE_VERSION="${PROJECT_VERSION}" GL_GLEXT_LEGACY=1
  LUMIVARRE_DATA_FROM_PROGRAM="." LUMIVARRE_MODULES_FROM_PROGRAM="." LUMIVARRE_DIALOG_MODULE="")

add_executable(lumivarre web/web_main.cpp)
set_target_properties(lumivarre PROPERTIES SUFFIX ".js")
target_link_libraries(lumivarre PRIVATE lumivarre_core
  ${WEB_PREFIX}/lib/libSDL2_image.a ${WEB_PREFIX}/lib/libpng16.a ${WEB_PREFIX}/lib/libjpeg.a
  ${WEB_PREFIX}/lib/libSDL2.a ${WEB_PREFIX}/lib/libopenmpt.a ${WEB_PREFIX}/lib/libfftw3f.a ${WEB_PREFIX}/lib/libz.a)
target_link_options(lumivarre PRIVATE
  -pthread -fexceptions
  -sPTHREAD_POOL_SIZE=${WEB_THREAD_POOL}
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # The song (11 million stereo frames) is held decoded, with the spectrum's history.
  -sINITIAL_MEMORY=512MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -Wno-pthreads-mem-growth
  -sENVIRONMENT=web,worker
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=ccall,FS
  # SDL's Web Audio and event code call these from JavaScript (a file, so no
  # shell or make reads their "$").
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/tools/web/sdl_library_functions.json
  # An error ends the show, not the page: the page shows it and offers the form again.
  -sEXIT_RUNTIME=0)

# The page's own files beside the program; the archive, the icon and the
# dialog's banner from the Linux build. `cmake --install` puts what a web
# server serves in one folder (make web: dist/web/).
set(WEB_PAGE_FILES index.html lumivarre-page.js lumivarre.css)
set(WEB_HOST_FILES data.pak art/banner103.png art/lumivarre_32.png)
set(WEB_SERVED lumivarre.js lumivarre.wasm lumivarre.worker.js)
foreach(f ${WEB_PAGE_FILES})
  configure_file(${PROJECT_SOURCE_DIR}/web/page/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
  list(APPEND WEB_SERVED ${f})
endforeach()
foreach(f ${WEB_HOST_FILES})
  get_filename_component(name ${f} NAME)
  configure_file(${LUMIVARRE_HOST_BUILD}/${f} ${CMAKE_BINARY_DIR}/${name} COPYONLY)
  list(APPEND WEB_SERVED ${name})
endforeach()
list(TRANSFORM WEB_SERVED PREPEND ${CMAKE_BINARY_DIR}/)
install(FILES ${WEB_SERVED} DESTINATION .)
