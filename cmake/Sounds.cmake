# The sound tool and the sounds step of the content build.
#
# tools/sfx renders each recipe content/BOOK/sounds/NAME.json into
# BOOK/sounds/NAME.ogg (Ogg Vorbis) of the build folder. One command per recipe: a sound is
# rendered again only when its recipe or the tool changed.

# The tool's logic is an object library so that test_sfx links the same code
# as the tool.
file(GLOB PB_SFX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/sfx/*.cpp)
list(FILTER PB_SFX_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(sfx_core OBJECT ${PB_SFX_SOURCES})
target_include_directories(sfx_core PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(sfx_core PUBLIC pb_engine tools_audio nlohmann_json::nlohmann_json)
# Optimised in every build type: a clean debug build renders every recipe, the
# theme tune alone a minute of stereo samples through a reverb.
target_compile_options(sfx_core PRIVATE -O2)

add_executable(sfx ${CMAKE_SOURCE_DIR}/tools/sfx/main.cpp)
target_link_libraries(sfx PRIVATE sfx_core tools_audio pb_engine)

function(pb_sfx_link_tests)
  if(TARGET test_sfx)
    target_link_libraries(test_sfx PRIVATE sfx_core tools_audio)
  endif()
endfunction()
# The test executables are made after this file is read.
cmake_language(DEFER CALL pb_sfx_link_tests)

# pb_book_sounds(NAME): the recipes content/NAME/sounds/*.json rendered into
# NAME/sounds/ of the build folder (target NAME_sounds).
function(pb_book_sounds NAME)
  file(GLOB recipes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/${NAME}/sounds/*.json)
  set(outputs "")
  foreach(recipe ${recipes})
    get_filename_component(name ${recipe} NAME_WE)
    set(ogg ${CMAKE_BINARY_DIR}/${NAME}/sounds/${name}.ogg)
    # Run from the source folder so that messages name the recipe as authors know it.
    add_custom_command(
      OUTPUT ${ogg}
      COMMAND sfx content/${NAME}/sounds/${name}.json -o ${ogg}
      DEPENDS sfx ${recipe}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      COMMENT "Rendering ${NAME}/sounds/${name}.ogg"
      VERBATIM)
    list(APPEND outputs ${ogg})
  endforeach()
  add_custom_target(${NAME}_sounds ALL DEPENDS ${outputs})
  add_dependencies(picturebook ${NAME}_sounds)
endfunction()
