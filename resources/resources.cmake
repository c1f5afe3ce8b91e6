# The setup dialog's UI description, its style and the artwork (banner 103,
# icon 113) compiled into the dialog with GResource. Sets
# LUMIVARRE_RESOURCE_SOURCES to the generated C source for the dialog, and
# LUMIVARRE_ICON_SOURCE to the 32x32 icon as a C++ array for the program (its
# window's icon), which thus needs neither GLib nor the dialog for it.
# The artwork comes from the `artwork` target, drawn into LUMIVARRE_ART_DIR.
pkg_get_variable(_glib_compile_resources gio-2.0 glib_compile_resources)
find_program(GLIB_COMPILE_RESOURCES NAMES ${_glib_compile_resources} glib-compile-resources REQUIRED)

set(_res_src ${CMAKE_CURRENT_LIST_DIR})
set(_res_gen ${PROJECT_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${_res_gen})
set(_art_names banner103.png icon113_32.png icon113_16.png)

if(NOT LUMIVARRE_ART_DIR OR NOT TARGET artwork)
  message(FATAL_ERROR "The dialog needs the `artwork` target and LUMIVARRE_ART_DIR (tools/CMakeLists.txt)")
endif()
set(_art_dir ${LUMIVARRE_ART_DIR})

set(_art_files)
foreach(_name ${_art_names})
  list(APPEND _art_files ${_art_dir}/${_name})
endforeach()

set(_res_c ${_res_gen}/lumivarre_resources.c)
add_custom_command(
  OUTPUT ${_res_c}
  COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --c-name lumivarre
          --sourcedir=${_res_src} --sourcedir=${_art_dir}
          --target=${_res_c} ${_res_src}/lumivarre.gresource.xml
  DEPENDS ${_res_src}/lumivarre.gresource.xml ${_res_src}/dialog.ui ${_res_src}/dialog.css
          ${_art_files} artwork
  COMMENT "Compiling the dialog resources"
  VERBATIM)
set_source_files_properties(${_res_c} PROPERTIES GENERATED TRUE COMPILE_OPTIONS -w)

set(LUMIVARRE_RESOURCE_SOURCES ${_res_c})

set(_icon_cpp ${_res_gen}/program_icon.cpp)
add_custom_command(
  OUTPUT ${_icon_cpp}
  COMMAND ${CMAKE_COMMAND} -DIN=${_art_dir}/icon113_32.png -DOUT=${_icon_cpp} -DNAME=kProgramIconPng
          -P ${_res_src}/embed_bytes.cmake
  DEPENDS ${_art_dir}/icon113_32.png artwork ${_res_src}/embed_bytes.cmake
  COMMENT "Embedding the program icon"
  VERBATIM)
set_source_files_properties(${_icon_cpp} PROPERTIES GENERATED TRUE)
set(LUMIVARRE_ICON_SOURCE ${_icon_cpp})
