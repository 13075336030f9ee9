# The generated content of every book under content/.
#
# Everything a book reads at run time is laid out under ${CMAKE_BINARY_DIR}/NAME/,
# mirroring content/NAME/, so that the app finds every asset relative to the book's
# folder and never by an absolute path. pb_book_content(NAME) makes a book's
# pictures, fonts and data files; each kind of content gets its own section below
# and adds its outputs to the book's list; the `NAME_content` target builds them all
# and `picturebook` depends on it, so a plain build brings every book up to date.
# The narration and the sounds are made by Narration.cmake and Sounds.cmake.

# Andika, from the system's font package (fonts-sil-andika).
find_file(PB_ANDIKA_REGULAR Andika-Regular.ttf
  PATHS /usr/share/fonts/truetype/andika /usr/share/fonts/truetype/fonts-sil-andika
  NO_DEFAULT_PATH REQUIRED)
get_filename_component(PB_ANDIKA_DIR ${PB_ANDIKA_REGULAR} DIRECTORY)

find_program(PB_RSVG_CONVERT rsvg-convert REQUIRED)

# Copies SRC as it is to DST, a path inside the built book's folder, whenever SRC
# changes, and adds the copy to the book's outputs. Called from pb_book_content,
# whose NAME and out it reads and whose outputs it extends.
function(pb_copy_into_book SRC DST)
  add_custom_command(
    OUTPUT ${out}/${DST}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SRC} ${out}/${DST}
    DEPENDS ${SRC}
    COMMENT "Copying ${NAME}/${DST}"
    VERBATIM)
  list(APPEND outputs ${out}/${DST})
  set(outputs ${outputs} PARENT_SCOPE)
endfunction()

function(pb_book_content NAME)
  set(book ${CMAKE_SOURCE_DIR}/content/${NAME})
  set(out ${CMAKE_BINARY_DIR}/${NAME})
  set(outputs "")

  # ---------------------------------------------------------------------------
  # Art: every SVG under content/NAME/art/ becomes a PNG at the same relative path
  # under NAME/art/. A picture is rendered again only when its SVG changed.
  # The SVGs are self-contained (no external references), so the SVG is the only
  # dependency. The title letters name the typeface in their text, hence the font
  # dependency there.
  file(GLOB_RECURSE svgs CONFIGURE_DEPENDS ${book}/art/*.svg)
  foreach(svg ${svgs})
    file(RELATIVE_PATH rel ${book}/art ${svg})
    string(REGEX REPLACE "\\.svg$" ".png" rel_png ${rel})
    set(png ${out}/art/${rel_png})
    get_filename_component(png_dir ${png} DIRECTORY)
    set(deps ${svg})
    if(rel MATCHES "^title/")
      list(APPEND deps ${PB_ANDIKA_DIR}/Andika-Bold.ttf)
    endif()
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
      COMMAND ${PB_RSVG_CONVERT} --format=png --output=${png} ${svg}
      DEPENDS ${deps}
      COMMENT "Rendering ${NAME}/art/${rel}"
      VERBATIM)
    list(APPEND outputs ${png})
  endforeach()

  # ---------------------------------------------------------------------------
  # Fonts: the text box, the menu labels and the credits use Andika. The app opens
  # it from NAME/fonts/, so it is copied there from the system's font package.
  foreach(face Regular Bold)
    pb_copy_into_book(${PB_ANDIKA_DIR}/Andika-${face}.ttf fonts/Andika-${face}.ttf)
  endforeach()

  # ---------------------------------------------------------------------------
  # Data files the app reads as they are: the book's manifest (start-up scene,
  # settings) and the animator controllers.
  file(GLOB_RECURSE data CONFIGURE_DEPENDS ${book}/book.json ${book}/anim/*.json)
  foreach(file ${data})
    file(RELATIVE_PATH rel ${book} ${file})
    pb_copy_into_book(${file} ${rel})
  endforeach()

  add_custom_target(${NAME}_content ALL DEPENDS ${outputs})
  add_dependencies(picturebook ${NAME}_content)
endfunction()
