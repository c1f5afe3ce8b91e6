# The Windows program, cross-built on Debian with mingw-w64 (the toolchain file
# beside this one) against the static libraries of tools/windows/deps.sh.
# Included by the top-level CMakeLists.txt instead of the Linux build when the
# target is Windows. The generators are not cross-built: data.pak and the
# dialog artwork come from the Linux build (LUMIVARRE_HOST_BUILD), so the
# archive is the same file byte for byte.
#
# Each layer is a library of its own, so that `make windows` shows how far
# the port goes: the platform-neutral layers (toolkit, scenes, render) build
# as they are; files that still call POSIX interfaces are listed in
# LUMIVARRE_WINDOWS_PENDING with what they lack, and left out.

if(NOT LUMIVARRE_WINDOWS_PREFIX)
  message(FATAL_ERROR "LUMIVARRE_WINDOWS_PREFIX: the libraries of tools/windows/deps.sh (make windows sets it)")
endif()
set(LUMIVARRE_HOST_BUILD "" CACHE PATH "the Linux build folder that holds data.pak and art/")
if(NOT EXISTS "${LUMIVARRE_HOST_BUILD}/data.pak" OR NOT EXISTS "${LUMIVARRE_HOST_BUILD}/art/icon113.ico")
  message(FATAL_ERROR "LUMIVARRE_HOST_BUILD (${LUMIVARRE_HOST_BUILD}): no data.pak and art/ there; build for Linux first")
endif()
set(LUMIVARRE_DATA_PAK ${LUMIVARRE_HOST_BUILD}/data.pak)
set(LUMIVARRE_ART_DIR ${LUMIVARRE_HOST_BUILD}/art)
set(WIN_PREFIX ${LUMIVARRE_WINDOWS_PREFIX})

# M_PI under -std=c++17; no min/max macros from windows.h; Windows 10 APIs.
add_compile_definitions(_USE_MATH_DEFINES NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
include_directories(SYSTEM ${WIN_PREFIX}/include)
link_directories(${WIN_PREFIX}/lib)

# Everything else static: besides lumivarre-math.dll (below) only system
# DLLs (opengl32, user32, ...) are imported.
set(WIN_SYSTEM_LIBS opengl32 glu32 user32 gdi32 psapi winmm imm32 ole32 oleaut32 version uuid advapi32
    setupapi shell32 comctl32 comdlg32 dinput8)
# No SDL2main: mingw's start-up calls main in a GUI program too, and with the
# manifest's UTF-8 code page its arguments arrive as UTF-8.
set(WIN_SDL_LIBS SDL2_image png16 jpeg z SDL2)
# glibc's sin, cos, pow... (tools/windows/glibc_math.sh), so that the program
# computes the Linux program's last bits and draws its pixels: a DLL beside
# the program (glibc is LGPL), its import library ahead of mingw-w64's own
# math, which the program, libopenmpt and FFTW would otherwise bind to.
set(LUMIVARRE_WINDOWS_MATH "" CACHE PATH "the folder of lumivarre-math.dll (tools/windows/glibc_math.sh)")
if(NOT EXISTS "${LUMIVARRE_WINDOWS_MATH}/lumivarre-math.dll" OR
   NOT EXISTS "${LUMIVARRE_WINDOWS_MATH}/liblumivarre-math.dll.a")
  message(FATAL_ERROR "LUMIVARRE_WINDOWS_MATH (${LUMIVARRE_WINDOWS_MATH}): no lumivarre-math.dll there; "
    "tools/windows/glibc_math.sh builds it and prints its folder")
endif()
set(WIN_MATH_LIB ${LUMIVARRE_WINDOWS_MATH}/liblumivarre-math.dll.a)
set(WIN_LIBS ${WIN_SDL_LIBS} openmpt fftw3f z ${WIN_MATH_LIB} ${WIN_SYSTEM_LIBS})
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/lumivarre-math.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${LUMIVARRE_WINDOWS_MATH}/lumivarre-math.dll ${PROJECT_BINARY_DIR}/
  DEPENDS ${LUMIVARRE_WINDOWS_MATH}/lumivarre-math.dll
  VERBATIM)
add_custom_target(lumivarre_math_dll DEPENDS ${PROJECT_BINARY_DIR}/lumivarre-math.dll)
add_link_options(-static -static-libgcc -static-libstdc++)

# The artwork as arrays (the program icon that the show window carries).
set(LUMIVARRE_ICON_SOURCE ${CMAKE_BINARY_DIR}/program_icon.cpp)
add_custom_command(
  OUTPUT ${LUMIVARRE_ICON_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DIN=${LUMIVARRE_ART_DIR}/icon113_32.png -DOUT=${LUMIVARRE_ICON_SOURCE}
          -DNAME=kProgramIconPng -P ${PROJECT_SOURCE_DIR}/resources/embed_bytes.cmake
  DEPENDS ${LUMIVARRE_ART_DIR}/icon113_32.png ${PROJECT_SOURCE_DIR}/resources/embed_bytes.cmake
  VERBATIM)

# Files of the Linux program that have no place in this one: the loader of
# the GTK dialog module and the module itself (app/dialog/setup_dialog_win32.cpp
# is the dialog here), and the entry, which the program adds itself below.
# Per-system twins are told by their names: *_posix.cpp, *_web.cpp and
# *_gtk.cpp stay out, *_win32.cpp come in.
set(LUMIVARRE_LINUX_ONLY
  app/dialog/setup_dialog.cpp
  app/dialog/dialog_module.cpp
  app/main.cpp
)
# What each file that is not built yet still needs from Windows; removed from
# this list as its Windows side appears.
set(LUMIVARRE_WINDOWS_PENDING
)

function(windows_layer name)
  set(sources "")
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "_gtk\\.cpp$|_posix\\.cpp$|_web\\.cpp$|console_win32\\.cpp$")
  foreach(pending ${LUMIVARRE_LINUX_ONLY} ${LUMIVARRE_WINDOWS_PENDING})
    list(REMOVE_ITEM sources ${pending})
  endforeach()
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  # The data and nothing else sit beside the program: there is no install tree.
  target_compile_definitions(${name} PUBLIC LUMIVARRE_VERSION="${PROJECT_VERSION}" GL_GLEXT_LEGACY=1
    LUMIVARRE_DATA_FROM_PROGRAM="." LUMIVARRE_MODULES_FROM_PROGRAM=".")
endfunction()

windows_layer(lumivarre_toolkit toolkit)
windows_layer(lumivarre_scenes scenes)
windows_layer(lumivarre_gl gl)
windows_layer(lumivarre_render render)
windows_layer(lumivarre_engine engine platform)
windows_layer(lumivarre_app app app/show app/live app/capture app/bench app/dialog app/system)
target_sources(lumivarre_app PRIVATE ${LUMIVARRE_ICON_SOURCE})
add_custom_target(windows_layers DEPENDS lumivarre_toolkit lumivarre_scenes lumivarre_gl lumivarre_render lumivarre_engine
  lumivarre_app)

# The program: a Windows GUI program (no console opens when Explorer starts it).
add_executable(lumivarre WIN32 app/main.cpp app/console_win32.cpp $<TARGET_OBJECTS:lumivarre_resources>)
target_link_libraries(lumivarre PRIVATE
  -Wl,--start-group lumivarre_app lumivarre_scenes lumivarre_render lumivarre_gl lumivarre_engine lumivarre_toolkit -Wl,--end-group
  ${WIN_LIBS})
# No link time in the PE header: the same sources give the same program.
target_link_options(lumivarre PRIVATE -s -Wl,--no-insert-timestamp)
add_dependencies(lumivarre lumivarre_math_dll)

# The unit tests that do not need Linux, as a Windows program of their own
# (run under Wine by tools/windows/wine_tests.sh). Paths are given to it as
# Wine sees the Linux files (Z: is the root).
set(WIN_TEST_SOURCES
  tests/test_toolkit_beat_clock.cpp tests/test_toolkit_easing.cpp tests/test_toolkit_envelope.cpp
  tests/test_toolkit_fixed_steps.cpp tests/test_toolkit_ribbon_builder.cpp tests/test_toolkit_strand_bundle.cpp
  tests/test_toolkit_sweep_arrays.cpp tests/test_toolkit_sweep_mesh.cpp
  tests/test_toolkit_show_state.cpp tests/test_engine_math.cpp tests/test_engine_integrity.cpp
  tests/test_engine_schedule.cpp tests/test_engine_spectrum_scale.cpp tests/test_gl_table.cpp
  tests/test_dialog_logic.cpp)
add_library(zip_writer STATIC tools/pakgen/zip_writer.cpp)
add_library(pcx_writer STATIC tools/artgen/pcx_writer.cpp)
add_executable(lumivarre_tests ${WIN_TEST_SOURCES})
target_compile_definitions(lumivarre_tests PRIVATE
  LUMIVARRE_TEST_DATA="${LUMIVARRE_DATA_PAK}"
  LUMIVARRE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  LUMIVARRE_BINARY_DIR="${PROJECT_BINARY_DIR}"
  LUMIVARRE_BIN="${PROJECT_BINARY_DIR}/lumivarre.exe")
target_link_libraries(lumivarre_tests PRIVATE
  -Wl,--start-group lumivarre_app lumivarre_scenes lumivarre_render lumivarre_gl lumivarre_engine lumivarre_toolkit -Wl,--end-group
  zip_writer pcx_writer gmock gtest_main gtest ${WIN_LIBS})
target_link_options(lumivarre_tests PRIVATE -mconsole)
add_dependencies(lumivarre_tests lumivarre_math_dll)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

# The native dialog with its logic and nothing else (tools/windows/wine_tests.sh
# presses its keys under Wine), built even while the program does not link.
# The version as the resource script reads it (windres loses quotes given on its command line).
file(WRITE ${PROJECT_BINARY_DIR}/resources/lumivarre_version.h.in
  "#define LUMIVARRE_VERSION_MAJOR @PROJECT_VERSION_MAJOR@\n#define LUMIVARRE_VERSION_MINOR @PROJECT_VERSION_MINOR@\n"
  "#define LUMIVARRE_VERSION_PATCH @PROJECT_VERSION_PATCH@\n#define LUMIVARRE_VERSION_TEXT \"@PROJECT_VERSION@\"\n")
configure_file(${PROJECT_BINARY_DIR}/resources/lumivarre_version.h.in ${PROJECT_BINARY_DIR}/resources/lumivarre_version.h @ONLY)
set_source_files_properties(resources/windows/lumivarre.rc PROPERTIES
  OBJECT_DEPENDS "${LUMIVARRE_ART_DIR}/icon113.ico;${LUMIVARRE_ART_DIR}/banner103.bmp;${PROJECT_SOURCE_DIR}/resources/windows/lumivarre.manifest;${PROJECT_BINARY_DIR}/resources/lumivarre_version.h")
add_library(lumivarre_resources OBJECT resources/windows/lumivarre.rc)
target_include_directories(lumivarre_resources PRIVATE ${LUMIVARRE_ART_DIR} ${PROJECT_SOURCE_DIR}/resources/windows
  ${PROJECT_BINARY_DIR}/resources)
add_executable(dialog_check tests/windows/dialog_check.cpp app/dialog/setup_dialog_win32.cpp app/dialog/dialog_logic.cpp
  app/dialog/show_settings.cpp platform/platform_wide_text_win32.cpp $<TARGET_OBJECTS:lumivarre_resources>)
target_include_directories(dialog_check PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(dialog_check PRIVATE comctl32 user32 gdi32)
target_link_options(dialog_check PRIVATE -mconsole)
