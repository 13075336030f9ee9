# Refuses book code that includes an engine-internal header (one under a
# platform/<area>/detail/ folder). Run as a build step over src/ and by a test
# over a fixture:
#   cmake -DROOT=<folder holding book/, scenes/, ...> -DSTAMP=<file> -P CheckBookIncludes.cmake
#
# The book is written against the engine's public headers only, so that the
# engine's insides can change without touching a page. The files listed in
# PB_BOOK_INTERNAL_EXCEPTIONS reach inside on purpose; each says why.

cmake_minimum_required(VERSION 3.25)

set(PB_BOOK_DIRS book scenes narration activities jigsaw)

# Relative to ROOT. Keep this list short: a new entry needs a reason a
# reviewer accepts, written beside it.
set(PB_BOOK_INTERNAL_EXCEPTIONS
  # The page-turn leaf is a renderer of its own: it draws the two page
  # pictures as shaded strips straight on the render device, which no public
  # component offers.
  book/PageTurnRenderer.cpp
  # The content checker instantiates every scene in check-only mode, which
  # needs the scene loader and the world.
  book/BookContentCheck.cpp
  # The settings file is outside input a parent may edit by hand: it is read
  # with the bounded JSON reader, as content files are.
  book/SavedReading.cpp
)

if(NOT ROOT)
  message(FATAL_ERROR "CheckBookIncludes: ROOT is not set")
endif()

set(problems "")
foreach(dir ${PB_BOOK_DIRS})
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.cpp" "${ROOT}/${dir}/*.inl")
  foreach(file ${files})
    file(RELATIVE_PATH rel "${ROOT}" "${file}")
    if(rel IN_LIST PB_BOOK_INTERNAL_EXCEPTIONS)
      continue()
    endif()
    file(READ "${file}" text)
    # Each include of a detail/ header, with its line number counted from the
    # text before it (the file may name the same header twice).
    string(REGEX MATCHALL "#[ \t]*include[ \t]*[<\"][^>\"\n]*detail/[^>\"\n]*[>\"]" hits "${text}")
    set(rest "${text}")
    set(before 0)
    foreach(hit IN LISTS hits)
      string(FIND "${rest}" "${hit}" at)
      string(SUBSTRING "${rest}" 0 ${at} head)
      string(REGEX MATCHALL "\n" newlines "${head}")
      list(LENGTH newlines count)
      math(EXPR before "${before} + ${count}")
      math(EXPR line "${before} + 1")
      string(LENGTH "${hit}" len)
      math(EXPR cut "${at} + ${len}")
      string(SUBSTRING "${rest}" ${cut} -1 rest)
      string(REGEX REPLACE "^#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]$" "\\1" path "${hit}")
      string(APPEND problems "${rel}:${line}: includes the engine-internal header ${path}; use the engine's public headers\n")
    endforeach()
  endforeach()
endforeach()

if(problems)
  # NOTICE prints the lines as they are (an error message would rewrap them),
  # so an editor can jump to each file:line.
  message(NOTICE "${problems}")
  message(FATAL_ERROR "book code reaches inside the engine (the lines above)")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
