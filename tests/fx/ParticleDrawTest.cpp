// Particles drawn by the scene's cameras: where, how large, turned and
// tinted, and ordered with the other renderers.
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/core/detail/World.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace pb {
namespace {

class ParticleDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineConfig cfg;
        cfg.headless = true;
        cfg.width = 160;
        cfg.height = 120;
        cfg.contentRoot = std::filesystem::temp_directory_path().string();
        cfg.threadedWorker = false;
        Debug::SetEcho(false);
        Engine::Get().Init(cfg);
        ASSERT_NE(RenderSystem::Device(), nullptr);
        // Orthographic, 5 units half-height: 12 pixels a unit, origin at the centre.
        GameObject* cam = GameObject::Create("Camera");
        cam->GetTransform().SetLocalPosition({0, 0, -10});
        Camera* c = cam->AddComponent<Camera>();
        c->SetOrthographic(true);
        c->SetOrthographicSize(5);
        c->SetBackgroundColor(Color::Black());
        Image img = Image::Create(8, 8);
        img.Fill({255, 255, 255, 255});
        m_White = Sprite::Create(Texture2D::FromImage(std::move(img), "white"), Rect(0, 0, 8, 8), {0.5f, 0.5f}, 8, "white");
    }
    void TearDown() override {
        Engine::Get().Shutdown();
        Debug::SetEcho(true);
    }
    // One still particle of `size` units at `pos`.
    ParticleSystem* Still(Vec3 pos, float size, Color color, float rotation = 0) {
        GameObject* go = GameObject::Create("PS");
        go->GetTransform().SetPosition(pos);
        World::Get().BeginInstantiate();
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->m_fEmissionRate = 0;
        ps->m_StartLifetime = 100;
        ps->m_StartSpeed = 0;
        ps->m_StartSize = size;
        ps->m_StartRotation = rotation;
        ps->m_StartColor = color;
        ps->m_aBursts = {{0, 1, 1, 0.01f}};
        ps->SetSprite(m_White);
        World::Get().EndInstantiate();
        return ps;
    }
    Image Frame() {
        Engine::Get().RunFrame();
        RenderSystem::Device()->SetTarget(nullptr);
        return RenderSystem::Device()->ReadPixels();
    }
    // Screen pixel of a world point, y up from the bottom-left.
    static Rgba8 At(const Image& f, float wx, float wy) {
        return f.Pixel(static_cast<int>(80 + wx * 12), 119 - static_cast<int>(60 + wy * 12));
    }
    std::shared_ptr<Sprite> m_White;
};

TEST_F(ParticleDrawTest, EachParticleIsASquareOfItsSizeTintedAndTurned) {
    Still({-3, 0, 0}, 2, Color{1, 0, 0, 1});
    Still({3, 0, 0}, 2, Color{0, 1, 0, 1}, 45);
    Image f = Frame();
    // Within a level: the software renderer keeps a particle's tint a level
    // short of opaque white.
    auto is = [&](float x, float y, Rgba8 want) {
        const Rgba8 p = At(f, x, y);
        return std::abs(p.r - want.r) <= 1 && std::abs(p.g - want.g) <= 1 && std::abs(p.b - want.b) <= 1;
    };
    // The red square spans -4..-2 in x and -1..1 in y.
    EXPECT_TRUE(is(-3, 0, {255, 0, 0, 255}));
    EXPECT_TRUE(is(-2.2f, 0.8f, {255, 0, 0, 255}));
    EXPECT_TRUE(is(-1.7f, 0, {0, 0, 0, 255}));
    EXPECT_TRUE(is(-3, 1.3f, {0, 0, 0, 255}));
    // Turned by 45 degrees: its corners point along the axes.
    EXPECT_TRUE(is(3, 0, {0, 255, 0, 255}));
    EXPECT_TRUE(is(3.8f, 0.8f, {0, 0, 0, 255})) << "a corner of the unturned square is empty";
    EXPECT_TRUE(is(4.25f, 0, {0, 255, 0, 255})) << "the turned square reaches sqrt(2) along x";
}

TEST_F(ParticleDrawTest, HalfTransparentParticlesBlendAndSortingOrderPlacesTheSystem) {
    ParticleSystem* over = Still({0, 0, 0}, 4, Color{0, 0, 1, 0.5f});
    GameObject* go = GameObject::Create("Back");
    auto* back = go->AddComponent<SpriteRenderer>();
    back->SetSprite(m_White);
    go->GetTransform().SetLocalScale({8, 8, 1}); // 8 units wide
    back->SetColor(Color{1, 0, 0, 1});
    over->SetSortingOrder(1);
    Image f = Frame();
    Rgba8 mid = At(f, 0, 0);
    EXPECT_NEAR(mid.r, 128, 2);
    EXPECT_NEAR(mid.b, 128, 2);
    EXPECT_EQ(At(f, 3, 3), (Rgba8{255, 0, 0, 255}));
    over->SetSortingOrder(-1);
    f = Frame();
    EXPECT_EQ(At(f, 0, 0), (Rgba8{255, 0, 0, 255})) << "drawn first, covered by the sprite";
    // Its box covers what it draws.
    Bounds b = over->GetBounds();
    EXPECT_LE(b.Min().x, -2.0f);
    EXPECT_GE(b.Max().x, 2.0f);
}

TEST_F(ParticleDrawTest, ABurstLooksLikeOne) {
    GameObject* go = GameObject::Create("Burst");
    World::Get().BeginInstantiate();
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->m_fEmissionRate = 0;
    ps->m_aBursts = {{0, 300, 1, 0.01f}};
    ps->m_eShape = ParticleSystem::CIRCLE;
    ps->m_fShapeRadius = 0.3f;
    ps->m_StartSpeed = {1, 4};
    ps->m_StartSize = {0.1f, 0.4f};
    ps->m_StartRotation = {0, 90};
    ps->m_StartLifetime = {0.8f, 1.2f};
    ps->m_Gravity = {0, -3, 0};
    ps->m_StartColor = {1, 0.85f, 0.3f, 1};
    ps->m_aColorOverLifetime = {Color::White(), Color{1, 1, 1, 0}};
    ps->SetSprite(m_White);
    World::Get().EndInstantiate();
    for (int i = 0; i < 10; ++i) Engine::Get().RunFrame();
    Image f = Frame();
    std::string err;
    f.SavePng((std::filesystem::path(PB_BINARY_DIR) / "particle-burst.png").string(), err);
    // Lit pixels spread around the centre and none far beyond the reach of
    // the fastest particle (4 units/s for 0.37 s plus the shape).
    int lit = 0, far = 0;
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x) {
            Rgba8 p = f.Pixel(x, y);
            if (p.r < 40) continue;
            ++lit;
            const float wx = (x - 80) / 12.0f, wy = (60 - y) / 12.0f;
            if (wx * wx + wy * wy > 2.2f * 2.2f) ++far;
        }
    EXPECT_GT(lit, 300);
    EXPECT_EQ(far, 0);
}

} // namespace
} // namespace pb
