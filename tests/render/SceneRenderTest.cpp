#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/core/SceneManager.h"
#include "platform/core/detail/Worker.h"
#include "platform/core/detail/World.h"
#include "platform/data/detail/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "support/AllocationCounter.h"
#include "support/TempFolder.h"
#include "render/GoldenImage.h"
#include "render/RenderFixture.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>

namespace pb {
namespace {

// A headless engine with a small screen and a scratch content folder.
class SceneRenderTest : public ::testing::Test {
protected:
    void Start(int width, int height, bool bThreadedWorker = false) {
        namespace fs = std::filesystem;
        // A test that starts again at another size starts from an empty folder.
        root = m_Folder.emplace("pb-render").Path();
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "art");
        EngineConfig cfg;
        cfg.headless = true;
        cfg.width = width;
        cfg.height = height;
        cfg.contentRoot = root.string();
        cfg.threadedWorker = bThreadedWorker;
        Debug::SetEcho(false);
        Engine::Get().Init(cfg);
        ASSERT_NE(RenderSystem::Device(), nullptr);
    }
    void SetUp() override { Start(160, 120); }
    void TearDown() override {
        Engine::Get().Shutdown();
        Debug::SetEcho(true);
    }
    RenderDevice& Device() { return *RenderSystem::Device(); }
    // A camera, a picture shown at load and one on an object inactive at load.
    void WriteShownAndHiddenPage() {
        std::string error;
        ASSERT_TRUE(test::Quadrants(40, 40).SavePng((root / "art/shown.png").string(), error)) << error;
        ASSERT_TRUE(test::Gradient(20, 20).SavePng((root / "art/hidden.png").string(), error)) << error;
        WriteFile("scenes/Page.json", R"({"objects": [
          {"name": "Cam", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera", "fields": {
             "m_bOrthographic": true, "m_fOrthographicSize": 6, "m_BackgroundColor": [0.1, 0.1, 0.1, 1]}}]},
          {"name": "Shown", "transform": {"position": [-3, 0, 0]}, "components": [{"type": "SpriteRenderer", "fields": {
             "m_Sprite": {"texture": "art/shown.png", "pixelsPerUnit": 10}}}]},
          {"name": "Hidden", "active": false, "transform": {"position": [3, 0, 0]}, "components": [{"type": "SpriteRenderer",
             "fields": {"m_Sprite": {"texture": "art/hidden.png", "pixelsPerUnit": 10}}}]}
        ]})");
    }
    static bool IsPending(const char* path) {
        auto a = Assets::FindCached(typeid(Texture2D), path);
        return a && a->IsPending();
    }
    Image Frame() {
        Engine::Get().RunFrame();
        Device().SetTarget(nullptr);
        return Device().ReadPixels();
    }
    // Pixel at a screen point given with the origin at the bottom-left.
    static Rgba8 At(const Image& f, float x, float y) {
        return f.Pixel(static_cast<int>(x), f.Height() - 1 - static_cast<int>(y));
    }
    Camera* OrthoCamera(float size, Color background = Color::FromBytes(20, 20, 40)) {
        GameObject* go = GameObject::Create("Camera");
        go->GetTransform().SetLocalPosition({0, 0, -10});
        Camera* c = go->AddComponent<Camera>();
        c->SetOrthographic(true);
        c->SetOrthographicSize(size);
        c->SetBackgroundColor(background);
        return c;
    }
    std::shared_ptr<Texture2D> Picture(Image img, const std::string& name) {
        return Texture2D::FromImage(std::move(img), name);
    }
    SpriteRenderer* SpriteAt(std::shared_ptr<Sprite> s, Vec3 pos) {
        GameObject* go = GameObject::Create(s->Name());
        go->GetTransform().SetLocalPosition(pos);
        SpriteRenderer* r = go->AddComponent<SpriteRenderer>();
        r->SetSprite(std::move(s));
        return r;
    }
    void WriteFile(const std::string& rel, const std::string& text) {
        std::ofstream(root / rel, std::ios::binary) << text;
    }
    std::filesystem::path root;
    std::optional<test::TempFolder> m_Folder;
};

TEST_F(SceneRenderTest, OrthographicCameraMapsScreenAndWorld) {
    Camera* c = OrthoCamera(5);
    EXPECT_EQ(c->PixelWidth(), 160);
    EXPECT_FLOAT_EQ(c->Aspect(), 160.0f / 120.0f);
    struct Case {
        Vec3 world, screen;
    };
    const float halfW = 5 * 160.0f / 120.0f;
    for (const Case& k : {Case{{0, 0, 0}, {80, 60, 10}}, Case{{halfW, 5, 0}, {160, 120, 10}},
                          Case{{-halfW, -5, 2}, {0, 0, 12}}, Case{{1, -2, 0}, {80 + 12, 60 - 24, 10}}}) {
        const Vec3 s = c->WorldToScreenPoint(k.world);
        EXPECT_NEAR(s.x, k.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, k.screen.y, 1e-3f);
        EXPECT_NEAR(s.z, k.screen.z, 1e-3f);
        const Vec3 back = c->ScreenToWorldPoint(k.screen);
        EXPECT_NEAR(back.x, k.world.x, 1e-3f);
        EXPECT_NEAR(back.y, k.world.y, 1e-3f);
        EXPECT_NEAR(back.z, k.world.z, 1e-3f);
    }
    // The pointer at depth 0 lands on the camera's own plane.
    EXPECT_NEAR(c->ScreenToWorldPoint({80, 60, 0}).z, -10, 1e-4f);
    // Moving and zooming the camera moves the picture.
    c->GetTransform().SetLocalPosition({3, 1, -10});
    c->SetOrthographicSize(2.5f);
    const Vec3 s = c->WorldToScreenPoint({3, 3.5f, 0});
    EXPECT_NEAR(s.x, 80, 1e-3f);
    EXPECT_NEAR(s.y, 120, 1e-3f);
}

TEST_F(SceneRenderTest, BookCameraAboveThePlaneFitsTheBookArea) {
    // The main camera as the start-up set-up leaves it: 10 units above the
    // book plane, looking down, the larger of the two fields of view.
    for (auto [w, h] : {std::pair{160, 90}, std::pair{160, 120}, std::pair{120, 120}}) {
        Engine::Get().Shutdown();
        Start(w, h);
        GameObject* go = GameObject::Create("Main Camera");
        go->GetTransform().SetLocalPosition({0, 10, 0});
        go->GetTransform().SetLocalEulerAngles({90, 0, 0});
        Camera* c = go->AddComponent<Camera>();
        const float aspect = float(w) / float(h);
        const float byWidth = 2 * std::atan2(0.76f, 10.0f) * 57.29578f / aspect;
        const float byHeight = 2 * std::atan2(0.42749998f, 10.0f) * 57.29578f;
        c->SetFieldOfView(std::max(byWidth, byHeight));
        const Vec3 centre = c->WorldToScreenPoint({0, 0, 0});
        EXPECT_NEAR(centre.x, w / 2.0f, 1e-3f);
        EXPECT_NEAR(centre.y, h / 2.0f, 1e-3f);
        EXPECT_NEAR(centre.z, 10, 1e-4f);
        const Vec3 right = c->WorldToScreenPoint({0.76f, 0, 0}), top = c->WorldToScreenPoint({0, 0, 0.42749998f});
        // The book reaches the edges in one direction and stays inside in the other.
        EXPECT_LE(right.x, w + 0.5f) << w << "x" << h;
        EXPECT_LE(top.y, h + 0.5f) << w << "x" << h;
        EXPECT_TRUE(std::fabs(right.x - w) < 1.0f || std::fabs(top.y - h) < 1.0f) << w << "x" << h;
        EXPECT_GT(top.y, centre.y) << "+z is up on screen";
        const Vec3 back = c->ScreenToWorldPoint({right.x, right.y, 10});
        EXPECT_NEAR(back.x, 0.76f, 1e-4f);
        EXPECT_NEAR(back.y, 0, 1e-4f);
    }
}

TEST_F(SceneRenderTest, SpritesGolden) {
    OrthoCamera(6);  // 16 x 12 units, 10 pixels a unit
    auto quads = Picture(test::Quadrants(40, 40), "quads");
    // Whole picture, centred pivot, 10 pixels a unit: 4 x 4 units.
    auto whole = Sprite::Create(quads, Rect(0, 0, 40, 40), {0.5f, 0.5f}, 10, "whole");
    SpriteAt(whole, {-5, 2, 0});
    // Mirrored and tinted half transparent by its material.
    SpriteRenderer* mirrored = SpriteAt(whole, {0, 2, 0});
    mirrored->SetFlipX(true);
    mirrored->GetMaterial().color = Color(1, 1, 1, 0.5f);
    // The upper-right quadrant only (y up: rect origin at the lower-left), pivot top-left, turned 30 degrees.
    auto corner = Sprite::Create(quads, Rect(20, 20, 20, 20), {0, 1}, 10, "corner");
    SpriteRenderer* turned = SpriteAt(corner, {3, 4, 0});
    turned->GetTransform().SetLocalEulerAngles({0, 0, -30});
    turned->SetColor(Color(1, 0.5f, 0.5f, 1));
    // A nodule cut from a gradient: its geometry replaces the rectangle.
    auto grad = Picture(test::Gradient(60, 40), "gradient");
    auto piece = Sprite::Create(grad, Rect(0, 0, 60, 40), {0, 1}, 10, "piece");
    std::vector<Vec2> v = {{5, 5}, {35, 5}, {35, 35}, {5, 35}};
    std::vector<uint16_t> tris = {0, 1, 2, 0, 2, 3};
    const uint16_t c0 = uint16_t(v.size());
    v.push_back({44, 20});
    for (int i = 0; i < 24; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * float(i) / 24;
        v.push_back(Vec2(44, 20) + Vec2(std::cos(a), std::sin(a)) * 9.0f);
    }
    for (int i = 0; i < 24; ++i) tris.insert(tris.end(), {c0, uint16_t(c0 + 1 + i), uint16_t(c0 + 1 + (i + 1) % 24)});
    piece->OverrideGeometry(v, tris);
    SpriteRenderer* pieceR = SpriteAt(piece, {-7, -1, 0});
    // Depth and sorting: the nearer sprite covers the farther, a higher order covers both.
    auto solid = Sprite::Create(quads, Rect(0, 20, 20, 20), {0.5f, 0.5f}, 10, "red");
    SpriteAt(solid, {2, -3, 1});                  // far
    SpriteAt(Sprite::Create(quads, Rect(20, 0, 20, 20), {0.5f, 0.5f}, 10, "yellow"), {3, -3.5f, 0});  // near
    SpriteRenderer* top = SpriteAt(Sprite::Create(quads, Rect(0, 0, 20, 20), {0.5f, 0.5f}, 10, "blue"), {4, -4, 5});
    top->SetSortingOrder(1);

    const Image f = Frame();
    EXPECT_TRUE(test::MatchesGolden(f, "render", "scene-sprites"));
    // Bounds cover the whole rectangle, knobs and all.
    const Bounds b = pieceR->GetBounds();
    EXPECT_NEAR(b.Min().x, -7, 1e-4f);
    EXPECT_NEAR(b.Max().x, -1, 1e-4f);
    EXPECT_NEAR(b.Max().y, -1, 1e-4f);
    EXPECT_NEAR(b.Min().y, -5, 1e-4f);
    EXPECT_EQ(mirrored->SharedMaterial()->color.a, 0.5f);
    EXPECT_EQ(top->SharedMaterial(), nullptr);
    // Sorting order beats depth: the blue sprite is drawn last though farthest.
    const Vec3 s = Camera::Enabled()[0]->WorldToScreenPoint({3.5f, -3.5f, 0});
    EXPECT_EQ(At(f, s.x, s.y), (Rgba8{0, 0, 255, 255}));
}

TEST_F(SceneRenderTest, CutPiecesAreCutAtTheSizeTheyShowAt) {
    Camera* cam = OrthoCamera(12);  // 5 pixels a unit: half size
    auto grad = Picture(test::Gradient(60, 40), "gradient");
    auto piece = Sprite::Create(grad, Rect(0, 0, 60, 40), {0, 1}, 10, "piece");
    const std::vector<Vec2> v = {{0, 0}, {60, 0}, {60, 40}, {0, 40}};
    const std::vector<uint16_t> t = {0, 1, 2, 0, 2, 3};
    piece->OverrideGeometry(v, t);
    SpriteAt(piece, {0, 0, 0});
    Image f = Frame();
    ASSERT_NE(piece->Cut(Device(), 0.5f), nullptr);
    const MeshSprite& cut = *piece->Cut(Device(), 0.5f);
    EXPECT_EQ(cut.BuiltScale(), 0.5f);
    EXPECT_EQ(cut.Cache().Width(), 30);
    EXPECT_EQ(cut.Cache().Height(), 20);
    // Pixel (x, y) of the piece on screen shows the texel under its centre, (2x + 1, 2y + 1).
    for (auto [x, y] : {std::pair{0, 0}, std::pair{7, 3}, std::pair{29, 19}, std::pair{15, 10}}) {
        const Rgba8 want = test::Gradient(60, 40).Pixel(2 * x + 1, 2 * y + 1);
        EXPECT_EQ(f.Pixel(80 + x, 60 + y), want) << x << "," << y;
    }
    // A zoom that moves by a hair for one frame keeps the cut (scaled); held
    // at a new value, the piece is cut again at it.
    cam->SetOrthographicSize(12.1f);
    Frame();
    EXPECT_EQ(piece->Cut(Device(), 0.5f)->BuiltScale(), 0.5f);
    cam->SetOrthographicSize(6);
    Frame();
    Frame();
    EXPECT_EQ(piece->Cut(Device(), 1.0f)->BuiltScale(), 1.0f);
    EXPECT_EQ(piece->Cut(Device(), 1.0f)->Cache().Width(), 60);
}

TEST_F(SceneRenderTest, CameraDrawsIntoARenderTextureShownBySprites) {
    Camera* screen = OrthoCamera(6, Color::Black());
    screen->SetDepth(1);
    // A second camera far away draws one quadrant sprite into a texture.
    GameObject* rtCamGo = GameObject::Create("RT camera");
    rtCamGo->GetTransform().SetLocalPosition({100, 0, -10});
    Camera* rtCam = rtCamGo->AddComponent<Camera>();
    rtCam->SetOrthographic(true);
    rtCam->SetOrthographicSize(2);
    rtCam->SetBackgroundColor(Color::FromBytes(0, 80, 0));
    auto rt = RenderTexture::Create(40, 40, "RT0");
    rtCam->SetTargetTexture(rt);
    EXPECT_EQ(rtCam->PixelWidth(), 40);
    auto quads = Picture(test::Quadrants(40, 40), "quads");
    SpriteAt(Sprite::Create(quads, Rect(0, 20, 20, 20), {0.5f, 0.5f}, 10, "red"), {100, 0, 0});
    // The texture shown on screen through a sprite (10 pixels a unit, 4 x 4 units).
    SpriteAt(Sprite::Create(rt, Rect(0, 0, 40, 40), {0.5f, 0.5f}, 10, "rt"), {0, 0, 0});

    Image f = Frame();
    EXPECT_TRUE(rt->GetTexture(Device())->IsOpaque()) << "cleared to an opaque colour";
    EXPECT_EQ(At(f, 80, 60), (Rgba8{255, 0, 0, 255})) << "the red sprite in the middle of the texture";
    EXPECT_EQ(At(f, 80 - 17, 60 + 17), (Rgba8{0, 80, 0, 255})) << "the texture camera's background";
    EXPECT_EQ(At(f, 10, 10), (Rgba8{0, 0, 0, 255}));

    // Disabled, the camera no longer draws; Render() draws once on request.
    rtCam->SetEnabled(false);
    rtCam->SetBackgroundColor(Color::FromBytes(0, 0, 90));
    f = Frame();
    EXPECT_EQ(At(f, 80 - 17, 60 + 17), (Rgba8{0, 80, 0, 255})) << "the texture keeps its picture";
    rtCam->Render();
    f = Frame();
    EXPECT_EQ(At(f, 80 - 17, 60 + 17), (Rgba8{0, 0, 90, 255}));
    EXPECT_EQ(At(f, 80, 60), (Rgba8{255, 0, 0, 255}));
    // Cleared to transparent, the texture shows what is behind it.
    rtCam->SetBackgroundColor(Color::Clear());
    rtCam->Render();
    EXPECT_FALSE(rt->GetTexture(Device())->IsOpaque());
    f = Frame();
    EXPECT_EQ(At(f, 80 - 17, 60 + 17), (Rgba8{0, 0, 0, 255}));
}

TEST_F(SceneRenderTest, MeshOnTheBookPlaneSeenInPerspective) {
    Engine::Get().Shutdown();
    Start(160, 90);
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->GetTransform().SetLocalPosition({0, 10, 0});
    camGo->GetTransform().SetLocalEulerAngles({90, 0, 0});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->SetFieldOfView(2 * std::atan2(0.42749998f, 10.0f) * 57.29578f);
    // The book's page: a quad in the plane y = 0 showing the quadrant picture.
    GameObject* page = GameObject::Create("Page");
    MeshRenderer* mr = page->AddComponent<MeshRenderer>();
    Mesh m;
    m.vertices = {{-0.76f, 0, -0.4275f}, {0.76f, 0, -0.4275f}, {0.76f, 0, 0.4275f}, {-0.76f, 0, 0.4275f}};
    m.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.triangles = {0, 2, 1, 0, 3, 2};
    mr->SetMesh(m);
    mr->SetSharedMaterial(Material::Create(Color::White(), Picture(test::Quadrants(32, 32), "page")));
    Image f = Frame();
    EXPECT_EQ(At(f, 10, 80), (Rgba8{255, 0, 0, 255})) << "texture's top-left at the screen's top-left";
    EXPECT_EQ(At(f, 150, 80), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(At(f, 10, 10), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(At(f, 150, 10), (Rgba8{255, 255, 0, 255}));
    const Bounds b = mr->GetBounds();
    EXPECT_NEAR(b.Size().x, 1.52f, 1e-4f);

    // Seen from behind, a culled mesh disappears.
    mr->SetCullBackFaces(true);
    f = Frame();
    EXPECT_EQ(At(f, 150, 10), (Rgba8{255, 255, 0, 255})) << "front faces wind clockwise as seen";
    std::swap(m.triangles[1], m.triangles[2]);
    std::swap(m.triangles[4], m.triangles[5]);
    mr->SetMesh(m);
    f = Frame();
    EXPECT_EQ(At(f, 150, 10), (Rgba8{0, 0, 0, 255}));
    mr->SetCullBackFaces(false);

    // The page's back, lying flat: a grid of cells with the texture mirrored.
    // Flat cells are drawn as blits; the picture must come out the same as
    // through triangles, mirrored.
    Mesh grid;
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 3; ++x) {
            grid.vertices.push_back({-0.76f + 1.52f * x / 3, 0, -0.4275f + 0.855f * y / 2});
            grid.uv.push_back({1 - x / 3.0f, y / 2.0f});
        }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const auto a = uint16_t(y * 4 + x);
            grid.triangles.insert(grid.triangles.end(), {a, uint16_t(a + 5), uint16_t(a + 1), a, uint16_t(a + 4), uint16_t(a + 5)});
        }
    mr->SetMesh(grid);
    f = Frame();
    EXPECT_EQ(At(f, 10, 80), (Rgba8{0, 255, 0, 255})) << "mirrored: the texture's top-right at the top-left";
    EXPECT_EQ(At(f, 150, 80), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(At(f, 10, 10), (Rgba8{255, 255, 0, 255}));
    EXPECT_EQ(At(f, 150, 10), (Rgba8{0, 0, 255, 255}));
    EXPECT_TRUE(test::MatchesGolden(f, "render", "page-mesh-mirrored"));
    // Lifted at one corner, it is no longer flat and goes through triangles.
    grid.vertices[11].y = 0.2f;
    mr->SetMesh(grid);
    f = Frame();
    EXPECT_EQ(At(f, 10, 10), (Rgba8{255, 255, 0, 255}));
}

TEST_F(SceneRenderTest, CurledPageHasNoCracks) {
    Engine::Get().Shutdown();
    Start(320, 180);
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->GetTransform().SetLocalPosition({0, 10, 0});
    camGo->GetTransform().SetLocalEulerAngles({90, 0, 0});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->SetFieldOfView(2 * std::atan2(0.42749998f, 10.0f) * 57.29578f);
    cam->SetBackgroundColor(Color::FromBytes(255, 0, 255));
    // A leaf curling up off the book, shaded, over nothing but the magenta
    // background: any crack between its triangles shows magenta. (The
    // renderer takes texture coordinates to whole texels at each corner, so
    // the picture has a whole number of texels per cell: 4 x 4.)
    MeshRenderer* leaf = GameObject::Create("Leaf")->AddComponent<MeshRenderer>();
    Mesh m;
    constexpr int GX = 24, GY = 12;
    for (int y = 0; y <= GY; ++y)
        for (int x = 0; x <= GX; ++x) {
            const float u = float(x) / GX, v = float(y) / GY;
            const float a = u * 1.2f * (0.7f + 0.3f * v);  // not yet on edge
            m.vertices.push_back({0.76f * std::sin(a) / 1.2f * 1.6f, 0.76f * (1 - std::cos(a)) / 1.2f, -0.4275f + 0.855f * v});
            m.uv.push_back({u, v});
            m.colors.push_back(Color(1 - 0.3f * u, 1 - 0.3f * u, 1 - 0.3f * u, 1));
        }
    for (int y = 0; y < GY; ++y)
        for (int x = 0; x < GX; ++x) {
            const auto a = uint16_t(y * (GX + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + GX + 2), d = uint16_t(a + GX + 1);
            m.triangles.insert(m.triangles.end(), {a, c, b, a, d, c});
        }
    leaf->SetMesh(m);
    leaf->SetSharedMaterial(Material::Create(Color::White(), Picture(test::Gradient(96, 48), "leaf")));
    const Image f = Frame();
    // Inside the leaf's outline (away from its edge) no background shows.
    int inside = 0, cracks = 0;
    for (int y = 0; y <= GY - 1; ++y)
        for (int x = 0; x <= GX - 1; ++x) {
            // Centres of cells and points on their shared edges.
            for (Vec2 at : {Vec2(x + 0.5f, y + 0.5f), Vec2(x + 1.0f, y + 0.5f), Vec2(x + 0.5f, y + 1.0f), Vec2(x + 1.0f, y + 1.0f)}) {
                if (at.x >= GX || at.y >= GY) continue;
                const float u = at.x / GX, v = at.y / GY, a = u * 1.2f * (0.7f + 0.3f * v);
                const Vec3 w{0.76f * std::sin(a) / 1.2f * 1.6f, 0.76f * (1 - std::cos(a)) / 1.2f, -0.4275f + 0.855f * v};
                const Vec3 sp = cam->WorldToScreenPoint(w);
                const Rgba8 p = At(f, sp.x, sp.y);
                ++inside;
                cracks += p.r == 255 && p.g == 0 && p.b == 255;
            }
        }
    EXPECT_GT(inside, 500);
    EXPECT_EQ(cracks, 0);
    EXPECT_TRUE(test::MatchesGolden(f, "render", "curled-page"));
}

TEST_F(SceneRenderTest, SteadyFramesOfTheScenePassDoNotAllocate) {
    Camera* screen = OrthoCamera(6);
    auto quads = Picture(test::Quadrants(40, 40), "quads");
    for (int i = 0; i < 8; ++i)
        SpriteAt(Sprite::Create(quads, Rect(0, 0, 40, 40), {0.5f, 0.5f}, 10), {i - 4.0f, 0, float(i % 3)});
    // Mirrored, and scaled across the screen's edge: the cases SDL's software
    // blitter would make temporary surfaces for.
    SpriteAt(Sprite::Create(quads, Rect(0, 0, 40, 40), {0.5f, 0.5f}, 10), {6, 4, 0})->SetFlipX(true);
    auto big = Picture(test::Gradient(64, 64), "big");
    SpriteRenderer* scaled = SpriteAt(Sprite::Create(big, Rect(0, 0, 64, 64), {0.5f, 0.5f}, 10), {-8, -5, 0});
    scaled->GetTransform().SetLocalScale({0.7f, 0.7f, 1});
    scaled->SetLayer(1);
    auto piece = Sprite::Create(quads, Rect(0, 0, 40, 40), {0, 1}, 10, "piece");
    const std::vector<Vec2> v = {{0, 0}, {40, 0}, {20, 40}};
    const std::vector<uint16_t> t = {0, 1, 2};
    piece->OverrideGeometry(v, t);
    SpriteAt(piece, {0, 3, 0});
    MeshRenderer* mr = GameObject::Create("mesh")->AddComponent<MeshRenderer>();  // flat colour, blended
    Mesh m;
    m.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    m.colors = {Color(1, 0, 0, 0.5f), Color(0, 1, 0, 0.5f), Color(0, 0, 1, 0.5f)};
    m.triangles = {0, 2, 1};
    mr->SetMesh(m);
    // The eight's picture also drawn at half size, between them: one texture
    // both scaled and at its own size in a frame.
    for (float z : {0.5f, 1.5f})
        SpriteAt(Sprite::Create(quads, Rect(0, 0, 40, 40), {0.5f, 0.5f}, 10), {0, -3, z})
            ->GetTransform()
            .SetLocalScale({0.5f, 0.5f, 1});
    // A camera drawing into a texture, with pictures of its own across the
    // texture's edges. (SDL's software blitter keeps one mapping per source
    // texture, for one destination: a texture drawn into two targets within a
    // frame is re-mapped each time, which allocates.)
    auto own = Picture(test::Quadrants(40, 40), "own");
    for (float x : {-1.5f, 0.0f, 1.5f}) SpriteAt(Sprite::Create(own, Rect(0, 0, 40, 40), {0.5f, 0.5f}, 10), {x, 0, 0})->SetLayer(2);
    GameObject* rtGo = GameObject::Create("rt cam");
    Camera* rtCam = rtGo->AddComponent<Camera>();
    rtCam->SetOrthographic(true);
    rtCam->SetOrthographicSize(1.6f);
    rtCam->SetCullingMask(1 << 2);
    rtCam->SetTargetTexture(RenderTexture::Create(32, 32, "rt"));
    screen->SetCullingMask(~(1 << 2));
    auto frame = [&] {
        RenderDevice& d = Device();
        d.BeginFrame();
        rtCam->RenderWith(d);
        screen->RenderWith(d);
        d.Present();
    };
    // Pictures shown scaled get their copies once their size has held a few frames.
    for (int i = 0; i < 3 + static_cast<int>(ScaledCopyCache::HOLD_FRAMES); ++i) frame();
    test::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(counter.Count(), 0u);
    // The scaled sprite really crosses the edge, the mirrored one shows.
    const Image f = Frame();
    EXPECT_NE(At(f, 1, 1), (Rgba8{20, 20, 40, 255}));
    EXPECT_EQ(At(f, 145, 105), (Rgba8{255, 0, 0, 255})) << "mirrored: red at the top right";
}

TEST_F(SceneRenderTest, SceneDataDescribesCamerasSpritesAndTextures) {
    std::string error;
    ASSERT_TRUE(test::Quadrants(40, 40).SavePng((root / "art/quads.png").string(), error)) << error;
    WriteFile("scenes/Shots.json", R"({"objects": [
      {"name": "Cam", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera", "fields": {
         "m_bOrthographic": true, "m_fOrthographicSize": 6, "m_eClearFlags": "SOLID_COLOR",
         "m_BackgroundColor": [0.1, 0.1, 0.1, 1], "m_TargetTexture": {"name": "Shot", "width": 64, "height": 48}}}]},
      {"name": "A", "components": [{"type": "SpriteRenderer", "fields": {
         "m_Sprite": {"texture": "art/quads.png", "rect": [0, 20, 20, 20], "pivot": [0, 1], "pixelsPerUnit": 10},
         "m_Material": {"color": [1, 1, 1, 0.5]}, "m_iSortingOrder": 2}}]},
      {"name": "B", "components": [{"type": "SpriteRenderer", "fields": {
         "m_Sprite": {"texture": "art/quads.png", "rect": [0, 20, 20, 20], "pivot": [0, 1], "pixelsPerUnit": 10}}}]},
      {"name": "C", "components": [{"type": "SpriteRenderer", "fields": {"m_Sprite": {"texture": {"renderTexture": "Shot"}}}}]}
    ]})");
    Scene* s = SceneManager::LoadScene("Shots", LoadSceneMode::Single);
    ASSERT_NE(s, nullptr);
    std::vector<GameObject*> roots;
    s->GetRootGameObjects(roots);
    ASSERT_EQ(roots.size(), 4u);
    Camera* cam = roots[0]->GetComponent<Camera>();
    ASSERT_TRUE(cam && cam->IsOrthographic());
    EXPECT_EQ(cam->OrthographicSize(), 6);
    ASSERT_TRUE(cam->TargetTexture());
    EXPECT_EQ(cam->TargetTexture()->Width(), 64);
    auto* a = roots[1]->GetComponent<SpriteRenderer>();
    auto* b = roots[2]->GetComponent<SpriteRenderer>();
    auto* c = roots[3]->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(a && b && c && a->GetSprite() && c->GetSprite());
    EXPECT_EQ(a->GetSprite(), b->GetSprite()) << "one description, one sprite";
    EXPECT_EQ(a->GetSprite()->GetRect(), Rect(0, 20, 20, 20));
    EXPECT_EQ(a->GetSprite()->Pivot(), Vec2(0, 1));
    EXPECT_EQ(a->GetSprite()->Name(), "quads");
    EXPECT_EQ(a->SortingOrder(), 2);
    EXPECT_EQ(a->MaterialColor().a, 0.5f);
    EXPECT_EQ(c->GetSprite()->GetTexture(), cam->TargetTexture()) << "the render texture by name";
    EXPECT_EQ(c->GetSprite()->GetRect(), Rect(0, 0, 64, 48));
}

TEST_F(SceneRenderTest, BadSceneDataIsReportedWithFileAndPlace) {
    std::string error;
    ASSERT_TRUE(test::Quadrants(8, 8).SavePng((root / "art/q.png").string(), error)) << error;
    struct Case {
        const char* fields;
        const char* expect;
    };
    const Case cases[] = {
        {R"("m_Sprite": "art/none.png")", "scenes/Bad.json: /objects/0/components/0/fields/m_Sprite: "},
        {R"("m_Sprite": {"texture": "art/q.png", "size": 3})",
         "fields/m_Sprite/size: unknown sprite property \"size\""},
        {R"("m_Sprite": {"rect": [0, 0, 1, 1]})", "fields/m_Sprite: a sprite needs a \"texture\""},
        {R"("m_Sprite": {"texture": "art/q.png", "rect": [0, 0, 1]})", "fields/m_Sprite/rect: "},
        {R"("m_Sprite": {"texture": "art/q.png", "pixelsPerUnit": 0})", "fields/m_Sprite/pixelsPerUnit: expected a positive number"},
        {R"("m_Material": {"colour": [1, 0, 0, 1]})", "fields/m_Material/colour: unknown material property"},
        {R"("m_Sprite": {"texture": {"renderTexture": {"width": 3}}})", "a render texture"},
    };
    for (const Case& c : cases) {
        Debug::Clear();
        WriteFile("scenes/Bad.json", std::string(R"({"objects": [{"name": "X", "components": [{"type": "SpriteRenderer", "fields": {)") +
                                         c.fields + "}}]}]}");
        Scene* s = SceneManager::LoadScene("Bad", LoadSceneMode::Single);
        ASSERT_NE(s, nullptr) << c.fields;
        std::string all;
        for (auto& l : Debug::Lines()) all += l.text + "\n";
        EXPECT_NE(all.find(c.expect), std::string::npos) << c.fields << "\nlog:\n" << all;
    }
}

TEST_F(SceneRenderTest, StillRenderersFromTheCameraCacheDrawTheSameFrame) {
    Camera* cam = OrthoCamera(6, Color::FromBytes(10, 20, 30));
    auto pic = Picture(test::Gradient(64, 64), "grad");
    std::vector<SpriteRenderer*> tiles;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            auto sp = Sprite::Create(pic, Rect(float(x * 8), float(y * 8), 10, 10), {0.5f, 0.5f}, 10, "tile");
            tiles.push_back(SpriteAt(sp, {-7.0f + 2.0f * x, -5.0f + 2.0f * y, 0}));
        }
    auto frameWith = [&](bool cache) {
        cam->SetCacheStillRenderers(cache);
        Image img;
        for (int i = 0; i < 4; ++i) img = Frame();
        return img;
    };
    const Image plain = frameWith(false);
    const Image cached = frameWith(true);
    EXPECT_EQ(cam->CachedRendererCount(), 48) << "every still sprite comes from the cache";
    EXPECT_EQ(test::CountDifferent(plain, cached, 0), 0);
    // A sprite that moves and everything drawn after it leave the cache at once.
    tiles[3]->GetTransform().SetLocalPosition({0, 0, -1});
    const Image moved = Frame();
    EXPECT_LE(cam->CachedRendererCount(), 3);
    cam->SetCacheStillRenderers(false);
    EXPECT_EQ(test::CountDifferent(Frame(), moved, 0), 0) << "the frame after a move is right straight away";
    // A GPU that lost its render targets (what the window's target-reset event
    // reports) leaves no cached picture to draw from.
    const Image warm = frameWith(true);
    ASSERT_EQ(cam->CachedRendererCount(), 48);
    RenderSystem::Device()->NotifyTargetsReset();
    EXPECT_EQ(test::CountDifferent(Frame(), warm, 0), 0);
    EXPECT_EQ(cam->CachedRendererCount(), 0) << "the reset frame draws every sprite itself";
}

} // namespace
} // namespace pb

namespace pb {
namespace {

// A picture from a file is held once, on the device (not also as decoded
// texels); its texels, when a cut or the jigsaw asks, come back exactly as
// the file has them, also for a device that never had it.
TEST_F(SceneRenderTest, APictureFromAFileGivesItsTexelsBackExactlyFromTheDeviceOrTheFile) {
    const Image original = test::Quadrants(40, 30, 180);
    std::string error;
    ASSERT_TRUE(original.SavePng((root / "art/q.png").string(), error)) << error;
    auto picture = Assets::Load<Texture2D>("art/q.png", error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->Width(), 40);
    EXPECT_EQ(picture->Height(), 30);
    auto same = [&](const Image& got) {
        ASSERT_EQ(got.Width(), 40);
        ASSERT_EQ(got.Height(), 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(got.Pixel(x, y), original.Pixel(x, y)) << x << "," << y;
    };
    ASSERT_NE(picture->GetTexture(Device()), nullptr);
    same(picture->Pixels(Device()));
    auto other = RenderDevice::CreateHeadless(16, 16, error);
    ASSERT_TRUE(other) << error;
    ASSERT_NE(picture->GetTexture(*other), nullptr);
    same(picture->Pixels(*other));
    // A picture made in code has no file to come back from: it keeps its texels.
    auto made = Texture2D::FromImage(test::Quadrants(40, 30, 180), "made");
    ASSERT_NE(made->GetTexture(Device()), nullptr);
    same(made->Pixels(Device()));
}

} // namespace
} // namespace pb

namespace pb {
namespace {

bool Same(const Image& a, const Image& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && test::CountDifferent(a, b, 0) == 0;
}

// A scene read ahead of its load (parsed, its pictures described, and those
// it shows at once decoded on the worker while nobody asks for it yet) is
// made from what was read, not from its file again: its first frame is the
// whole first frame, what it hides is decoded after that frame, and its
// problems are reported by the load alone, once.
TEST_F(SceneRenderTest, ASceneReadAheadIsMadeFromWhatWasReadAndDrawsAWholeFirstFrame) {
    WriteShownAndHiddenPage();
    ASSERT_NE(SceneManager::LoadScene("Page", LoadSceneMode::Single), nullptr);
    const Image shownOnly = Frame();
    SceneManager::GetSceneByName("Page")->GetRoot(2)->SetActive(true);
    const Image both = Frame();
    ASSERT_FALSE(Same(shownOnly, both));

    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "with a worker thread: what it shows decoded ahead" : "without a thread");
        Engine::Get().Shutdown();
        Start(160, 120, threaded);
        Debug::Clear();
        WriteShownAndHiddenPage();
        SceneManager::ReadAhead("Page", SceneDecode::AsDrawn);
        (void)Worker::Pump(true);
        std::filesystem::remove(root / "scenes/Page.json");
        EXPECT_EQ(IsPending("art/shown.png"), !threaded);
        EXPECT_TRUE(IsPending("art/hidden.png"));
        AsyncOperation op = SceneManager::LoadSceneAsync("Page", LoadSceneMode::Single, SceneDecode::AsDrawn);
        const Image first = Frame();
        ASSERT_TRUE(op.IsDone());
        ASSERT_NE(SceneManager::GetSceneByName("Page"), nullptr) << "made without its file";
        EXPECT_TRUE(Same(first, shownOnly));
        EXPECT_TRUE(IsPending("art/hidden.png")) << "not before the first frame";
        Frame();
        EXPECT_FALSE(IsPending("art/hidden.png"));
        SceneManager::GetSceneByName("Page")->GetRoot(2)->SetActive(true);
        EXPECT_TRUE(Same(Frame(), both));
        EXPECT_TRUE(Debug::Lines().empty());
    }

    // A broken file: nothing said until it is loaded, then its fault, once;
    // nothing at all for a scene read ahead and never loaded.
    for (const bool load : {true, false}) {
        Engine::Get().Shutdown();
        Start(160, 120, true);
        Debug::Clear();
        WriteFile("scenes/Broken.json", R"({"objects": [{"name": "A", "components": [{"type": "NoSuchType"}]}]})");
        SceneManager::ReadAhead("Broken", SceneDecode::AsDrawn);
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_TRUE(Debug::Lines().empty());
        if (!load) continue;
        AsyncOperation op = SceneManager::LoadSceneAsync("Broken", LoadSceneMode::Single, SceneDecode::AsDrawn);
        for (int i = 0; i < 3; ++i) Frame();
        ASSERT_TRUE(op.IsDone());
        size_t named = 0;
        for (auto& l : Debug::Lines()) named += l.text.find("scenes/Broken.json") != std::string::npos;
        EXPECT_EQ(named, 1u);
    }
}

// A scene loaded as drawn shows its first frame before anything it does not
// draw is decoded; pictures of objects hidden at load come after that frame
// in either mode. Whenever a picture is first needed, decoded or not, the
// frame is the one a scene decoded whole beforehand draws.
TEST_F(SceneRenderTest, PicturesDecodedAfterTheFirstFrameOrWhenFirstDrawnShowTheSame) {
    // Each engine started afresh starts with an empty folder.
    auto writeFiles = [&] { WriteShownAndHiddenPage(); };
    writeFiles();
    // What every load must show: everything decoded before the scene is made.
    ASSERT_NE(SceneManager::LoadScene("Page", LoadSceneMode::Single), nullptr);
    ASSERT_FALSE(IsPending("art/shown.png"));
    SceneManager::GetSceneByName("Page")->GetRoot(2)->SetActive(true);
    const Image expected = Frame();
    ASSERT_NE(At(expected, 110, 60), At(expected, 1, 1)) << "the hidden picture shows once shown";

    struct Case {
        SceneDecode decode;
        bool showHiddenAtOnce; // before its decode has come
        bool shownPendingAtLoad, hiddenPendingAtLoad;
    };
    const Case cases[] = {
        {SceneDecode::Whole, false, false, true},
        {SceneDecode::Whole, true, false, true},
        {SceneDecode::AsDrawn, false, true, true},
        {SceneDecode::AsDrawn, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.decode == SceneDecode::AsDrawn ? "as drawn" : "whole")
                                        << (c.showHiddenAtOnce ? ", hidden one shown at once" : ""));
        Engine::Get().Shutdown();
        Start(160, 120);
        writeFiles();
        bool atLoad[2] = {false, false};
        SceneManager::AddSceneLoadedListener(nullptr, [&](Scene& s, LoadSceneMode) {
            atLoad[0] = IsPending("art/shown.png");
            atLoad[1] = IsPending("art/hidden.png");
            if (c.showHiddenAtOnce) s.GetRoot(2)->SetActive(true);
        });
        AsyncOperation op = SceneManager::LoadSceneAsync("Page", LoadSceneMode::Single, c.decode);
        Image first;
        for (int i = 0; i < 10 && !op.IsDone(); ++i) first = Frame();
        ASSERT_TRUE(op.IsDone());
        std::string log;
        for (auto& l : Debug::Lines()) log += l.text + "\n";
        ASSERT_NE(SceneManager::GetSceneByName("Page"), nullptr) << log;
        EXPECT_EQ(atLoad[0], c.shownPendingAtLoad);
        EXPECT_EQ(atLoad[1], c.hiddenPendingAtLoad);
        EXPECT_FALSE(IsPending("art/shown.png")) << "drawn in the first frame";
        EXPECT_EQ(IsPending("art/hidden.png"), !c.showHiddenAtOnce) << "the worker has not been asked yet";
        Frame();
        EXPECT_FALSE(IsPending("art/hidden.png")) << "decoded on the worker after the first frame";
        EXPECT_EQ(Assets::LaterCount(), 0u);
        if (c.showHiddenAtOnce) {
            EXPECT_TRUE(Same(first, expected));
        }
        SceneManager::GetSceneByName("Page")->GetRoot(2)->SetActive(true);
        EXPECT_TRUE(Same(Frame(), expected));
    }
}

// The pictures decoded after a scene's first frame are handed over a batch a
// frame, also in a run that waits for every job of the worker: a book's
// hundred pictures must not all be uploaded in one frame.
TEST_F(SceneRenderTest, PicturesDecodedAfterTheFirstFrameComeABatchAFrame) {
    std::string objects;
    for (int i = 0; i < 13; ++i) {
        std::string error;
        const std::string file = "art/p" + std::to_string(i) + ".png";
        ASSERT_TRUE(test::Gradient(8 + i, 8).SavePng((root / file).string(), error)) << error;
        objects += std::string(i ? "," : "") + R"({"name": "P", "active": false, "components": [{"type":
            "SpriteRenderer", "fields": {"m_Sprite": {"texture": ")" + file + R"("}}}]})";
    }
    WriteFile("scenes/Many.json", R"({"objects": [)" + objects + "]}");
    AsyncOperation op = SceneManager::LoadSceneAsync("Many", LoadSceneMode::Single);
    for (int i = 0; i < 5 && !op.IsDone(); ++i) Frame();
    ASSERT_TRUE(op.IsDone());
    std::vector<size_t> left;
    for (int i = 0; i < 4; ++i) {
        left.push_back(Assets::LaterCount());
        Frame();
    }
    EXPECT_EQ(left, (std::vector<size_t>{13, 7, 1, 0}));
}

// A picture a loaded scene still holds but has not drawn for a few pages is
// given back, and read again from its file, texel for texel, when next drawn.
TEST_F(SceneRenderTest, APictureUnusedForAFewPagesIsGivenBackAndReadAgainWhenNeeded) {
    const Image original = test::Quadrants(40, 30, 180);
    std::string error;
    ASSERT_TRUE(original.SavePng((root / "art/old.png").string(), error)) << error;
    ASSERT_TRUE(original.SavePng((root / "art/used.png").string(), error)) << error;
    auto old = Assets::Load<Texture2D>("art/old.png", error);
    auto used = Assets::Load<Texture2D>("art/used.png", error);
    ASSERT_TRUE(old && used) << error;
    ASSERT_NE(old->GetTexture(Device()), nullptr);
    auto page = [&] {
        ASSERT_NE(used->GetTexture(Device()), nullptr);
        (void)Assets::UnloadUnusedAssets();
        Assets::ProcessPendingReleases();
    };
    for (unsigned i = 0; i < Assets::KEEP_ROUNDS; ++i) page();
    EXPECT_FALSE(old->IsPending()) << "kept while the pages just before used it";
    page();
    EXPECT_TRUE(old->IsPending());
    EXPECT_FALSE(used->IsPending());
    // A page that shows it again has it read with the page's own pictures,
    // before its objects are made, not on the frame loop when first drawn.
    WriteFile("scenes/Again.json", R"({"objects": [{"name": "Old", "components": [{"type": "SpriteRenderer",
        "fields": {"m_Sprite": {"texture": "art/old.png", "pixelsPerUnit": 10}}}]}]})");
    bool pendingAtLoad = true;
    SceneManager::AddSceneLoadedListener(nullptr, [&](Scene&, LoadSceneMode) { pendingAtLoad = old->IsPending(); });
    AsyncOperation op = SceneManager::LoadSceneAsync("Again", LoadSceneMode::Additive);
    for (int i = 0; i < 5 && !op.IsDone(); ++i) Engine::Get().RunFrame();
    ASSERT_TRUE(op.IsDone());
    EXPECT_FALSE(pendingAtLoad);
    ASSERT_NE(old->GetTexture(Device()), nullptr);
    EXPECT_FALSE(old->IsPending());
    EXPECT_TRUE(Same(old->Pixels(Device()), original));
    // A picture made in code has nothing to be read again from.
    auto made = Texture2D::FromImage(test::Quadrants(8, 8), "made");
    ASSERT_NE(made->GetTexture(Device()), nullptr);
    for (unsigned i = 0; i <= Assets::KEEP_ROUNDS; ++i) made->ReleaseIfUnusedSince(100);
    EXPECT_FALSE(made->IsPending());
}

// Textures handed back wait for reuse, within a budget: pictures of sizes that
// never come again must not hold a page's worth of memory.
TEST_F(SceneRenderTest, ThePoolOfTexturesHandedBackStaysWithinItsBudget) {
    for (int i = 0; i < 6; ++i) {
        Texture t = Device().CreateTexture(1920, 1080 - i, Texture::Kind::Static);
        ASSERT_FALSE(t.Empty());
        Device().Recycle(std::move(t));
    }
    EXPECT_LE(Device().PooledBytes(), size_t{3} * 1920 * 1080 * 4);
    EXPECT_EQ(Device().PooledTextureCount(), 3u);
    Texture again = Device().CreateTexture(1920, 1075, Texture::Kind::Static);
    EXPECT_EQ(Device().PooledTextureCount(), 2u) << "the newest handed back is there to be taken";
}

} // namespace
} // namespace pb
