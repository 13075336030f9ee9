#pragma once
#include "platform/audio/AudioClip.h"

#include <string>

namespace pb::sfx {

// The bytes of a 16-bit PCM WAV file (mono or interleaved stereo). Samples
// are rounded to the nearest step, nothing dithered, so the same samples give
// the same bytes.
class WavEncoder {
public:
    static std::string Encode16(const DecodedAudio& audio);
};

} // namespace pb::sfx
