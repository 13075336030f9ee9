#include "platform/render/Image.h"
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

std::vector<std::byte> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(chars.size());
    if (!chars.empty()) std::memcpy(out.data(), chars.data(), chars.size());
    return out;
}

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir);
        picture = test::Quadrants(40, 30);
        picture.SetPixel(0, 0, {10, 20, 30, 100});  // one translucent texel
        std::string error;
        ASSERT_TRUE(picture.SavePng(dir + "/q.png", error)) << error;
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
    auto png = ReadBytes(dir + "/q.png");
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        const char* says;
    };
    std::vector<Case> cases = {
        {"empty", {}, "empty"},
        {"garbage", std::vector<std::byte>(64, std::byte{0x41}), "not a PNG or JPEG"},
        {"truncated", std::vector<std::byte>(png.begin(), png.begin() + static_cast<ptrdiff_t>(png.size() / 2)),
         "cannot decode PNG"},
    };
    for (const Case& c : cases) {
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

TEST_F(ImageFiles, DecodesOnWorkerThreadsAtOnce) {
    const auto png = ReadBytes(dir + "/q.png");
    const auto jpg = ReadBytes(dir + "/q.jpg");
    std::vector<Image> out(8);
    std::vector<std::string> errors(8);
    std::vector<std::thread> workers;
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
