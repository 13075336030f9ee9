# What the content tools share for writing sound files: the Ogg Vorbis
# encoder that the narration and the sounds of the built book go through.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
add_library(tools_audio OBJECT ${CMAKE_SOURCE_DIR}/tools/audio/VorbisEncoder.cpp)
target_include_directories(tools_audio PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(tools_audio PUBLIC pb_engine PkgConfig::VORBISENC)
# Encoding the whole book is a minute of work unoptimised.
target_compile_options(tools_audio PRIVATE -O2)
