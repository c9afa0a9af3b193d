# The form's pictures: drawn by make_form_pictures.sh (ImageMagick and the WenQuanYi Micro Hei font),
# compiled into zorvane_app as byte arrays, and the icon installed for the desktop.

find_program(ZORVANE_CONVERT convert REQUIRED)
set(form_pictures_dir ${CMAKE_BINARY_DIR}/generated/form_pictures)
set(form_pictures_source ${CMAKE_BINARY_DIR}/generated/form_picture_bytes.cpp)
set(form_pictures
  ${form_pictures_dir}/window_background.jpg
  ${form_pictures_dir}/page_background.png
  ${form_pictures_dir}/placeholder.png
  ${form_pictures_dir}/program_icon.ico
  ${form_pictures_dir}/program_icon_256.png)

# The icon's sizes are set where the icon is drawn; the desktop gets a PNG of each picture it holds.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_form_pictures.sh)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/make_form_pictures.sh icon_sizes_line REGEX "^icon_sizes=\\(")
string(REGEX REPLACE "^icon_sizes=\\(([0-9 ]+)\\).*" "\\1" program_icon_sizes "${icon_sizes_line}")
separate_arguments(program_icon_sizes UNIX_COMMAND "${program_icon_sizes}")
if(NOT program_icon_sizes)
  message(FATAL_ERROR "make_form_pictures.sh sets no icon_sizes=(...)")
endif()
foreach(size IN LISTS program_icon_sizes)
  list(APPEND form_pictures ${form_pictures_dir}/icons/${size}.png)
endforeach()

add_custom_command(
  OUTPUT ${form_pictures}
  COMMAND ${CMAKE_COMMAND} -E env CONVERT=${ZORVANE_CONVERT}
          bash ${CMAKE_CURRENT_LIST_DIR}/make_form_pictures.sh ${form_pictures_dir}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_form_pictures.sh
  COMMENT "Drawing the form's pictures"
  VERBATIM)
add_custom_command(
  OUTPUT ${form_pictures_source}
  COMMAND ${CMAKE_COMMAND} -DPICTURES_DIR=${form_pictures_dir} -DOUTPUT=${form_pictures_source}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_form_pictures.cmake
  DEPENDS ${form_pictures} ${CMAKE_CURRENT_LIST_DIR}/embed_form_pictures.cmake
  COMMENT "Embedding the form's pictures"
  VERBATIM)
target_sources(zorvane_app PRIVATE ${form_pictures_source})

foreach(size IN LISTS program_icon_sizes)
  install(FILES ${form_pictures_dir}/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME org.zorvane.Zorvane.png)
endforeach()
