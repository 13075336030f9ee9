/*
 * Checks the structure of a PNG or JPEG held in memory and takes its pixel size from it, decoding
 * no pixels. Read picks the format by the leading bytes and hands over to one walker per format. A
 * walker keeps a byte position and checks each declared length against the bytes left before
 * stepping over it, so it neither reads past the end nor stands still. Both pass the size they
 * find through the same limits, and a failure returns false with a message.
 */
#include "platform/render/detail/ImageHeader.h"
#include "platform/render/detail/Crc32.h"

#include <cstring>

namespace pb {

namespace {

uint8_t At(std::span<const std::byte> b, size_t i) { return static_cast<uint8_t>(b[i]); }
// Big-endian, with no bounds check of its own: the caller has already shown that i + 3 lies
// inside. Bytes 00 00 07 80 give 1920.
uint32_t Be32(std::span<const std::byte> b, size_t i) {
    return static_cast<uint32_t>(At(b, i)) << 24 | static_cast<uint32_t>(At(b, i + 1)) << 16 |
           static_cast<uint32_t>(At(b, i + 2)) << 8 | At(b, i + 3);
}
unsigned Be16(std::span<const std::byte> b, size_t i) { return static_cast<unsigned>(At(b, i)) << 8 | At(b, i + 1); }

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// The declared size, refused before anything is allocated for it.
bool SetSize(ImageHeader& h, int64_t width, int64_t height, const char* format, std::string& error) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0) return Fail(error, std::string(format) + ": the image declares no pixels (" + size + ")");
    // The sides are tested first, so the product is at most 8192 * 8192. The limits are inclusive:
    // 8192 x 2048 is exactly MAX_PIXELS and passes, 8192 x 2049 does not.
    if (width > ImageHeader::MAX_SIDE || height > ImageHeader::MAX_SIDE || width * height > ImageHeader::MAX_PIXELS)
        return Fail(error, std::string(format) + ": the image declares " + size + " pixels, more than the limit of " +
                               std::to_string(ImageHeader::MAX_SIDE) + " on a side and " +
                               std::to_string(ImageHeader::MAX_PIXELS) + " pixels in all");
    h.width = static_cast<int>(width);
    h.height = static_cast<int>(height);
    return true;
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ReadPng(std::span<const std::byte> b, ImageHeader& out, std::string& error) {
    constexpr uint32_t MAX_CHUNK = 0x7FFFFFFFu; // the format's own bound on a chunk's length
    // Past the signature, which Read has matched; that also keeps the first subtraction below from
    // wrapping.
    size_t pos = 8;
    bool sawHeader = false, sawData = false;
    for (;;) {
        const size_t left = b.size() - pos;
        // A chunk without data still takes 12 bytes: length, type and checksum, four each.
        if (left < 12)
            return Fail(error, "PNG: the file ends at byte " + std::to_string(b.size()) +
                                   " before its IEND chunk (truncated file?)");
        const uint32_t length = Be32(b, pos);
        char type[5] = {};
        for (int i = 0; i < 4; ++i) type[i] = static_cast<char>(At(b, pos + 4 + static_cast<size_t>(i)));
        bool letters = true;
        for (int i = 0; i < 4; ++i) letters = letters && IsLetter(static_cast<uint8_t>(type[i]));
        if (!letters) return Fail(error, "PNG: damaged chunk type at byte " + std::to_string(pos));
        // Compared with what is left rather than added to pos, so a huge length cannot overflow.
        // This bounds the checksum read and the step to the next chunk.
        if (length > MAX_CHUNK || length > left - 12)
            return Fail(error, "PNG: chunk " + std::string(type) + " at byte " + std::to_string(pos) + " declares " +
                                   std::to_string(length) + " bytes but only " + std::to_string(left - 12) +
                                   " remain (truncated or damaged file)");
        // The checksum covers the type and the data but not the length, hence the start at pos + 4
        // and the four extra bytes.
        if (Crc32(b.subspan(pos + 4, length + 4)) != Be32(b, pos + 8 + length))
            return Fail(error, "PNG: chunk " + std::string(type) + " at byte " + std::to_string(pos) +
                                   " fails its checksum (damaged file)");
        const bool isHeader = std::strcmp(type, "IHDR") == 0;
        if (!sawHeader && !isHeader) return Fail(error, "PNG: the first chunk is " + std::string(type) + ", not IHDR");
        if (isHeader) {
            if (sawHeader) return Fail(error, "PNG: a second IHDR chunk at byte " + std::to_string(pos));
            // Settled before the size is read, so that both sides come from inside this chunk.
            if (length != 13) return Fail(error, "PNG: the IHDR chunk is " + std::to_string(length) + " bytes, not 13");
            if (!SetSize(out, Be32(b, pos + 8), Be32(b, pos + 12), "PNG", error)) return false;
            sawHeader = true;
        }
        if (std::strcmp(type, "IDAT") == 0) sawData = true;
        if (std::strcmp(type, "IEND") == 0) {
            if (!sawData) return Fail(error, "PNG: no image data (IDAT) before IEND");
            return true; // what follows IEND is never read
        }
        // An IHDR at byte 8 with 13 bytes of data puts the next chunk at 8 + 12 + 13 = 33.
        pos += 12 + length;
    }
}

// The three values left out lie in the same range but carry no picture size.
bool IsFrameMarker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

bool ReadJpeg(std::span<const std::byte> b, ImageHeader& out, std::string& error) {
    size_t pos = 2;
    bool sawFrame = false;
    while (pos < b.size()) {
        if (At(b, pos) != 0xFF)
            return Fail(error, "JPEG: no marker at byte " + std::to_string(pos) + " (damaged file)");
        while (pos < b.size() && At(b, pos) == 0xFF) ++pos; // fill bytes
        if (pos >= b.size()) break;
        const uint8_t marker = At(b, pos);
        // The last 0xFF before the marker code, kept for the messages because pos moves on.
        const size_t at = pos - 1;
        ++pos;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue; // no length follows
        // An end marker before any scan is a failure, reported after the loop.
        if (marker == 0xD9) break;
        // The length counts its own two bytes, so less than 2 is damage. The test for two
        // remaining bytes must come first, as it guards both reads.
        if (b.size() - pos < 2 || Be16(b, pos) < 2 || Be16(b, pos) > b.size() - pos)
            return Fail(error, "JPEG: the segment at byte " + std::to_string(at) + " is cut short (truncated file?)");
        const size_t length = Be16(b, pos);
        if (IsFrameMarker(marker)) {
            if (length < 8) return Fail(error, "JPEG: the frame header at byte " + std::to_string(at) + " is too short");
            // A frame header stores height before width, so the offsets look swapped: after the
            // length (2 bytes) and precision (1), height is at 3 and width at 5.
            if (!SetSize(out, Be16(b, pos + 5), Be16(b, pos + 3), "JPEG", error)) return false;
            sawFrame = true;
        }
        if (marker == 0xDA) {
            if (!sawFrame) return Fail(error, "JPEG: image data before any frame header");
            // The entropy-coded data runs to the end marker; without one the
            // decoder makes up the rest of the picture.
            for (size_t i = pos + length; i + 1 < b.size(); ++i)
                if (At(b, i) == 0xFF && At(b, i + 1) == 0xD9) return true;
            return Fail(error, "JPEG: the file ends before its end marker (truncated file?)");
        }
        // The length includes its own field, so this lands where the next marker must begin.
        pos += length;
    }
    return Fail(error, sawFrame ? "JPEG: the file ends before its image data (truncated file?)"
                                : "JPEG: no frame header (damaged or truncated file)");
}

} // namespace

bool ImageHeader::Read(std::span<const std::byte> bytes, ImageHeader& out, std::string& error) {
    static constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Clears an earlier result. After a failure the format or size may already be filled in, so
    // out counts only when the result is true.
    out = ImageHeader{};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), PNG_SIGNATURE, 8) == 0) {
        out.format = Format::Png;
        return ReadPng(bytes, out, error);
    }
    // The third byte is the 0xFF of the first marker after the start marker, where ReadJpeg
    // begins.
    if (bytes.size() >= 3 && At(bytes, 0) == 0xFF && At(bytes, 1) == 0xD8 && At(bytes, 2) == 0xFF) {
        out.format = Format::Jpeg;
        return ReadJpeg(bytes, out, error);
    }
    return Fail(error, "not a PNG or JPEG image");
}

} // namespace pb
