// The scene pass on the headless software renderer at 1920x1080: the book's
// page at rest (a perspective camera looking down at the page mesh that shows
// the page's render texture) and a 4x3 jigsaw (twelve cut pieces over the
// dimmed picture). `ratio` is against one blended full-screen copy measured
// in the same run.
#include "BenchEngine.h"
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace pb {
namespace {

constexpr int W = 1920, H = 1080;

Image Picture(int w, int h) {
    Image img = Image::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.SetPixel(x, y, {uint8_t(x / 8), uint8_t(y / 6), uint8_t((x ^ y) / 8), 255});
    img.RecomputeOpaque();
    return img;
}

struct Scene {
    Scene() {
        device = &bench::StartHeadlessEngine(W, H);
        blended = bench::BlendedReference(*device, Picture(W, H));
    }
    ~Scene() { Engine::Get().Shutdown(); }
    // Reference and subject alternate in blocks within each iteration (see RenderBench).
    void Measure(benchmark::State& state, Camera& camera) {
        using clock = std::chrono::steady_clock;
        constexpr int BLOCK = 4;
        double ref = 0, sub = 0;
        int64_t n = 0;
        for (auto _ : state) {
            const auto a = clock::now();
            for (int i = 0; i < BLOCK; ++i) {
                device->DrawTexture(blended, Rect(0, 0, W, H));
                device->Present();
            }
            const auto b = clock::now();
            for (int i = 0; i < BLOCK; ++i) {
                device->BeginFrame();
                camera.RenderWith(*device);
                device->Present();
            }
            const auto c = clock::now();
            ref += std::chrono::duration<double>(b - a).count();
            sub += std::chrono::duration<double>(c - b).count();
            n += BLOCK;
        }
        state.counters["ms"] = sub / double(n) * 1e3;
        state.counters["ref_ms"] = ref / double(n) * 1e3;
        state.counters["ratio"] = sub / ref;
    }
    RenderDevice* device = nullptr;
    Texture blended;
};

// The main camera as the start-up set-up leaves it on a 16:9 screen.
Camera* BookCamera() {
    GameObject* go = GameObject::Create("Main Camera");
    go->GetTransform().SetLocalPosition({0, 10, 0});
    go->GetTransform().SetLocalEulerAngles({90, 0, 0});
    Camera* cam = go->AddComponent<Camera>();
    cam->SetFieldOfView(2 * std::atan2(0.42749998f, 10.0f) * 57.29578f);
    return cam;
}

void BM_PageAtRest(benchmark::State& state) {
    Scene s;
    Camera* cam = BookCamera();
    MeshRenderer* page = GameObject::Create("Page")->AddComponent<MeshRenderer>();
    Mesh m;
    m.vertices = {{-0.76f, 0, -0.4275f}, {0.76f, 0, -0.4275f}, {0.76f, 0, 0.4275f}, {-0.76f, 0, 0.4275f}};
    m.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.triangles = {0, 2, 1, 0, 3, 2};
    page->SetMesh(m);
    auto rt = RenderTexture::Create(0, 0, "RT0");
    page->SetSharedMaterial(Material::Create(Color::White(), rt));
    // The page camera's picture: the page drawn into the render texture once.
    Texture* target = rt->GetTexture(*s.device);
    std::string error;
    s.device->Upload(Picture(W, H), *target, error);  // opaque, as the page camera leaves it
    s.Measure(state, *cam);
}
BENCHMARK(BM_PageAtRest)->Unit(benchmark::kMillisecond);

// A page halfway through its turn: a 24 x 12 grid curled up off the book,
// which no blit can draw.
void BM_PageTurning(benchmark::State& state) {
    Scene s;
    Camera* cam = BookCamera();
    auto rt0 = RenderTexture::Create(0, 0, "RT0"), rt1 = RenderTexture::Create(0, 0, "RT1");
    std::string error;
    // As the page camera leaves them, cleared to an opaque colour: opaque.
    for (auto& rt : {rt0, rt1}) s.device->Upload(Picture(W, H), *rt->GetTexture(*s.device), error);
    // The page underneath, flat, and the turning leaf over its right half.
    auto flat = [](Mesh& m, float x0, float x1, float u0, float u1) {
        m.vertices = {{x0, 0, -0.4275f}, {x1, 0, -0.4275f}, {x1, 0, 0.4275f}, {x0, 0, 0.4275f}};
        m.uv = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
        m.triangles = {0, 2, 1, 0, 3, 2};
    };
    MeshRenderer* under = GameObject::Create("Under")->AddComponent<MeshRenderer>();
    Mesh m0;
    flat(m0, -0.76f, 0.76f, 0, 1);
    under->SetMesh(m0);
    under->SetSharedMaterial(Material::Create(Color::White(), rt1));
    MeshRenderer* leaf = GameObject::Create("Leaf")->AddComponent<MeshRenderer>();
    Mesh m1;
    constexpr int GX = 24, GY = 12;
    for (int y = 0; y <= GY; ++y)
        for (int x = 0; x <= GX; ++x) {
            const float u = float(x) / GX, v = float(y) / GY;
            const float a = u * 2.2f * (0.7f + 0.3f * v);  // curl, stronger at the top corner
            m1.vertices.push_back({0.76f * std::sin(a) / 2.2f * 1.6f, 0.76f * (1 - std::cos(a)) / 2.2f, -0.4275f + 0.855f * v});
            m1.uv.push_back({0.5f + 0.5f * u, v});
            m1.colors.push_back(Color(1 - 0.3f * u, 1 - 0.3f * u, 1 - 0.3f * u, 1));
        }
    for (int y = 0; y < GY; ++y)
        for (int x = 0; x < GX; ++x) {
            const auto a = uint16_t(y * (GX + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + GX + 2), d = uint16_t(a + GX + 1);
            m1.triangles.insert(m1.triangles.end(), {a, c, b, a, d, c});
        }
    leaf->SetMesh(m1);
    leaf->SetSharedMaterial(Material::Create(Color::White(), rt0));
    s.Measure(state, *cam);
}
BENCHMARK(BM_PageTurning)->Unit(benchmark::kMillisecond);

void BM_JigsawFourByThree(benchmark::State& state) {
    Scene s;
    GameObject* camGo = GameObject::Create("Jigsaw Camera");
    camGo->GetTransform().SetLocalPosition({9.6f, -5.4f, -10});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(5.4f * 1.4f);
    auto picture = Texture2D::FromImage(Picture(W, H), "page");
    // The dimmed picture under the puzzle.
    auto whole = Sprite::Create(picture, Rect(0, 0, W, H), {0, 1}, 100);
    SpriteRenderer* bg = GameObject::Create("background")->AddComponent<SpriteRenderer>();
    bg->SetSprite(whole);
    bg->SetColor(Color(0.5f, 0.5f, 0.5f, 1));
    bg->GetTransform().SetLocalPosition({0, 0, 1});
    // Twelve pieces with a knob each side: 176-point outlines fanned from their middle.
    const float cw = W / 4.0f, ch = H / 3.0f, knob = 0.2f * ch;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const Rect rect(c * cw - knob, H - (r + 1) * ch - knob, cw + 2 * knob, ch + 2 * knob);
            auto sprite = Sprite::Create(picture, rect, {knob / rect.width, 1 - knob / rect.height}, 100);
            std::vector<Vec2> v{{rect.width / 2, rect.height / 2}};
            std::vector<uint16_t> idx;
            constexpr int N = 176;
            for (int i = 0; i < N; ++i) {
                const float a = 2 * std::numbers::pi_v<float> * float(i) / N;
                const float sq = 0.5f / std::max(std::fabs(std::cos(a)), std::fabs(std::sin(a)));
                const float bump = 0.25f * std::exp(-std::pow(std::fmod(a + 0.3927f, 1.5708f) * 6 - 2.36f, 2));
                v.push_back(Vec2(rect.width / 2 + std::cos(a) * cw * sq * (1 + bump), rect.height / 2 + std::sin(a) * ch * sq * (1 + bump)));
            }
            for (int i = 0; i < N; ++i) idx.insert(idx.end(), {0, uint16_t(1 + (i + 1) % N), uint16_t(1 + i)});
            sprite->OverrideGeometry(v, idx);
            SpriteRenderer* p = GameObject::Create("piece")->AddComponent<SpriteRenderer>();
            p->SetSprite(sprite);
            p->GetTransform().SetLocalPosition({c * cw / 100, -r * ch / 100, 0});
        }
    s.Measure(state, *cam);
}
BENCHMARK(BM_JigsawFourByThree)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pb
