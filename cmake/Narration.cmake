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

# pb_book_narration(NAME): the narration step of the book in content/NAME,
# written into NAME/ of the build folder (target NAME_narration).
function(pb_book_narration NAME)
  set(source content/${NAME})
  set(out ${CMAKE_BINARY_DIR}/${NAME})
  file(GLOB_RECURSE scenes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${source}/scenes/*.json)
  # The recordings with their labels and the book's lexicon; book.json chooses the voice.
  file(GLOB_RECURSE recorded CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${source}/narration/*)
  list(APPEND recorded ${CMAKE_SOURCE_DIR}/${source}/book.json)
  set(built "")
  foreach(s ${scenes})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/${source} ${s})
    list(APPEND built ${out}/${rel})
  endforeach()
  # The list of inputs, rewritten only when it changes: removing a scene or a
  # recording must run the step too (its built files go, the synthetic clip
  # comes back), and a dependency that disappears runs nothing by itself.
  string(JOIN "\n" inputs ${scenes} ${recorded})
  set(input_list ${CMAKE_BINARY_DIR}/${NAME}-narrate-inputs.txt)
  file(CONFIGURE OUTPUT ${input_list} CONTENT "${inputs}\n" @ONLY)
  set(stamp ${CMAKE_BINARY_DIR}/${NAME}-narrate.stamp)
  # Run from the source folder so that messages name files as authors know them.
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${built}
    COMMAND narrate --source ${source} --out ${out}
                    --cache ${CMAKE_BINARY_DIR}/${NAME}-narrate-cache.json
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS narrate ${input_list} ${scenes} ${recorded}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Narrating the book in ${source}"
    VERBATIM)
  add_custom_target(${NAME}_narration ALL DEPENDS ${stamp})
  add_dependencies(picturebook ${NAME}_narration)
endfunction()
