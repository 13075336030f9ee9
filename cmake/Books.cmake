# Every book under content/ (a folder with a book.json) is built into the
# build folder under its own name: content/book -> book/, content/lantern ->
# lantern/. Its pictures, fonts and data (Content.cmake), its narration
# (Narration.cmake) and its sounds (Sounds.cmake) are made, and then the book
# is checked: the scene schema is written from the type registry with the
# book's pages and files (NAME.schema.json, for an author's editor), every
# source scene is validated against it (tools/validate-scenes, Debian's
# python3-jsonschema), and picturebook --check reads the built book. Any
# problem fails the build.

find_program(PB_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

function(pb_book_check NAME)
  set(src ${CMAKE_SOURCE_DIR}/content/${NAME})
  set(out ${CMAKE_BINARY_DIR}/${NAME})
  set(schema ${CMAKE_BINARY_DIR}/${NAME}.schema.json)
  set(stamp ${CMAKE_BINARY_DIR}/${NAME}-check.stamp)
  file(GLOB_RECURSE scenes CONFIGURE_DEPENDS ${src}/scenes/*.json)
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${schema}
    COMMAND picturebook --schema ${schema} --content ${src}
    COMMAND ${PB_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/validate-scenes ${schema} ${src}
    COMMAND picturebook --check ${out}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS picturebook ${CMAKE_SOURCE_DIR}/tools/validate-scenes ${src}/book.json ${scenes}
            ${NAME}_content ${NAME}_narration ${NAME}_sounds
    COMMENT "Checking ${NAME}"
    VERBATIM)
  add_custom_target(${NAME}_check ALL DEPENDS ${stamp})
  add_dependencies(${NAME}_check ${NAME}_content ${NAME}_narration ${NAME}_sounds)
endfunction()

file(GLOB PB_BOOK_MANIFESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*/book.json)
set(PB_BOOKS "")
foreach(manifest ${PB_BOOK_MANIFESTS})
  get_filename_component(dir ${manifest} DIRECTORY)
  get_filename_component(name ${dir} NAME)
  list(APPEND PB_BOOKS ${name})
  pb_book_content(${name})
  pb_book_narration(${name})
  pb_book_sounds(${name})
  pb_book_check(${name})
endforeach()
