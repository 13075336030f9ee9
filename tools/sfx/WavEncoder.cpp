/*
 * Builds the whole WAV file in memory: a 44-byte header, then the samples. The header holds sizes,
 * so these are worked out from the sample count first.
 */
#include "WavEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pb::sfx {

namespace {
// Low byte first, as WAV requires: 16 in 4 bytes is 10 00 00 00 in hex.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
} // namespace

std::string WavEncoder::Encode16(const DecodedAudio& a) {
    const auto channels = static_cast<uint32_t>(a.channels);
    const auto rate = static_cast<uint32_t>(a.sampleRate);
    const auto data = static_cast<uint32_t>(a.samples.size() * 2);
    std::string s;
    s.reserve(44 + data);
    s += "RIFF";
    // Counts what follows this field: the header's 44 bytes less 8, plus the data.
    Put(s, 36 + data, 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2); // PCM
    Put(s, channels, 2);
    Put(s, rate, 4);
    Put(s, rate * channels * 2, 4);
    Put(s, channels * 2, 2);
    Put(s, 16, 2);
    s += "data";
    Put(s, data, 4);
    for (float v : a.samples) {
        // Clamped before scaling so that loud samples can't wrap around; 0.5 becomes 16384.
        const long q = std::lround(std::clamp(static_cast<double>(v), -1.0, 1.0) * 32767.0);
        Put(s, static_cast<uint32_t>(static_cast<int16_t>(q)) & 0xFFFF, 2);
    }
    return s;
}

} // namespace pb::sfx
