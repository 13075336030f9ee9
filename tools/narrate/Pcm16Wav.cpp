/*
 * Builds a mono 16-bit PCM WAV in memory, a 44-byte header and then the samples, putting every
 * number low byte first by shifts, whatever the machine's own byte order.
 */
#include "Pcm16Wav.h"

namespace pb::narrate {

namespace {
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
} // namespace

std::string Pcm16Wav::Encode(const std::vector<int16_t>& samples, int sampleRate) {
    const auto rate = static_cast<uint32_t>(sampleRate);
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    std::string s;
    s.reserve(44 + data);
    s += "RIFF";
    // The RIFF size leaves out the 8 bytes before it ends: 44 + data - 8.
    Put32(s, 36 + data);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1); // PCM
    Put16(s, 1); // mono
    Put32(s, rate);
    Put32(s, rate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, data);
    for (int16_t v : samples) Put16(s, static_cast<uint16_t>(v));
    return s;
}

} // namespace pb::narrate
