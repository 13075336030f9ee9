#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// The CRC-32 of zlib and PNG (reflected, polynomial 0xEDB88320):
//
//   uint32_t crc = Crc32(std::as_bytes(std::span(data)));
//
// Every chunk of every picture is checked before it is decoded, on the way
// to the book's first frame, so this reads eight bytes a step from tables
// rather than one bit at a time (SDL_crc32 does that, about ten times slower).
#include <cstddef>
#include <cstdint>
#include <span>

namespace pb {

uint32_t Crc32(std::span<const std::byte> bytes, uint32_t crc = 0);

} // namespace pb
