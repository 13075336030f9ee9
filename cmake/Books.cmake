# The content build checks the book it made, and fails on any problem:
# picturebook --check reads the source folder first (its messages name the
# files the author edits and suggest the nearest name), the scene schema is
# written from the type registry with the book's pages and files
# (NAME.schema.json in the build folder, for an author's editor), every source
# scene is validated against it (tools/validate-scenes, Debian's
# python3-jsonschema), and --check reads the built book as the player will.
# NAME is the book's folder under content/ and under the build folder; its
# content, narration and sounds targets are NAME_content, NAME_narration and
# NAME_sounds.

find_program(PB_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

function(pb_book_check NAME)
  set(src ${CMAKE_SOURCE_DIR}/content/${NAME})
  set(out ${CMAKE_BINARY_DIR}/${NAME})
  set(schema ${CMAKE_BINARY_DIR}/${NAME}.schema.json)
  set(stamp ${CMAKE_BINARY_DIR}/${NAME}-check.stamp)
  file(GLOB_RECURSE scenes CONFIGURE_DEPENDS ${src}/scenes/*.json)
  file(GLOB_RECURSE data CONFIGURE_DEPENDS ${src}/anim/*.json ${src}/sounds/*.json ${src}/art/*.svg)
  # Run from the source folder so that messages name files as authors know them.
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${schema}
    COMMAND picturebook --check content/${NAME}
    COMMAND picturebook --schema ${schema} --content content/${NAME}
    COMMAND ${PB_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/validate-scenes ${schema} content/${NAME}
    COMMAND picturebook --check ${out}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS picturebook ${CMAKE_SOURCE_DIR}/tools/validate-scenes ${src}/book.json ${scenes} ${data}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Checking the book in content/${NAME}"
    VERBATIM)
  add_custom_target(${NAME}_check ALL DEPENDS ${stamp})
  foreach(step content narration sounds)
    if(TARGET ${NAME}_${step})
      add_dependencies(${NAME}_check ${NAME}_${step})
    endif()
  endforeach()
endfunction()

pb_book_check(book)
