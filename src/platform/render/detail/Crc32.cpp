/*
 * Computes a CRC-32 with tables built at compile time, folding in eight bytes a step and the last
 * few singly.
 */
#include "platform/render/detail/Crc32.h"

#include <array>

namespace pb {

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// tables[k][b]: the CRC of byte b followed by k zero bytes, so that eight
// bytes are folded in with eight look-ups ("slicing by eight").
constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][b] = c;
    }
    // The first table must be complete by now, since the others look into it.
    for (uint32_t b = 0; b < 256; ++b)
        for (size_t k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFu];
    return t;
}

constexpr Tables TABLES = MakeTables();

// Built byte by byte, so neither alignment nor the machine's byte order matters.
uint32_t Le32(const std::byte* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

uint32_t Crc32(std::span<const std::byte> bytes, uint32_t crc) {
    const std::byte* p = bytes.data();
    size_t n = bytes.size();
    // Inverted here and again on return, so an earlier result passed as `crc` continues the sum,
    // and empty input returns it unchanged.
    crc = ~crc;
    for (; n >= 8; p += 8, n -= 8) {
        const uint32_t lo = Le32(p) ^ crc;
        const uint32_t hi = Le32(p + 4);
        // The first byte has seven after it, hence table 7; the last has none, hence table 0.
        crc = TABLES[7][lo & 0xFFu] ^ TABLES[6][(lo >> 8) & 0xFFu] ^ TABLES[5][(lo >> 16) & 0xFFu] ^
              TABLES[4][lo >> 24] ^ TABLES[3][hi & 0xFFu] ^ TABLES[2][(hi >> 8) & 0xFFu] ^
              TABLES[1][(hi >> 16) & 0xFFu] ^ TABLES[0][hi >> 24];
    }
    for (; n > 0; ++p, --n) crc = (crc >> 8) ^ TABLES[0][(crc ^ static_cast<uint32_t>(*p)) & 0xFFu];
    return ~crc;
}

} // namespace pb
