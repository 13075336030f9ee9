// Arbitrary bytes as an Ogg Vorbis clip. Mutated pages almost never pass
// their checksums, so for inputs of odd length the harness makes every
// page's checksum right first: those reach the Vorbis decoder itself.
#include "FuzzTarget.h"
#include "platform/audio/detail/AudioDecoder.h"
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

uint32_t OggChecksum(const uint8_t* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint32_t>(i >= 22 && i < 26 ? 0 : p[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

void SealPages(std::vector<uint8_t>& b) {
    for (size_t pos = 0; pos + 27 <= b.size() && std::memcmp(b.data() + pos, "OggS", 4) == 0;) {
        const size_t segments = b[pos + 26];
        if (pos + 27 + segments > b.size()) return;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += b[pos + 27 + i];
        const size_t page = 27 + segments + body;
        if (pos + page > b.size()) return;
        const uint32_t crc = OggChecksum(b.data() + pos, page);
        for (int i = 0; i < 4; ++i) b[pos + 22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
        pos += page;
    }
}

} // namespace

PB_FUZZ_TARGET(audio_ogg) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size & 1) SealPages(bytes);
    pb::DecodedAudio out;
    std::string error;
    if (pb::AudioDecoder::DecodeOgg(bytes, out, error)) (void)pb::AudioClip::Make("fuzz.ogg", std::move(out))->Length();
}
