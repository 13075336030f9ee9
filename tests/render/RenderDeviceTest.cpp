/*
 * Checks the render device by drawing on a headless screen and reading the pixels back. Images
 * become textures through Upload, are drawn to the screen or to a target texture, and ReadPixels
 * gives the result to compare with worked-out colours or a golden. Other tests follow what
 * textures go through: reuse from the pool, a resize of the screen, and the end of their device.
 * Most colour tests use a picture of four plain quadrants, red and green above blue and yellow, so
 * that a wrong turn or mirroring shows in a few sampled pixels.
 */
#include "support/AllocationCounter.h"
#include "render/GoldenImage.h"
#include "render/RenderFixture.h"

#include <SDL.h>

#include <thread>

namespace pb {
namespace {

using test::RenderTest;

TEST(RenderDeviceCreate, HeadlessHasTheGivenSizeAndRefusesBadSizes) {
    std::string error;
    auto d = RenderDevice::CreateHeadless(RenderDevice::DEFAULT_WIDTH, RenderDevice::DEFAULT_HEIGHT, error);
    ASSERT_TRUE(d) << error;
    EXPECT_TRUE(d->IsHeadless());
    EXPECT_TRUE(d->IsSoftware());
    EXPECT_EQ(d->Width(), 1280);
    EXPECT_EQ(d->Height(), 720);
    // A zero side is refused with a null result, and the message has to name the size asked for.
    EXPECT_FALSE(RenderDevice::CreateHeadless(0, 10, error));
    EXPECT_NE(error.find("0x10"), std::string::npos) << error;
}

TEST(RenderDeviceCreate, AHeadlessScreenResizesAndKeepsItsTextures) {
    std::string error;
    auto d = RenderDevice::CreateHeadless(64, 36, error);
    ASSERT_TRUE(d) << error;
    // Both textures are made once, before the resizes, so each pass also shows that their contents
    // came through.
    const Texture picture = d->Upload(test::Quadrants(8, 8), error);
    Texture target = d->CreateTexture(8, 8, Texture::Kind::Target);
    {
        RenderDevice::TargetScope into(*d, target);
        d->Clear(Color::FromBytes(0, 0, 255));
    }
    // From 64 x 36, the first size is narrower and taller and the second is wider and flatter.
    for (auto [w, h] : {std::pair{45, 45}, std::pair{128, 54}}) {
        // Resized while a texture is the target: drawing there goes on, and
        // the screen afterwards is the new one.
        d->SetTarget(&target);
        ASSERT_TRUE(d->ResizeHeadless(w, h, error)) << error;
        EXPECT_EQ(d->TargetWidth(), 8);
        // BeginFrame goes back to the screen. Had it cleared the target instead, the blue looked
        // for in the bottom-right corner would be gone.
        d->BeginFrame(Color::FromBytes(10, 20, 30));
        EXPECT_EQ(d->Width(), w);
        EXPECT_EQ(d->Height(), h);
        d->DrawTexture(picture, {0, 0, 8, 8});
        d->DrawTexture(target, {static_cast<float>(w - 8), static_cast<float>(h - 8), 8, 8});
        const Image f = d->ReadPixels();
        ASSERT_EQ(f.Width(), w);
        ASSERT_EQ(f.Height(), h);
        EXPECT_EQ(f.Pixel(1, 1), (Rgba8{255, 0, 0, 255})) << "the picture's top-left quadrant";
        EXPECT_EQ(f.Pixel(w - 1, h - 1), (Rgba8{0, 0, 255, 255})) << "what was drawn into the target";
        EXPECT_EQ(f.Pixel(w / 2, h / 2), (Rgba8{10, 20, 30, 255}));
    }
    // A refused resize must leave the old screen in place, still 128 wide.
    EXPECT_FALSE(d->ResizeHeadless(0, 10, error));
    EXPECT_EQ(d->Width(), 128);
}

TEST_F(RenderTest, ClearFillAndScreenshotRoundTrip) {
    device->BeginFrame(Color::FromBytes(10, 20, 30));
    device->FillRect({8, 8, 16, 8}, Color::FromBytes(200, 100, 50));
    device->FillRect({8, 24, 16, 8}, Color(1, 1, 1, 0.5f));
    device->Present();
    const Image frame = device->ReadPixels();
    ASSERT_EQ(frame.Width(), 64);
    EXPECT_EQ(frame.Pixel(0, 0), (Rgba8{10, 20, 30, 255}));
    EXPECT_EQ(frame.Pixel(10, 10), (Rgba8{200, 100, 50, 255}));
    // Half of white over (10,20,30) gives 132 in red and 142 in blue; the margin of 2 is for the
    // blend's rounding.
    const Rgba8 half = frame.Pixel(10, 26);
    EXPECT_NEAR(half.r, (255 + 10) / 2, 2);
    EXPECT_NEAR(half.b, (255 + 30) / 2, 2);

    const std::string path = test::GoldenOutDir("render") + "/screenshot-roundtrip.png";
    std::filesystem::create_directories(test::GoldenOutDir("render"));
    std::string error;
    ASSERT_TRUE(device->SaveScreenshot(path, error)) << error;
    const Image back = Image::Load(path, error);
    ASSERT_FALSE(back.Empty()) << error;
    // PNG loses nothing, so the reloaded screenshot must equal the frame exactly, with no
    // tolerance.
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) ASSERT_EQ(back.Pixel(x, y), frame.Pixel(x, y)) << x << "," << y;
}

TEST_F(RenderTest, UploadReusesPooledTexturesOfTheSameSize) {
    std::string error;
    Texture a = MakeTexture(test::Quadrants(16, 16));
    EXPECT_TRUE(a.IsOpaque());
    // The raw pointer is kept only to be compared later, to tell a reused texture from a new one.
    SDL_Texture* raw = a.Sdl();
    device->Recycle(std::move(a));
    // Recycle takes the texture over, so the handle left behind must read as empty.
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(device->PooledTextureCount(), 1u);

    // The pooled 16 x 16 texture does not fit, so it stays in the pool for the request after this
    // one.
    Texture other = MakeTexture(test::Quadrants(8, 8, 128));  // another size: a new texture
    EXPECT_FALSE(other.IsOpaque());
    EXPECT_NE(other.Sdl(), raw);
    Texture b = MakeTexture(test::Quadrants(16, 16, 128));
    EXPECT_EQ(b.Sdl(), raw);
    EXPECT_FALSE(b.IsOpaque()) << "a reused texture takes the new image's opacity";
    EXPECT_EQ(device->PooledTextureCount(), 0u);

    // Upload in place keeps the texture when the size matches.
    ASSERT_TRUE(device->Upload(test::Quadrants(16, 16), b, error)) << error;
    EXPECT_EQ(b.Sdl(), raw);
    EXPECT_TRUE(b.IsOpaque());
    // Another size cannot be written in place: b gets a different texture and its old 16 x 16 one
    // is pooled.
    ASSERT_TRUE(device->Upload(test::Quadrants(20, 10), b, error)) << error;
    EXPECT_EQ(b.Width(), 20);
    EXPECT_EQ(device->PooledTextureCount(), 1u) << "the replaced texture went back to the pool";
    EXPECT_FALSE(device->Upload(Image(), b, error));
    EXPECT_NE(error.find("empty"), std::string::npos);
}

// Covers both an uploaded texture and a target. They are still in scope when the device goes, so
// their destructors run after it.
TEST(RenderDeviceLifetime, TexturesOutlivingTheirDeviceReadAsEmpty) {
    std::string error;
    auto d = RenderDevice::CreateHeadless(32, 32, error);
    ASSERT_TRUE(d) << error;
    Texture t = d->Upload(Image::Create(4, 4), error);
    Texture target = d->CreateTexture(4, 4, Texture::Kind::Target);
    ASSERT_FALSE(t.Empty());
    d.reset();
    EXPECT_TRUE(t.Empty());
    EXPECT_TRUE(target.Empty());
    EXPECT_EQ(t.Sdl(), nullptr);
    // Destroying them now must not touch the freed renderer (AddressSanitizer checks).
}

// The corners say where the texture's top-left, top-right, bottom-right and bottom-left go, in
// that order. For the quarter turn the top left goes to (48,8), the area's top right, so red is
// expected there, and the bottom left goes to (16,8), so blue is expected at the top left.
struct QuadCase {
    const char* name;
    std::array<Vec2, 4> corners;
    Rgba8 topLeft, topRight, bottomLeft;  // expected colours at the corners of the 32x32 area at (16,8)
};

TEST_F(RenderTest, QuadsKeepOrientationMirroringAndRotation) {
    const Texture tex = MakeTexture(test::Quadrants(8, 8));
    const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
    const QuadCase cases[] = {
        {"upright", {{{16, 8}, {48, 8}, {48, 40}, {16, 40}}}, red, green, blue},
        {"mirrored", {{{48, 8}, {16, 8}, {16, 40}, {48, 40}}}, green, red, yellow},
        {"flipped", {{{16, 40}, {48, 40}, {48, 8}, {16, 8}}}, blue, yellow, red},
        {"quarter turn", {{{48, 8}, {48, 40}, {16, 40}, {16, 8}}}, blue, red, yellow},
    };
    for (const QuadCase& c : cases) {
        device->BeginFrame(Color::Black());
        device->DrawQuad(tex, c.corners, Rect(0, 0, 8, 8));
        const Image f = device->ReadPixels();
        // Samples lie two or three pixels inside the area, away from edges where rounding could
        // decide the colour.
        EXPECT_EQ(f.Pixel(18, 10), c.topLeft) << c.name;
        EXPECT_EQ(f.Pixel(45, 10), c.topRight) << c.name;
        EXPECT_EQ(f.Pixel(18, 37), c.bottomLeft) << c.name;
        EXPECT_EQ(f.Pixel(10, 10), (Rgba8{0, 0, 0, 255})) << c.name << ": drew outside the quad";
    }
}

TEST_F(RenderTest, ATextureDrawnScaledAndAtItsOwnSizeInOneFrameLooksAlikeAndAllocatesNothing) {
    // Translucent, so that SDL's software blitter takes its mapped path.
    const Texture tex = MakeTexture(test::Quadrants(8, 8, 200));
    // Draws the texture three times at its own 8 x 8 and three times doubled, 20 pixels apart.
    auto frame = [&] {
        device->BeginFrame(Color::Black());
        for (int i = 0; i < 3; ++i) {
            device->DrawTexture(tex, Rect(0, 0, 8, 8), Rect(2.0f + 20.0f * i, 2, 8, 8));
            device->DrawTexture(tex, Rect(0, 0, 8, 8), Rect(2.0f + 20.0f * i, 20, 16, 16));
        }
    };
    // Its own-size draws come from a plain copy from the frame after the one
    // that first drew it scaled.
    frame();
    frame();
    {
        // Counts only within this block, so the read-back and the messages below may allocate.
        test::AllocationCounter count;
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(count.Count(), 0u);
    }
    const Image f = device->ReadPixels();
    // SDL blends scaled and unscaled copies with different roundings: a level apart.
    auto near = [](Rgba8 a, Rgba8 b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2 && std::abs(a.a - b.a) <= 2;
    };
    // Alpha 200 over black turns 255 into 200, and the opaque background keeps the result's alpha
    // at 255.
    const Rgba8 red{200, 0, 0, 255}, green{0, 200, 0, 255}, yellow{200, 200, 0, 255};
    struct Spot {
        int x, y;
        Rgba8 want;
    };
    // The third column starts at x = 42. (48,3) is 6 across and 1 down in the 8 x 8 draw, hence
    // green; (55,34) is 13 across and 14 down in the 16 x 16 one, hence yellow.
    for (const Spot& p : {Spot{3, 3, red}, {43, 3, red}, {48, 3, green}, {47, 9, yellow}, {3, 21, red},
                          {44, 24, red}, {55, 24, green}, {55, 34, yellow}}) {
        const Rgba8 c = f.Pixel(p.x, p.y);
        EXPECT_TRUE(near(c, p.want)) << p.x << "," << p.y << ": " << int(c.r) << " " << int(c.g) << " " << int(c.b)
                                     << " " << int(c.a);
    }
}

TEST_F(RenderTest, TintAndAlphaMultiplyTheTexture) {
    const Texture opaque = MakeTexture(test::Quadrants(8, 8));
    device->BeginFrame(Color::FromBytes(0, 0, 200));
    // The source is only the red quadrant, so the whole area has one colour. At half alpha red
    // comes to 128, and the blue of 200 beneath it to 100.
    device->DrawTexture(opaque, Rect(0, 0, 4, 4), Rect(0, 0, 32, 32), Color(1, 1, 1, 0.5f));
    // The tint halves red to 128. Blue must be 0, because alpha stays full and nothing shows
    // through.
    device->DrawTexture(opaque, Rect(0, 0, 4, 4), Rect(32, 0, 32, 32), Color(0.5f, 1, 1, 1));
    // A skewed quad goes through triangles rather than a blit; the tint must still apply.
    device->DrawQuad(opaque, {{{0, 34}, {30, 36}, {30, 47}, {0, 47}}}, Rect(0, 0, 4, 4), Color(1, 1, 1, 0.5f));
    const Image f = device->ReadPixels();
    const Rgba8 half = f.Pixel(10, 10), dim = f.Pixel(40, 10), skew = f.Pixel(10, 42);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(half.b, 100, 2);
    EXPECT_NEAR(dim.r, 128, 2);
    EXPECT_EQ(dim.b, 0) << "an opaque texture at full alpha replaces what is under it";
    EXPECT_NEAR(skew.r, 128, 2);
    EXPECT_NEAR(skew.b, 100, 2);
}

TEST_F(RenderTest, RenderTextureDrawnIntoAndShown) {
    // Comes before the textures are made, since they belong to the device that made them.
    MakeDevice(96, 64);
    Texture target = device->CreateTexture(40, 30, Texture::Kind::Target);
    ASSERT_TRUE(target.IsTarget());
    const Texture tex = MakeTexture(test::Quadrants(8, 8));
    device->BeginFrame(Color::FromBytes(40, 40, 40));
    {
        // Sends drawing to the texture until the block ends, then back to the screen, as the two
        // checks after it confirm.
        RenderDevice::TargetScope into(*device, target);
        EXPECT_EQ(device->TargetWidth(), 40);
        // Cleared to transparent, so the two-pixel border round the half-transparent white must
        // let the grey screen show through. The picture in the middle is opaque, which puts three
        // levels of alpha into one golden.
        device->Clear(Color::Clear());
        device->FillRect({2, 2, 36, 26}, Color::FromBytes(255, 255, 255, 128));
        device->DrawTexture(tex, Rect(10, 5, 20, 20));
    }
    EXPECT_TRUE(device->DrawingToScreen());
    EXPECT_EQ(device->TargetWidth(), 96);
    device->DrawTexture(target, Rect(4, 4, 40, 30));
    device->DrawQuad(target, {{{92, 4}, {52, 4}, {52, 34}, {92, 34}}}, Rect(0, 0, 40, 30));  // mirrored
    device->DrawTexture(target, Rect(20, 34, 40, 30), Color(1, 0.6f, 0.6f, 0.5f));
    device->Present();
    EXPECT_TRUE(test::MatchesGolden(device->ReadPixels(), "render", "render-texture"));
}

} // namespace
} // namespace pb
