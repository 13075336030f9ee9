#include "ui/TestPage.h"
#include "ui/UiFixture.h"

#include "platform/fx/ParticleSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransformUtility.h"
#include "support/AllocationCounter.h"
#include "render/GoldenImage.h"
#include "render/RenderFixture.h"

#include <string>

namespace pb {
namespace {

using test::UiTest;

::testing::AssertionResult Near(Rgba8 a, Rgba8 b, int tol = 6) {
    if (std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol)
        return ::testing::AssertionSuccess() << "pixel " << int(a.r) << "," << int(a.g) << "," << int(a.b);
    return ::testing::AssertionFailure() << "pixel " << int(a.r) << "," << int(a.g) << "," << int(a.b) << " is not "
                                         << int(b.r) << "," << int(b.g) << "," << int(b.b);
}

TEST_F(UiTest, FourRectanglesPlacedByAnchorsAndPivotsGolden) {
    Start(160, 90);  // 10 pixels a layout unit
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* c = canvas->GetGameObject();
    const Color red = Color::FromBytes(220, 40, 40), green = Color::FromBytes(40, 180, 60),
                blue = Color::FromBytes(40, 80, 220), yellow = Color::FromBytes(240, 200, 40);
    Box("TopLeft", c, {0, 1}, {0, 1}, {0.3f, -0.3f}, {3, 2}, red);
    Box("TopRight", c, {1, 1}, {0.5f, 0.5f}, {-2, -1.5f}, {2, 2}, green);
    Box("BottomRight", c, {1, 0}, {1, 0}, {-0.3f, 0.3f}, {4, 1}, blue);
    UIImage* mid = Box("Middle", c, {0.5f, 0.5f}, {0, 0}, {-1, -1}, {3, 2}, yellow);
    mid->GetTransform().SetLocalEulerAngles({0, 0, 30});  // turned about its bottom-left pivot
    const Image f = Screenshot();
    // Each where its anchors and pivot put it (bottom-left origin, pixels).
    EXPECT_TRUE(Near(At(f, 4, 86), {220, 40, 40, 255}));
    EXPECT_TRUE(Near(At(f, 32, 68), {220, 40, 40, 255}));
    EXPECT_FALSE(Near(At(f, 34, 66), {220, 40, 40, 255}));
    EXPECT_TRUE(Near(At(f, 140, 75), {40, 180, 60, 255})) << "centred 2 units left and 1.5 down of the corner";
    EXPECT_TRUE(Near(At(f, 131, 66), {40, 180, 60, 255}));
    EXPECT_FALSE(Near(At(f, 151, 75), {40, 180, 60, 255}));
    EXPECT_TRUE(Near(At(f, 118, 4), {40, 80, 220, 255}));
    EXPECT_TRUE(Near(At(f, 156, 12), {40, 80, 220, 255}));
    EXPECT_FALSE(Near(At(f, 115, 4), {40, 80, 220, 255}));
    EXPECT_TRUE(Near(At(f, 72, 37), {240, 200, 40, 255})) << "the pivot corner";
    EXPECT_FALSE(Near(At(f, 99, 37), {240, 200, 40, 255})) << "the far bottom corner turned up";
    EXPECT_TRUE(test::MatchesGolden(f, "ui", "four-rectangles", 8, 40));
}

TEST_F(UiTest, MarkedWordsAndOnlyThoseAreColoured) {
    Start(480, 270);  // 30 pixels a layout unit
    Canvas* canvas = MakeCanvas("Canvas");
    Box("Paper", canvas->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {16, 9}, Color::White())
        ->SetRaycastTarget(false);
    RectTransform* rt = Node("Text", canvas->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {14, 3});
    Text* text = rt->GetGameObject()->AddComponent<Text>();
    const std::string markup = "one <color=#345adc>two three</color> four five";
    text->SetText(markup);
    text->SetFontSize(1.0f);
    text->SetColor(Color::Black());
    const Image f = Screenshot();
    const auto glyphs = text->Block().Glyphs();
    ASSERT_GT(glyphs.size(), 15u);
    EXPECT_EQ(text->Block().Style().size, 30) << "one layout unit is 30 pixels here";
    const std::string& plain = text->Block().PlainText();
    const size_t markedBegin = plain.find("two"), markedEnd = plain.find(" four");
    int markedBlue = 0, plainBlue = 0, plainInk = 0;
    for (const auto& g : glyphs) {
        const bool marked = g.textOffset >= markedBegin && g.textOffset < markedEnd;
        for (int y = static_cast<int>(g.rect.y); y < static_cast<int>(g.rect.y + g.rect.height); ++y)
            for (int x = static_cast<int>(g.rect.x); x < static_cast<int>(g.rect.x + g.rect.width); ++x) {
                const Rgba8 p = f.Pixel(x, y);
                const bool blue = p.b > 150 && p.b > p.r + 80;
                const bool ink = p.r < 90 && p.g < 90 && p.b < 90;
                if (marked) markedBlue += blue;
                else {
                    plainBlue += blue;
                    plainInk += ink;
                }
            }
    }
    EXPECT_GT(markedBlue, 200);
    EXPECT_EQ(plainBlue, 0);
    EXPECT_GT(plainInk, 200);
    // Fully marked, with a shadow: ink in the spoken colour, a dark copy below right.
    DropShadow* s = rt->GetGameObject()->AddComponent<DropShadow>();
    s->SetEffectColor({0, 0, 0, 1});
    s->SetEffectDistance({0.2f, -0.2f});
    text->SetText("<color=#345adc>l</color>");
    const Image g = Screenshot();
    const auto one = text->Block().Glyphs();
    ASSERT_EQ(one.size(), 1u);
    const Rect r = one[0].rect;
    EXPECT_TRUE(Near(g.Pixel(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2)),
                     {0x34, 0x5a, 0xdc, 255}, 40));
    EXPECT_TRUE(Near(g.Pixel(static_cast<int>(r.x + r.width / 2 + 6), static_cast<int>(r.y + r.height - 2 + 6)),
                     {0, 0, 0, 255}, 40))
        << "the shadow 6 pixels right and down";
}

// A picture drawn over the flat image before it as one drawing (the
// finish's glow over its fade to white) gives the pixels of the two drawn
// apart, over a page whose every pixel differs, with a picture whose every
// texel differs from its neighbours (a pixel's texel taken one off would
// show) grown six times and crossing every edge of the screen; the screen
// stays opaque. With the picture off, the flat image still draws itself.
TEST_F(UiTest, APictureDrawnOverAFadeLooksAsTheTwoDrawnApart) {
    Start(480, 270); // 30 pixels a layout unit
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* c = canvas->GetGameObject();
    UIImage* page = Box("Page", c, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {16, 9}, Color::White());
    page->SetSprite(
        Sprite::Create(Texture2D::FromImage(test::Gradient(480, 270), "page"), Rect(0, 0, 480, 270), {0.5f, 0.5f}));
    UIImage* fade = Box("Fade", c, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {16, 9}, {0.9f, 0.95f, 1.0f, 0.6f});
    Image glowTexels = Image::Create(96, 55);
    for (int y = 0; y < 55; ++y)
        for (int x = 0; x < 96; ++x)
            glowTexels.SetPixel(x, y,
                                {static_cast<uint8_t>(x * 97 % 256), static_cast<uint8_t>(y * 151 % 256),
                                 static_cast<uint8_t>((x + y) * 61 % 256),
                                 static_cast<uint8_t>((x * 7 + y * 13) % 256)});
    // 576 x 330 pixels about the screen's centre: its texel edges meet the
    // screen's edges, where the renderer's own scaled blit drops part-texels.
    UIImage* glow = Box("Glow", c, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {19.2f, 11}, {1, 0.8f, 0.9f, 0.7f});
    glow->SetSprite(
        Sprite::Create(Texture2D::FromImage(std::move(glowTexels), "glow"), Rect(0, 0, 96, 55), {0.5f, 0.5f}));
    const Image apart = Screenshot();
    glow->SetDrawnOver(fade);
    const Image merged = Screenshot();
    ASSERT_EQ(merged.Width(), 480);
    int off = 0, translucent = 0, worst = 0; // SDL truncates at each of its two blends
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 480; ++x) {
            const Rgba8 a = apart.Pixel(x, y), b = merged.Pixel(x, y);
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            worst = std::max(worst, d);
            off += d > 3;
            translucent += b.a != 255;
        }
    EXPECT_EQ(off, 0) << "pixels more than 3 levels from the two drawn apart; the worst " << worst;
    EXPECT_EQ(translucent, 0);
    EXPECT_TRUE(Near(At(merged, 100, 100), At(apart, 100, 100), 2));

    glow->SetEnabled(false);
    const Image fadeOnly = Screenshot();
    glow->SetDrawnOver(nullptr);
    const Image fadeApart = Screenshot();
    int differ = 0;
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 480; ++x) differ += !(fadeOnly.Pixel(x, y) == fadeApart.Pixel(x, y));
    EXPECT_EQ(differ, 0) << "the fade, with the picture over it switched off";
    EXPECT_FALSE(Near(At(fadeOnly, 100, 100), At(apart, 100, 100), 8)) << "the picture is gone";
}

TEST_F(UiTest, ImagesTintKeepAspectAndCastShadows) {
    Start(160, 90);
    Canvas* canvas = MakeCanvas("Canvas");
    Box("Back", canvas->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {16, 9}, Color::White());
    auto tex = Texture2D::FromImage(test::Quadrants(40, 20), "quads");
    // Two to one, shown in a 4 x 4 square: fitted 4 x 2, centred by the pivot.
    UIImage* img = Box("Picture", canvas->GetGameObject(), {0.25f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {4, 4}, Color::White());
    img->SetSprite(Sprite::Create(tex, Rect(0, 0, 40, 20), {0.5f, 0.5f}));
    img->SetPreserveAspect(true);
    // The same, stretched and half dark, with a shadow.
    UIImage* tinted = Box("Tinted", canvas->GetGameObject(), {0.75f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {4, 4},
                          {0.5f, 0.5f, 0.5f, 1});
    tinted->SetSprite(img->GetSprite());
    DropShadow* s = tinted->GetGameObject()->AddComponent<DropShadow>();
    s->SetEffectDistance({0.5f, -0.5f});
    s->SetEffectColor({0, 0, 0, 1});
    const Image f = Screenshot();
    EXPECT_TRUE(Near(At(f, 25, 52), {255, 0, 0, 255})) << "top-left quadrant";
    EXPECT_TRUE(Near(At(f, 55, 38), {255, 255, 0, 255})) << "bottom-right quadrant";
    EXPECT_TRUE(Near(At(f, 40, 58), {255, 255, 255, 255})) << "above the fitted picture";
    EXPECT_TRUE(Near(At(f, 105, 62), {128, 0, 0, 255}, 8)) << "stretched over the square, tinted";
    EXPECT_TRUE(Near(At(f, 138, 22), {0, 0, 0, 255})) << "the shadow's corner beyond the picture";
    EXPECT_TRUE(Near(At(f, 102, 22), {255, 255, 255, 255}));
}

// The book's page: drawn by the page camera into a texture that is shown
// letterboxed; the layout lands where it should on screen at both aspects, and
// so do touches on it.
TEST_F(UiTest, TestPageScreenshotsAtBothAspects) {
    struct Case {
        int w, h;
        const char* file;
    };
    for (const Case& c : {Case{960, 540, "test-page-16x9.png"}, Case{800, 600, "test-page-4x3.png"}}) {
        Start(c.w, c.h);
        test::TestPage page;
        page.Build(1280, 720);
        int clicks[4] = {};
        for (int i = 0; i < 4; ++i)
            page.buttons[i]->OnClick().AddListener(page.buttons[i], [&clicks, i](const void*) { ++clicks[i]; });
        const Image f = Screenshot();
        const std::string out = test::WriteActual(f, "ui", c.file);
        const Rect shown = CameraDisplay::ScreenRect(*page.camera);
        EXPECT_NEAR(shown.width / shown.height, 16.0f / 9.0f, 1e-3f);
        EXPECT_NEAR(shown.width, std::min<float>(c.w, c.h * 16.0f / 9), 0.5f);
        auto screen = [&](float ux, float uy) { return Vec2{shown.x + ux / 16 * shown.width, shown.y + uy / 9 * shown.height}; };
        for (int i = 0; i < 4; ++i) {
            const Vec2 k = test::TestPage::CORNERS[i];
            // Near the button's outer corner, inside it by a tenth of a unit.
            const float m = test::TestPage::MARGIN + 0.1f;
            const Vec2 p = screen(k.x > 0 ? 16 - m : m, k.y > 0 ? 9 - m : m);
            const Color bc = test::TestPage::BUTTON_COLORS[i];
            EXPECT_TRUE(Near(At(f, p.x, p.y), {Color::ToByte(bc.r), Color::ToByte(bc.g), Color::ToByte(bc.b), 255}, 12))
                << c.file << " button " << i << " (" << out << ")";
            // Just outside it, in the margin: the picture.
            const Vec2 q = screen(k.x > 0 ? 16 - 0.15f : 0.15f, k.y > 0 ? 9 - 0.15f : 0.15f);
            EXPECT_FALSE(Near(At(f, q.x, q.y), {Color::ToByte(bc.r), Color::ToByte(bc.g), Color::ToByte(bc.b), 255}, 30))
                << c.file << " margin of button " << i;
            Tap(p);
            EXPECT_EQ(clicks[i], 1) << c.file << " button " << i;
        }
        // Outside the page (the 4:3 bands) the book takes no touch.
        RaycastResult hit;
        EXPECT_EQ(EventSystem::Raycast({c.w * 0.5f, 1}, hit), c.h * 16 == c.w * 9);
        // The text box: three lines, centred at the top.
        EXPECT_EQ(page.text->Block().LineCount(), 3);
        const Vec2 top = screen(8, 9 - 0.3f - 1.05f);
        int ink = 0;
        for (int dx = -150; dx <= 150; ++dx) {
            const Rgba8 px = At(f, top.x + dx * shown.width / 960, top.y);
            ink += px.r < 120 && px.g < 120;
        }
        EXPECT_GT(ink, 5) << "text on the middle line";
    }
}

// Sparkles over a picture: a particle system inside a camera's canvas is drawn
// in its place among the canvas's graphics, over the one before it and under
// the one after it, and only once although its camera draws no renderers.
TEST_F(UiTest, ARendererInACanvasIsDrawnInHierarchyOrder) {
    Start(160, 90);
    GameObject* camGo = GameObject::Create("Camera");
    camGo->GetTransform().SetLocalPosition({1000, 0, -10});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(4.5f);
    cam->SetCullingMask(0);
    Canvas* canvas = MakeCanvas("Canvas", cam);
    Box("Back", canvas->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {16, 9}, Color{1, 0, 0, 1});
    RectTransform* at = Node("Sparkle", canvas->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1, 1});
    Image white = Image::Create(8, 8);
    white.Fill({255, 255, 255, 255});
    World::Get().BeginInstantiate();
    ParticleSystem* ps = at->GetGameObject()->AddComponent<ParticleSystem>();
    ps->m_fEmissionRate = 0;
    ps->m_StartLifetime = 100;
    ps->m_StartSpeed = 0;
    ps->m_StartSize = 4; // units: 40 pixels across the middle
    ps->m_StartColor = Color{0, 0, 1, 0.5f};
    ps->m_aBursts = {{0, 1, 1, 0.01f}};
    ps->SetSprite(Sprite::Create(Texture2D::FromImage(std::move(white), "white"), Rect(0, 0, 8, 8), {0.5f, 0.5f}, 8,
                                 "white"));
    World::Get().EndInstantiate();
    Box("Front", canvas->GetGameObject(), {0.75f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {8, 9}, Color{0, 1, 0, 1});
    const Image f = Screenshot();
    EXPECT_TRUE(Near(At(f, 70, 45), {128, 0, 128, 255}, 8)) << "half blue over the red: blended once";
    EXPECT_TRUE(Near(At(f, 90, 45), {0, 255, 0, 255})) << "under the graphic after it";
    EXPECT_TRUE(Near(At(f, 20, 45), {255, 0, 0, 255})) << "beyond the particle";
}

TEST_F(UiTest, SteadyFramesAllocateNothing) {
    Start(640, 360);
    test::TestPage page;
    page.Build(640, 360);
    Frame(3);
    // The narration's colouring: the marked span grows by one word a frame.
    const std::string a = "<color=#345adc>one</color> two three four ", b = "<color=#345adc>one two</color> three four ";
    page.text->SetText(a);
    Frame(2);
    page.text->SetText(b);
    Frame(2);
    test::AllocationCounter count;
    for (int i = 0; i < 10; ++i) {
        page.text->SetText(i % 2 ? a : b);
        Frame();
    }
    EXPECT_EQ(count.Count(), 0u);
}

} // namespace
} // namespace pb
