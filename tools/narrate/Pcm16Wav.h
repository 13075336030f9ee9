#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pb::narrate {

// The bytes of a mono 16-bit PCM WAV file.
class Pcm16Wav {
public:
    static std::string Encode(const std::vector<int16_t>& samples, int sampleRate);
};

} // namespace pb::narrate
