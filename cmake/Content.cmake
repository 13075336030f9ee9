# The demo book's generated content.
#
# Everything the book reads at run time is laid out under ${CMAKE_BINARY_DIR}/book/,
# mirroring content/book/, so that the app finds every asset relative to the book's
# folder and never by an absolute path. Each kind of content gets its own section
# below and adds its outputs to PB_CONTENT_OUTPUTS; the `book_content` target builds
# them all and `picturebook` depends on it, so a plain build brings the book up to date.

set(PB_BOOK_SRC ${CMAKE_SOURCE_DIR}/content/book)
set(PB_BOOK_OUT ${CMAKE_BINARY_DIR}/book)
set(PB_CONTENT_OUTPUTS "")

# Andika, from the system's font package (fonts-sil-andika).
find_file(PB_ANDIKA_REGULAR Andika-Regular.ttf
  PATHS /usr/share/fonts/truetype/andika /usr/share/fonts/truetype/fonts-sil-andika
  NO_DEFAULT_PATH REQUIRED)
get_filename_component(PB_ANDIKA_DIR ${PB_ANDIKA_REGULAR} DIRECTORY)

# ---------------------------------------------------------------------------
# Art: every SVG under content/book/art/ becomes a PNG at the same relative path
# under book/art/. A picture is rendered again only when its SVG changed.
# The SVGs are self-contained (no external references), so the SVG is the only
# dependency. The title letters name the typeface in their text, hence the font
# dependency there.
find_program(PB_RSVG_CONVERT rsvg-convert REQUIRED)

file(GLOB_RECURSE PB_ART_SVGS CONFIGURE_DEPENDS ${PB_BOOK_SRC}/art/*.svg)
foreach(svg ${PB_ART_SVGS})
  file(RELATIVE_PATH rel ${PB_BOOK_SRC}/art ${svg})
  string(REGEX REPLACE "\\.svg$" ".png" rel_png ${rel})
  set(png ${PB_BOOK_OUT}/art/${rel_png})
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
    COMMENT "Rendering art/${rel}"
    VERBATIM)
  list(APPEND PB_CONTENT_OUTPUTS ${png})
endforeach()

# ---------------------------------------------------------------------------
# Fonts: the text box, the menu labels and the credits use Andika. The app opens
# it from book/fonts/, so it is copied there from the system's font package.
foreach(face Regular Bold)
  set(src ${PB_ANDIKA_DIR}/Andika-${face}.ttf)
  set(dst ${PB_BOOK_OUT}/fonts/Andika-${face}.ttf)
  add_custom_command(
    OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
    DEPENDS ${src}
    COMMENT "Copying fonts/Andika-${face}.ttf"
    VERBATIM)
  list(APPEND PB_CONTENT_OUTPUTS ${dst})
endforeach()

# ---------------------------------------------------------------------------
# Data files the app reads as they are: the book's manifest (start-up scene,
# settings) and the animator controllers.
file(GLOB_RECURSE PB_BOOK_DATA CONFIGURE_DEPENDS ${PB_BOOK_SRC}/book.json ${PB_BOOK_SRC}/anim/*.json)
foreach(src ${PB_BOOK_DATA})
  file(RELATIVE_PATH rel ${PB_BOOK_SRC} ${src})
  set(dst ${PB_BOOK_OUT}/${rel})
  add_custom_command(
    OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
    DEPENDS ${src}
    COMMENT "Copying ${rel}"
    VERBATIM)
  list(APPEND PB_CONTENT_OUTPUTS ${dst})
endforeach()

# ---------------------------------------------------------------------------
# Narration and sounds: (to come) append their outputs to PB_CONTENT_OUTPUTS above
# this line, with the same pattern: one custom command per output, depending on its
# source, writing under ${PB_BOOK_OUT}.

add_custom_target(book_content ALL DEPENDS ${PB_CONTENT_OUTPUTS})
add_dependencies(picturebook book_content)
