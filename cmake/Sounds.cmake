# The sound tool and the sounds step of the content build.
#
# tools/sfx renders each recipe content/book/sounds/NAME.json into
# book/sounds/NAME.ogg (Ogg Vorbis) of the built book. One command per recipe: a sound is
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

if(PB_CONTENT)
  file(GLOB PB_SOUND_RECIPES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/book/sounds/*.json)
  set(PB_SOUND_OUTPUTS "")
  foreach(recipe ${PB_SOUND_RECIPES})
    get_filename_component(name ${recipe} NAME_WE)
    set(wav ${CMAKE_BINARY_DIR}/book/sounds/${name}.ogg)
    # Run from the source folder so that messages name the recipe as authors know it.
    add_custom_command(
      OUTPUT ${wav}
      COMMAND sfx content/book/sounds/${name}.json -o ${wav}
      DEPENDS sfx ${recipe}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      COMMENT "Rendering sounds/${name}.ogg"
      VERBATIM)
    list(APPEND PB_SOUND_OUTPUTS ${wav})
  endforeach()
  add_custom_target(book_sounds ALL DEPENDS ${PB_SOUND_OUTPUTS})
  add_dependencies(picturebook book_sounds)
endif()
