# The narration tool and the narration step of the content build.
#
# tools/narrate makes every clip the source scenes name (synthesised speech,
# or a recording with its label file) and writes the scenes into the built
# book with their word start times. It runs when a source scene, a recording,
# the lexicon, book.json or the tool changes; inside, a clip is only made
# again when its text, its words' lexicon entries or the voice changed.
# festival runs as up to four processes side by side (two on a two-core machine).

pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)
# The aligner of recorded narration: pocketsphinx, and what it reads and resamples with.
# Debian's sphinxbase.pc names an include folder that does not exist, which an
# imported target refuses: its folders are taken one by one, as they exist.
pkg_check_modules(NARRATE_ALIGN REQUIRED pocketsphinx sphinxbase sndfile samplerate)
set(PB_NARRATE_ALIGN_INCLUDES "")
foreach(dir ${NARRATE_ALIGN_INCLUDE_DIRS})
  if(IS_DIRECTORY ${dir})
    list(APPEND PB_NARRATE_ALIGN_INCLUDES ${dir})
  endif()
endforeach()

# The tool's logic is an object library so that test_narrate links the same
# code as the tool.
file(GLOB PB_NARRATE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/narrate/*.cpp)
list(FILTER PB_NARRATE_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(narrate_core OBJECT ${PB_NARRATE_SOURCES})
target_include_directories(narrate_core PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(narrate_core PUBLIC pb_engine tools_audio nlohmann_json::nlohmann_json PkgConfig::ESPEAK_NG
                      ${NARRATE_ALIGN_LINK_LIBRARIES})
target_include_directories(narrate_core PRIVATE ${PB_NARRATE_ALIGN_INCLUDES})

add_executable(narrate ${CMAKE_SOURCE_DIR}/tools/narrate/main.cpp)
target_link_libraries(narrate PRIVATE narrate_core tools_audio pb_engine)

function(pb_narrate_link_tests)
  # test_e2e_reading builds a book with a recorded page through the narration step.
  foreach(t test_narrate test_fuzz test_e2e_reading)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE narrate_core tools_audio)
    endif()
  endforeach()
endfunction()
# The test executables are made after this file is read.
cmake_language(DEFER CALL pb_narrate_link_tests)

if(PB_CONTENT)
  set(PB_BOOK_SOURCE content/book)
  file(GLOB_RECURSE PB_NARRATE_SCENES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${PB_BOOK_SOURCE}/scenes/*.json)
  # The recordings with their labels and the book's lexicon; book.json chooses the voice.
  file(GLOB_RECURSE PB_NARRATE_RECORDED CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${PB_BOOK_SOURCE}/narration/*)
  list(APPEND PB_NARRATE_RECORDED ${CMAKE_SOURCE_DIR}/${PB_BOOK_SOURCE}/book.json)
  set(PB_NARRATE_BUILT_SCENES "")
  foreach(s ${PB_NARRATE_SCENES})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/${PB_BOOK_SOURCE} ${s})
    list(APPEND PB_NARRATE_BUILT_SCENES ${CMAKE_BINARY_DIR}/book/${rel})
  endforeach()
  # The list of inputs, rewritten only when it changes: removing a scene or a
  # recording must run the step too (its built files go, the synthetic clip
  # comes back), and a dependency that disappears runs nothing by itself.
  string(JOIN "\n" PB_NARRATE_INPUT_LIST ${PB_NARRATE_SCENES} ${PB_NARRATE_RECORDED})
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/narrate-inputs.txt CONTENT "${PB_NARRATE_INPUT_LIST}\n" @ONLY)
  set(stamp ${CMAKE_BINARY_DIR}/narrate.stamp)
  # Run from the source folder so that messages name files as authors know them.
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${PB_NARRATE_BUILT_SCENES}
    COMMAND narrate --source ${PB_BOOK_SOURCE} --out ${CMAKE_BINARY_DIR}/book
                    --cache ${CMAKE_BINARY_DIR}/narrate-cache.json
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS narrate ${CMAKE_BINARY_DIR}/narrate-inputs.txt ${PB_NARRATE_SCENES} ${PB_NARRATE_RECORDED}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Narrating the book"
    VERBATIM)
  add_custom_target(book_narration ALL DEPENDS ${stamp})
  add_dependencies(picturebook book_narration)
endif()
