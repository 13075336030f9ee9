#pragma once
#include "platform/audio/AudioClip.h"

#include <string>

namespace pb::tools {

// The bytes of an Ogg Vorbis file (mono or stereo), as the book ships its
// narration and sounds: a tenth of the size of 16-bit PCM for speech.
//
//     std::string bytes, error;
//     if (!VorbisEncoder::Encode(pcm, VorbisEncoder::SPEECH, bytes, error)) ...
//
// The decoded audio starts on the first sample given and has exactly as many
// frames: the stream's granule positions say so and the engine's decoder
// honours them, so times measured against the PCM hold against the file.
// The same samples always give the same bytes (a fixed stream serial), so a
// rebuild that changes nothing rewrites nothing.
class VorbisEncoder {
public:
    // libvorbis' quality scale, -0.1 .. 1.
    static constexpr float SPEECH = 0.3f;
    static constexpr float MUSIC = 0.4f;

    static bool Encode(const DecodedAudio& pcm, float quality, std::string& bytes, std::string& error);
};

} // namespace pb::tools
