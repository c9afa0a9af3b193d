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

install(FILES ${form_pictures_dir}/program_icon_256.png
        DESTINATION share/icons/hicolor/256x256/apps RENAME zorvane.png)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zorvane.desktop DESTINATION share/applications)
