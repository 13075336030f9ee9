# The time stretcher behind platform/audio/TimeStretch (the book's slower
# reading). One backend of src/platform/audio/stretch/ is compiled in:
#
#   -DPB_TIME_STRETCH=soundtouch  (default) Debian's libsoundtouch-dev through
#                                 pkg-config, or, where there is no pkg-config
#                                 (a cross build that compiled SoundTouch from
#                                 its source), SOUNDTOUCH_INCLUDE_DIR (the folder
#                                 of SoundTouch.h) and SOUNDTOUCH_LIBRARY.
#   -DPB_TIME_STRETCH=none        no stretcher: clips play as they are and the
#                                 book offers no other reading speed.
#
# The browser build goes without one unless told otherwise: it has no worker
# thread, so a stretch would hold the page's frames while it is made.
if(EMSCRIPTEN)
  set(PB_TIME_STRETCH_DEFAULT none)
else()
  set(PB_TIME_STRETCH_DEFAULT soundtouch)
endif()
set(PB_TIME_STRETCH "${PB_TIME_STRETCH_DEFAULT}" CACHE STRING "Time stretcher: soundtouch or none")
set_property(CACHE PB_TIME_STRETCH PROPERTY STRINGS soundtouch none)

list(FILTER PB_ENGINE_SOURCES EXCLUDE REGEX "/platform/audio/stretch/")
if(PB_TIME_STRETCH STREQUAL "soundtouch")
  list(APPEND PB_ENGINE_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/audio/stretch/SoundTouchStretcher.cpp)
  if(SOUNDTOUCH_INCLUDE_DIR AND SOUNDTOUCH_LIBRARY)
    add_library(pb_soundtouch INTERFACE)
    target_include_directories(pb_soundtouch INTERFACE ${SOUNDTOUCH_INCLUDE_DIR})
    target_link_libraries(pb_soundtouch INTERFACE ${SOUNDTOUCH_LIBRARY})
  else()
    pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
    add_library(pb_soundtouch INTERFACE)
    target_link_libraries(pb_soundtouch INTERFACE PkgConfig::SOUNDTOUCH)
  endif()
  set(PB_TIME_STRETCH_LIBS pb_soundtouch)
elseif(PB_TIME_STRETCH STREQUAL "none")
  list(APPEND PB_ENGINE_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/audio/stretch/NoStretcher.cpp)
  set(PB_TIME_STRETCH_LIBS "")
else()
  message(FATAL_ERROR "PB_TIME_STRETCH must be soundtouch or none, not \"${PB_TIME_STRETCH}\"")
endif()
