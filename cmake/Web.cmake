# The browser build (configured by tools/build-web with emcmake).
#
# PB_WEB_DEPS names the folder where tools/build-web installed the libraries
# it built from Debian's sources (SDL2, SDL2_ttf, SDL2_image, FreeType,
# libpng, zlib) and the header-only ones it copied (nlohmann-json,
# stb_vorbis). The result is picturebook.js and picturebook.wasm; the page,
# the service worker and the book's content are laid beside them by
# tools/build-web.
set(PB_WEB_DEPS "" CACHE PATH "Where tools/build-web installed the browser build's libraries")
if(NOT EXISTS "${PB_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "PB_WEB_DEPS (${PB_WEB_DEPS}) has no libraries: build with tools/build-web")
endif()

# -fexceptions everywhere: the engine's JSON reading and the libraries'
# callbacks unwind through each other.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# libc++ 13 has coroutines only under <experimental/coroutine> (Coro.h), which
# its clang warns about at every co_await.
add_compile_options(-Wno-deprecated-experimental-coroutine)

add_library(pb_sdl INTERFACE)
target_include_directories(pb_sdl INTERFACE ${PB_WEB_DEPS}/include/SDL2 ${PB_WEB_DEPS}/include)
target_link_libraries(pb_sdl INTERFACE
  ${PB_WEB_DEPS}/lib/libSDL2_image.a ${PB_WEB_DEPS}/lib/libSDL2_ttf.a ${PB_WEB_DEPS}/lib/libSDL2.a
  ${PB_WEB_DEPS}/lib/libfreetype.a ${PB_WEB_DEPS}/lib/libpng16.a ${PB_WEB_DEPS}/lib/libz.a)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${PB_WEB_DEPS}/include)
# No threads in the page: the worker runs its jobs on the frame loop.
add_library(Threads::Threads INTERFACE IMPORTED)

function(pb_add_web_page)
  # SDL's audio driver calls these from its own JavaScript. Named in a file:
  # their '$' would not survive the build tool's shell.
  set(funcs ${CMAKE_BINARY_DIR}/web-library-functions.json)
  file(WRITE ${funcs} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
  add_executable(picturebook src/web_main.cpp)
  target_link_libraries(picturebook PRIVATE pb_book pb_engine)
  set_target_properties(picturebook PROPERTIES SUFFIX ".js")
  target_link_options(picturebook PRIVATE
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    # The content's pages are files in memory, fetched by the engine itself.
    -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']"
    # The settings store hands strings back in memory from malloc.
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${funcs}
    # The page's content security policy forbids eval.
    -sDYNAMIC_EXECUTION=0
    -sMINIFY_HTML=0)
endfunction()
