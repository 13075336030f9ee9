// Turned quads on the software renderer: drawn as blits of turned copies
// where that is close to the exact triangles, and exactly where it is not.
#include "platform/render/detail/TurnedCopyCache.h"
#include "support/AllocationCounter.h"
#include "render/RenderFixture.h"

#include <cmath>
#include <numbers>

namespace pb {
namespace {

using test::RenderTest;

// The corners of a w x h quad turned by `degrees` (clockwise on screen) about `centre`.
std::array<Vec2, 4> Turned(Vec2 centre, float w, float h, float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180, c = std::cos(a), s = std::sin(a);
    auto at = [&](float x, float y) { return Vec2{centre.x + c * x - s * y, centre.y + s * x + c * y}; };
    return {at(-w / 2, -h / 2), at(w / 2, -h / 2), at(w / 2, h / 2), at(-w / 2, h / 2)};
}

int Differs(const Image& a, const Image& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const Rgba8 p = a.Pixel(x, y), q = b.Pixel(x, y);
            n += std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance;
        }
    return n;
}

TEST(TurnedCopy, AQuarterTurnMovesEveryTexelExactlyAndEdgesFadeWithoutDarkening) {
    const Image q = test::Quadrants(8, 6);
    const Image t = TurnedCopyCache::Turn(q, 0, 0, 8, 6, TurnedCopyCache::STEPS / 4);
    ASSERT_EQ(t.Width(), 6 + 2);
    ASSERT_EQ(t.Height(), 8 + 2);
    // Clockwise: the top-left (red) quadrant goes to the top right, the
    // bottom-left (blue) to the top left; a texel of clear margin around.
    EXPECT_EQ(t.Pixel(6, 1), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(t.Pixel(1, 1), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(t.Pixel(6, 8), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(t.Pixel(0, 0).a, 0);

    // An eighth of a turn: the edge texels are partly covered, and keep their colour.
    Image solid = Image::Create(12, 12);
    solid.Fill({200, 40, 20, 255});
    const Image e = TurnedCopyCache::Turn(solid, 0, 0, 12, 12, TurnedCopyCache::STEPS / 8);
    int partial = 0;
    for (int y = 0; y < e.Height(); ++y)
        for (int x = 0; x < e.Width(); ++x) {
            const Rgba8 p = e.Pixel(x, y);
            if (p.a == 0) continue;
            partial += p.a < 255;
            EXPECT_NEAR(p.r, 200, 1) << x << "," << y;
            EXPECT_NEAR(p.g, 40, 1) << x << "," << y;
        }
    EXPECT_GT(partial, 8);
}

// Copies are made while a frame is drawn: after its first, a frame makes only
// as many texels of them as its budget allows (large pictures wait for the
// next frames, drawn exactly meanwhile), however few copies that is. A
// rectangle reaching outside its picture turns as if the outside were clear.
TEST_F(RenderTest, TurnedCopiesMadeInAFrameStayWithinItsTexelBudget) {
    const Texture large = MakeTexture(test::Quadrants(300, 300, 200));
    const Texture small = MakeTexture(test::Quadrants(16, 16, 200));
    TurnedCopyCache cache;
    constexpr int STEP = TurnedCopyCache::STEPS / 8; // an eighth of a turn: 427 x 427 texels
    int W = 0, H = 0;
    TurnedCopyCache::TurnedSize(300, 300, STEP, 1, W, H);
    ASSERT_GT(int64_t{W} * H, TurnedCopyCache::MAX_TEXELS_PER_FRAME / 2);
    cache.NewFrame();
    EXPECT_NE(cache.Get(*device, large, 0, 0, 300, 300, STEP), nullptr) << "the frame's first, whatever its size";
    EXPECT_EQ(cache.Get(*device, large, 0, 0, 300, 300, STEP + 20), nullptr) << "over the budget";
    EXPECT_NE(cache.Get(*device, small, 0, 0, 16, 16, STEP), nullptr) << "within it";
    cache.NewFrame();
    EXPECT_NE(cache.Get(*device, large, 0, 0, 300, 300, STEP + 20), nullptr);
    EXPECT_NE(cache.Get(*device, large, 0, 0, 300, 300, STEP), nullptr) << "kept from the frame before";

    const Image q = test::Quadrants(8, 6);
    const Image shifted = TurnedCopyCache::Turn(q, -2, 0, 8, 6, 0);
    const Image whole = TurnedCopyCache::Turn(q, 0, 0, 8, 6, 0);
    for (int y = 0; y < shifted.Height(); ++y)
        for (int x = 0; x < shifted.Width(); ++x)
            EXPECT_EQ(shifted.Pixel(x, y), x < 3 || x > 8 ? Rgba8{} : whole.Pixel(x - 2, y)) << x << "," << y;
}

TEST_F(RenderTest, TurnedQuadsLookLikeTheirTrianglesAndOtherShapesAreDrawnExactly) {
    MakeDevice(160, 120);
    Image picture = Image::Create(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.SetPixel(x, y, {uint8_t(x * 6), uint8_t(y * 8), uint8_t(255 - x * 6), uint8_t(x < 20 ? 255 : 160)});
    const Texture tex = MakeTexture(picture);
    auto shot = [&](bool turned, const std::array<Vec2, 4>& q, Color tint) {
        device->BeginFrame(Color::FromBytes(30, 60, 30));
        if (turned)
            device->DrawTurnedQuad(tex, q, Rect(0, 0, 40, 30), tint);
        else
            device->DrawQuad(tex, q, Rect(0, 0, 40, 30), tint);
        return device->ReadPixels();
    };
    struct Case {
        const char* name;
        std::array<Vec2, 4> quad;
        int allowed; // pixels further apart than a few levels; -1: drawn exactly the same
    };
    // Turned rectangles come from copies: their outline may move by a pixel
    // (a copy is never blitted at its own size, and the triangles round the
    // turned corners' float error their own way) and their tint is a level
    // short of white; within, the picture is the same.
    const Case cases[] = {
        {"upright", Turned({80, 60}, 80, 60, 0), 2 * (80 + 60)},
        {"a quarter turn", Turned({80, 60}, 80, 60, 90), 2 * (80 + 60)},
        // Rounded to the nearest 1/64 turn: the outline moves by a pixel or so.
        {"thirty degrees", Turned({80, 60}, 80, 60, 30), 700},
        {"a twentieth of a turn, small", Turned({50, 40}, 20, 15, 18), 120},
        // Skewed, stretched and mirrored quads are not turned rectangles, and a
        // quad across the target's edge could not be blitted whole.
        {"skewed", {{{40, 30}, {120, 35}, {125, 95}, {38, 90}}}, -1},
        {"stretched", Turned({80, 60}, 100, 40, 30), -1},
        {"mirrored", {{{120, 30}, {40, 30}, {40, 90}, {120, 90}}}, -1},
        {"across the edge", Turned({150, 60}, 40, 30, 30), -1},
    };
    for (const Case& c : cases) {
        const Image exact = shot(false, c.quad, Color(1, 1, 1, 0.8f));
        const Image fast = shot(true, c.quad, Color(1, 1, 1, 0.8f));
        if (c.allowed < 0)
            EXPECT_EQ(Differs(exact, fast, 0), 0) << c.name << ": not drawn the same way";
        else
            EXPECT_LE(Differs(exact, fast, 24), c.allowed) << c.name;
    }
}

// A four-pointed star on a clear square, as a sparkle is: a turned copy of it
// is mostly empty, and only its inked part is blitted. Drawn so, every turn
// and size looks as the whole copy blitted does (the outline may move by a
// pixel, as any blit of a copy may), and nothing of the star is lost or moved.
TEST_F(RenderTest, ATurnedCopyBlittedWhereItIsInkedLooksAsTheWholeCopyDoes) {
    MakeDevice(200, 200);
    constexpr int S = 44;
    Image star = Image::Create(S, S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const float dx = std::abs(x + 0.5f - S / 2.0f), dy = std::abs(y + 0.5f - S / 2.0f);
            // Thin arms along both axes, reaching two texels short of the edge.
            const bool ink = (dx < 20 && dy < 4 - dx / 6) || (dy < 20 && dx < 4 - dy / 6) || dx * dx + dy * dy < 16;
            star.SetPixel(x, y, ink ? Rgba8{uint8_t(240 - x), 180, uint8_t(40 + y), 255} : Rgba8{0, 0, 0, 0});
        }
    const Texture tex = MakeTexture(star);
    Image ground = Image::Create(200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) ground.SetPixel(x, y, {uint8_t(x), uint8_t(y), 90, 255});
    const Texture back = MakeTexture(ground);
    auto shot = [&](bool trim, float degrees, float size) {
        device->SetTrimTurnedCopies(trim);
        // Made before the shot: a frame makes only a few copies.
        for (int i = 0; i < 3; ++i) {
            device->BeginFrame(Color::Black());
            device->DrawTexture(back, Rect(0, 0, 200, 200));
            device->DrawTurnedQuad(tex, Turned({100.3f, 99.6f}, size, size, degrees), Rect(0, 0, S, S),
                                   Color(1, 0.9f, 0.8f, 0.9f));
        }
        Image img = device->ReadPixels();
        device->SetTrimTurnedCopies(true);
        return img;
    };
    const Image bare = [&] {
        device->BeginFrame(Color::Black());
        device->DrawTexture(back, Rect(0, 0, 200, 200));
        return device->ReadPixels();
    }();
    for (float size : {30.0f, 44.0f, 70.0f, 150.0f})  // copies at one, two and four times
        for (float degrees : {0.0f, 11.25f, 30.0f, 45.0f, 77.0f, 135.0f, 200.0f, 315.0f}) {
            const Image whole = shot(false, degrees, size), trimmed = shot(true, degrees, size);
            const int inked = Differs(bare, whole, 24);
            ASSERT_GT(inked, 0) << size << " at " << degrees;
            // The outline of a star this size: about eight arm edges of its length.
            const int outline = static_cast<int>(8 * size);
            EXPECT_LE(Differs(whole, trimmed, 24), outline) << size << " at " << degrees << "; star " << inked;
            EXPECT_NEAR(Differs(bare, trimmed, 24), inked, outline / 4 + 4) << size << " at " << degrees;
        }
}

// Copies past the budget give way least recently drawn first, except those
// drawn from in the current frame: the frame's second pass must find them.
TEST_F(RenderTest, TurnedCopiesStayWithinTheirBudgetAndKeepWhatTheFrameDrewFrom) {
    constexpr int S = 32;
    constexpr int64_t COPY = int64_t{S + 2} * (S + 2) * 4; // an upright copy and its margin
    TurnedCopyCache cache(2 * COPY);
    const Texture a = MakeTexture(test::Quadrants(S, S)), b = MakeTexture(test::Quadrants(S, S, 200)),
                  c = MakeTexture(test::Quadrants(S, S, 120));
    auto get = [&](const Texture& t) { return cache.Get(*device, t, 0, 0, S, S, 0); };

    cache.NewFrame();
    const Texture* copyA = get(a);
    const Texture* copyB = get(b);
    ASSERT_TRUE(copyA && copyB);
    EXPECT_EQ(cache.Bytes(), 2 * COPY); // the turned neighbours did not fit
    EXPECT_EQ(get(c), nullptr);         // drawn exactly: both copies are in use
    EXPECT_EQ(get(a), copyA);
    EXPECT_EQ(get(b), copyB);

    cache.NewFrame();
    (void)get(b);
    const Texture* copyC = get(c); // in a's place, a being the least recently drawn
    ASSERT_NE(copyC, nullptr);
    EXPECT_EQ(cache.Bytes(), 2 * COPY);
    EXPECT_EQ(get(b), copyB);
    cache.NewFrame();
    EXPECT_EQ(get(c), copyC);
    const Texture* again = get(a);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(device->ReadTexture(*again).Pixel(S / 4 + 1, S / 4 + 1), test::Quadrants(S, S).Pixel(S / 4, S / 4));
    EXPECT_LE(cache.Bytes(), 2 * COPY);
}

TEST_F(RenderTest, ManyTurnedQuadsAllocateNothingOnceTheirCopiesAreMade) {
    const Texture tex = MakeTexture(test::Quadrants(16, 16, 200));
    auto frame = [&] {
        device->BeginFrame(Color::Black());
        for (int i = 0; i < 40; ++i)
            device->DrawTurnedQuad(tex, Turned({float(8 + i), 24}, 12, 12, float(i * 9)), Rect(0, 0, 16, 16),
                                   Color(1, 1, 1, 0.5f + 0.01f * float(i)));
    };
    // A burst of new turns is made a few a frame; the rest are drawn exactly meanwhile.
    for (int i = 0; i < 8; ++i) frame();
    test::AllocationCounter count;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(count.Count(), 0u);
}

} // namespace
} // namespace pb
