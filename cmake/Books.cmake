# Every folder of content/ with a book.json is a book, built into the build
# folder under its own name (content/lantern -> lantern/): its pictures, fonts
# and data (Content.cmake, target NAME_content), its narration
# (Narration.cmake, NAME_narration) and its sounds (Sounds.cmake,
# NAME_sounds), then checked (NAME_check). A book added or removed is noticed
# by the next build.
#
# The check of each book fails the build on any problem:
# picturebook --check reads the source folder first (its messages name the
# files the author edits and suggest the nearest name), the scene schema is
# written from the type registry with the book's pages and files
# (NAME.schema.json in the build folder, for an author's editor), every source
# scene is validated against it (tools/validate-scenes, Debian's
# python3-jsonschema), and --check reads the built book as the player will.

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
  add_dependencies(${NAME}_check ${NAME}_content ${NAME}_narration ${NAME}_sounds)
endfunction()

# `books`: every book made and checked (tools/run-book builds it with the player).
add_custom_target(books)
file(GLOB PB_BOOK_MANIFESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*/book.json)
foreach(manifest ${PB_BOOK_MANIFESTS})
  get_filename_component(dir ${manifest} DIRECTORY)
  get_filename_component(name ${dir} NAME)
  pb_book_content(${name})
  pb_book_narration(${name})
  pb_book_sounds(${name})
  pb_book_check(${name})
  add_dependencies(books ${name}_check)
endforeach()
