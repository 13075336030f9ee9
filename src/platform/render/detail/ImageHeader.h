#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// What a PNG or JPEG file declares, read and checked before any decoder sees
// the bytes:
//
//   ImageHeader h;
//   if (!ImageHeader::Read(bytes, h, error)) return; // error: what is wrong, and where
//   // h.format, h.width, h.height are known, and within the limits below
//
// The decoders trust the file's structure: a PNG chunk whose length runs past
// the end of the file sends the PNG decoder round for ever, and a declared
// size is allocated before any pixel is read. So the structure is walked
// first: every PNG chunk whole with its checksum right and the image ending
// with IEND, a JPEG's frame header present and its end marker after the scan.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pb {

struct ImageHeader {
    enum class Format { Png, Jpeg };

    // A page is 1920x1080; the limits leave room for 4K art and keep one
    // decoded picture under 64 MiB.
    static constexpr int MAX_SIDE = 8192;
    static constexpr int64_t MAX_PIXELS = 4096 * 4096;

    Format format = Format::Png;
    int width = 0;
    int height = 0;

    static bool Read(std::span<const std::byte> bytes, ImageHeader& out, std::string& error);
};

} // namespace pb
