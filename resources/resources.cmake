# The setup dialog's UI description, its style and the artwork (banner 103,
# icon 113) compiled into the program with GResource. Sets
# LUMIVARRE_RESOURCE_SOURCES to the generated C source for lumivarre_core.
# Artwork comes from the `artwork` target (LUMIVARRE_ART_DIR); without it, flat
# placeholder pictures of the right sizes are made with ffmpeg.
pkg_get_variable(_glib_compile_resources gio-2.0 glib_compile_resources)
find_program(GLIB_COMPILE_RESOURCES NAMES ${_glib_compile_resources} glib-compile-resources REQUIRED)

set(_res_src ${CMAKE_CURRENT_LIST_DIR})
set(_res_gen ${PROJECT_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${_res_gen})
set(_art_names banner103.png icon113_32.png icon113_16.png)
file(MAKE_DIRECTORY ${_res_gen})

if(LUMIVARRE_ART_DIR AND TARGET artwork)
  set(_art_dir ${LUMIVARRE_ART_DIR})
  set(_art_target artwork)
else()
  find_program(FFMPEG_EXECUTABLE ffmpeg REQUIRED)
  set(_art_dir ${_res_gen}/placeholder_art)
  set(_art_target)
  file(MAKE_DIRECTORY ${_art_dir})
  add_custom_command(
    OUTPUT ${_art_dir}/banner103.png ${_art_dir}/icon113_32.png ${_art_dir}/icon113_16.png
    COMMAND ${FFMPEG_EXECUTABLE} -loglevel error -y -f lavfi -i color=c=0x24082e:s=315x100,format=rgb24
            -frames:v 1 -pix_fmt rgb24 ${_art_dir}/banner103.png
    COMMAND ${FFMPEG_EXECUTABLE} -loglevel error -y -f lavfi -i color=c=0xa050f0:s=32x32,format=rgba
            -frames:v 1 -pix_fmt rgba ${_art_dir}/icon113_32.png
    COMMAND ${FFMPEG_EXECUTABLE} -loglevel error -y -f lavfi -i color=c=0xa050f0:s=16x16,format=rgba
            -frames:v 1 -pix_fmt rgba ${_art_dir}/icon113_16.png
    COMMENT "Placeholder dialog artwork"
    VERBATIM)
endif()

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
          ${_art_files} ${_art_target}
  COMMENT "Compiling the dialog resources"
  VERBATIM)
set_source_files_properties(${_res_c} PROPERTIES GENERATED TRUE COMPILE_OPTIONS -w)

set(LUMIVARRE_RESOURCE_SOURCES ${_res_c})
