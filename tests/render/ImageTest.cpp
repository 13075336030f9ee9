/*
 * Checks decoding of PNG and JPEG bytes, and the checksum that PNG chunks carry. The fixture
 * writes one real PNG and one real JPEG before its cases run; the cases read them back as raw
 * bytes and hand them to Image::Decode, whole or after deliberate damage. The byte helpers know
 * just enough of both formats to change one field and leave the rest valid, so that a case meets
 * the check it is meant for. The checksum test needs no files and compares Crc32 with SDL's.
 */
#include "platform/render/Image.h"
#include "platform/render/detail/Crc32.h"
#include "render/GoldenImage.h"
#include "render/RenderFixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace pb {
namespace {

// Gives an empty vector when the file cannot be opened, without recording a failure.
std::vector<std::byte> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(chars.size());
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!chars.empty()) std::memcpy(out.data(), chars.data(), chars.size());
    return out;
}

// Byte surgery on a real file, to make each kind of damage.
void SetBe(std::vector<std::byte>& b, size_t at, uint32_t v, int bytes) {
    // The most significant byte goes first: 60000 is 0xEA60, so with two bytes it is stored as EA
    // 60. The vector must already reach at + bytes.
    for (int i = 0; i < bytes; ++i) b[at + static_cast<size_t>(i)] = std::byte(v >> (8 * (bytes - 1 - i)));
}
// Returns the offset of the chunk's length field, so callers add 4 to reach its type and 8 to
// reach its data.
size_t FindChunk(const std::vector<std::byte>& png, const char* type) {
    // The walk starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the
    // data and a 4-byte checksum, hence the step of 12 plus the length. IHDR holds 13 bytes, so
    // the chunk after it starts at 8 + 12 + 13 = 33, the offset the error texts below expect for
    // IDAT.
    for (size_t at = 8; at + 8 <= png.size();) {
        if (std::memcmp(png.data() + at + 4, type, 4) == 0) return at;
        at += 12 + (static_cast<size_t>(png[at]) << 24 | static_cast<size_t>(png[at + 1]) << 16 |
                    static_cast<size_t>(png[at + 2]) << 8 | static_cast<size_t>(png[at + 3]));
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 8;
}
// A PNG whose IHDR says another size, with its checksum made right again.
std::vector<std::byte> PngSized(std::vector<std::byte> png, uint32_t w, uint32_t h) {
    const size_t ihdr = FindChunk(png, "IHDR");
    SetBe(png, ihdr + 8, w, 4);
    SetBe(png, ihdr + 12, h, 4);
    // The checksum covers the type and the 13 data bytes, 17 in all, and is stored right behind
    // them at 8 + 13 = 21.
    SetBe(png, ihdr + 21, SDL_crc32(0, png.data() + ihdr + 4, 17), 4);
    return png;
}
// The JPEG counterpart. After the marker FF C0 come two length bytes and one precision byte, then
// the height before the width, which puts them at offsets 5 and 7. This header has no checksum to
// renew.
std::vector<std::byte> JpegSized(std::vector<std::byte> jpg, unsigned w, unsigned h) {
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == std::byte{0xFF} && jpg[i + 1] == std::byte{0xC0}) {
            SetBe(jpg, i + 5, h, 2);
            SetBe(jpg, i + 7, w, 2);
            return jpg;
        }
    ADD_FAILURE() << "no baseline frame header";
    return jpg;
}

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir);
        picture = test::Quadrants(40, 30);
        picture.SetPixel(0, 0, {10, 20, 30, 100});  // one translucent texel
        std::string error;
        ASSERT_TRUE(picture.SavePng(dir + "/q.png", error)) << error;
        // JPEG has no alpha, so this file is made from the plain quadrants without the translucent
        // texel.
        ASSERT_EQ(IMG_SaveJPG(test::Quadrants(40, 30).Surface(), (dir + "/q.jpg").c_str(), 95), 0);
    }
    // CTest runs each case as its own process at the same time as the others, so each needs its own files.
    std::string dir = test::GoldenOutDir("render") + "/images/" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Image picture;
};

TEST_F(ImageFiles, DecodesPngAndJpegFromBytes) {
    std::string error;
    const auto png = ReadBytes(dir + "/q.png");
    const Image a = Image::Decode(png, "book/q.png", error);
    ASSERT_FALSE(a.Empty()) << error;
    EXPECT_EQ(a.Width(), 40);
    EXPECT_EQ(a.Pixel(0, 0), (Rgba8{10, 20, 30, 100})) << "alpha survives the round trip";
    EXPECT_EQ(a.Pixel(39, 29), (Rgba8{255, 255, 0, 255}));
    EXPECT_FALSE(a.IsOpaque());

    const auto jpg = ReadBytes(dir + "/q.jpg");
    const Image b = Image::Decode(jpg, "book/q.jpg", error);
    ASSERT_FALSE(b.Empty()) << error;
    EXPECT_TRUE(b.IsOpaque());
    const Rgba8 c = b.Pixel(30, 5);  // green quadrant, lossy
    EXPECT_LT(c.r, 40);
    EXPECT_GT(c.g, 215);
}

TEST_F(ImageFiles, BadBytesGiveAnErrorNamingTheSource) {
    const auto png = ReadBytes(dir + "/q.png");
    const auto jpg = ReadBytes(dir + "/q.jpg");
    const auto half = [](const std::vector<std::byte>& b) {
        return std::vector<std::byte>(b.begin(), b.begin() + static_cast<ptrdiff_t>(b.size() / 2));
    };
    auto overrun = png; // the decoder read past the end of such a file for ever
    // 0x7FFFFF00 is the 2147483392 that the expected message quotes.
    SetBe(overrun, FindChunk(png, "IDAT"), 0x7FFFFF00u, 4);
    auto damaged = png;
    // Offset 10 is the third data byte. Length and type stay intact, so the walk over the chunks
    // still works and the checksum is what no longer fits.
    damaged[FindChunk(png, "IDAT") + 10] ^= std::byte{0x55};
    // IEND carries no data, so cutting 12 bytes removes exactly that chunk.
    const std::vector<std::byte> noEnd(png.begin(), png.end() - 12);
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        const char* says;
    };
    // 8000 x 8000 stays under 8192 on a side but makes 64000000 pixels, so it reaches the second
    // limit without touching the first.
    std::vector<Case> cases = {
        {"empty", {}, "empty"},
        {"garbage", std::vector<std::byte>(64, std::byte{0x41}), "not a PNG or JPEG"},
        {"truncated", half(png), "remain (truncated or damaged file)"},
        {"chunk past the end", overrun, "PNG: chunk IDAT at byte 33 declares 2147483392 bytes but only"},
        {"no IEND", noEnd, "before its IEND chunk (truncated file?)"},
        {"bad checksum", damaged, "PNG: chunk IDAT at byte 33 fails its checksum"},
        {"huge", PngSized(png, 60000, 60000),
         "PNG: the image declares 60000 x 60000 pixels, more than the limit of 8192 on a side and 16777216 pixels"},
        {"too many pixels", PngSized(png, 8000, 8000), "8000 x 8000 pixels, more than the limit"},
        {"no pixels", PngSized(png, 0, 30), "PNG: the image declares no pixels (0 x 30)"},
        {"truncated JPEG", half(jpg), "(truncated file?)"},
        {"JPEG without its end", std::vector<std::byte>(jpg.begin(), jpg.end() - 2),
         "JPEG: the file ends before its end marker (truncated file?)"},
        {"huge JPEG", JpegSized(jpg, 60000, 60000), "JPEG: the image declares 60000 x 60000 pixels, more than"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy a
        // later one. The JPEG cases also go under a .png name, so the "JPEG:" they expect has to
        // come from the bytes.
        std::string error;
        const Image img = Image::Decode(c.bytes, "content/book/art/page3.png", error);
        EXPECT_TRUE(img.Empty()) << c.name;
        EXPECT_NE(error.find("content/book/art/page3.png: "), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_TRUE(Image::Load(dir + "/missing.png", error).Empty());
    EXPECT_NE(error.find("missing.png: cannot open"), std::string::npos) << error;
}

// The table-driven checksum against SDL's bit-at-a-time one, which the PNG
// check used before: every start and length of a buffer, so that each way
// the eight-byte steps and the tail can split a chunk is covered.
TEST(Crc32, EqualsTheBitwiseChecksumAtEveryOffsetAndLength) {
    std::vector<std::byte> data(300);
    uint32_t x = 12345;
    // The top byte of each step is taken because the low bits of such a generator repeat quickly.
    for (std::byte& b : data) b = std::byte(static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24));
    const char* check = "123456789";
    // The well-known check value of CRC-32 for these nine digits; the span leaves out the
    // terminating zero.
    EXPECT_EQ(Crc32(std::as_bytes(std::span(check, 9))), 0xCBF43926u);
    EXPECT_EQ(Crc32({}), 0u);
    // Nine starts cover each position within an eight-byte step and one beyond. Lengths run singly
    // from 0 to 40, then go on by 37: 77, 114 and so forth.
    for (size_t at = 0; at < 9; ++at)
        for (size_t n = 0; at + n <= data.size(); n += (n < 40 ? 1 : 37)) {
            const auto part = std::span<const std::byte>(data).subspan(at, n);
            ASSERT_EQ(Crc32(part), SDL_crc32(0, part.data(), part.size())) << "at " << at << ", " << n << " bytes";
        }
    // Carried on from a first part, as a chunk read in two would be.
    const auto all = std::span<const std::byte>(data);
    // 123 is 15 steps of eight and 3 bytes over, so the first part ends in a tail before the
    // second call takes up its result.
    EXPECT_EQ(Crc32(all.subspan(123), Crc32(all.first(123))), Crc32(all));
}

TEST_F(ImageFiles, DecodesOnWorkerThreadsAtOnce) {
    const auto png = ReadBytes(dir + "/q.png");
    const auto jpg = ReadBytes(dir + "/q.jpg");
    std::vector<Image> out(8);
    std::vector<std::string> errors(8);
    std::vector<std::thread> workers;
    // Each thread writes only its own element of vectors sized beforehand, and the input bytes are
    // only read, so no lock is needed. The index is captured by value because the loop goes on
    // changing it.
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&, i] { out[i] = Image::Decode(i % 2 ? jpg : png, "q", errors[i]); });
    for (auto& w : workers) w.join();
    for (int i = 0; i < 8; ++i) {
        ASSERT_FALSE(out[i].Empty()) << errors[i];
        EXPECT_EQ(out[i].Width(), 40);
    }
}

} // namespace
} // namespace pb
