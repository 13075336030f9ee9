// A jigsaw game through its own classes on the headless software renderer at
// 1920x1080: the frame in which a game starts (the picture cut into pieces,
// their objects made, prepared, scattered and drawn for the first time, so
// every piece is cut) and a frame of play with a piece held under the
// pointer. `ratio` is against one blended full-screen copy measured in the
// same run; a frame has 33 ms.
#include "BenchEngine.h"
#include "jigsaw/AppManager.h"
#include "jigsaw/JigsawController.h"
#include "jigsaw/PuzzleController.h"
#include "jigsaw/PuzzleGenerator_Runtime.h"
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/core/SceneManager.h"
#include "platform/core/detail/World.h"
#include "platform/render/Camera.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace pb {
namespace {

constexpr int W = 1920, H = 1080;

// The jigsaw screen of the main scene, reduced to what a game uses.
const char* const SCREEN = R"({"objects": [
  {"id": "app", "name": "App", "components": [{"type": "AppManager", "fields": {
     "m_JigsawContainer": "#jigsaw", "m_JigsawCamera": "#cam", "m_JigsawBackgroundRenderer": "#bg"}}]},
  {"id": "jigsaw", "name": "Jigsaw", "children": [
    {"id": "cam", "name": "JigsawCamera", "transform": {"position": [0, 0, -10]},
     "components": [{"type": "Camera", "fields": {"m_bOrthographic": true, "m_bCacheStillRenderers": true}},
                    {"type": "CameraController"}]},
    {"id": "gen", "name": "Generator", "components": [{"type": "PuzzleGenerator_Runtime", "fields": {
       "m_PuzzlePrefab": "#puzzle-tmpl", "m_PuzzlePiecePrefab": "#piece-tmpl"}}],
     "children": [
       {"id": "puzzle-tmpl", "name": "PuzzleTemplate", "active": false, "components": [{"type": "PuzzleController"}]},
       {"id": "piece-tmpl", "name": "PieceTemplate", "active": false, "components": [{"type": "SpriteRenderer"}]}]},
    {"id": "game", "name": "Game", "components": [{"type": "AudioSource", "fields": {"m_bPlayOnAwake": false}},
       {"type": "JigsawController", "fields": {"m_JigsawCamera": "#cam", "m_JigsawCameraControllerScript": "#cam",
          "background": "#bg"}}]},
    {"id": "bg", "name": "Background", "active": false,
     "components": [{"type": "SpriteRenderer", "fields": {"m_iSortingOrder": -1}}]}]}]})";

Image Picture() {
    std::string error;
    Image img = Image::Load(std::string(PB_BINARY_DIR) + "/book/art/pages/bed.png", error);
    if (!img.Empty()) return img;
    img = Image::Create(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) img.SetPixel(x, y, {uint8_t(x / 8), uint8_t(y / 6), uint8_t((x ^ y) / 8), 255});
    img.RecomputeOpaque();
    return img;
}

struct Game {
    Game(int cols, int rows) {
        device = &bench::StartHeadlessEngine(W, H);
        blended = bench::BlendedReference(*device, Picture());
        SceneManager::LoadSceneFromText(SCREEN, "Screen", LoadSceneMode::Additive);
        Engine::Get().RunFrame();
        app = AppManager::g_Inst.Get();
        app->m_JigsawContainer->SetActive(true);
        jc = JigsawController::g_Inst.Get();
        gen = app->m_PuzzleGeneratorRuntime.Get();
        gen->cols = cols;
        gen->rows = rows;
        picture = Texture2D::FromImage(Picture(), "art/pages/bed.png");
        gen->m_TheJigsawImage = picture;
        app->m_JigsawBackgroundRenderer->SetSprite(
            Sprite::Create(picture, Rect(0, 0, float(W), float(H)), {0.5f, 0.5f}, 1263.16f));
    }
    ~Game() { Engine::Get().Shutdown(); }

    void Start() {
        jc->puzzle = gen->CreatePuzzle();
        jc->StartPuzzle();
    }
    void Draw() {
        device->BeginFrame();
        app->m_JigsawCamera->RenderWith(*device);
        device->Present();
    }
    void End() {
        PuzzleController* p = jc->puzzle.Get();
        app->m_JigsawBackgroundRenderer->GetTransform().SetParent(&app->m_JigsawContainer->GetTransform(), true);
        p->Shutdown();
        World::Get().DestroyNow(p->GetGameObject());
        jc->puzzle = nullptr;
    }
    double Reference(int n) {
        const auto a = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            device->DrawTexture(blended, Rect(0, 0, W, H));
            device->Present();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    }
    static void Report(benchmark::State& state, double sub, double ref, int64_t n) {
        state.counters["ms"] = sub / double(n) * 1e3;
        state.counters["ref_ms"] = ref / double(n) * 1e3;
        state.counters["ratio"] = sub / ref;
    }

    RenderDevice* device = nullptr;
    Texture blended;
    AppManager* app = nullptr;
    JigsawController* jc = nullptr;
    PuzzleGenerator_Runtime* gen = nullptr;
    std::shared_ptr<Texture2D> picture;
};

// The jigsaw button's frame: everything from the picture to the first
// picture of the scattered game.
void BM_JigsawStartFrame(benchmark::State& state) {
    Game g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double ref = 0, sub = 0;
    int64_t n = 0;
    for (auto _ : state) {
        ref += g.Reference(1);
        const auto a = std::chrono::steady_clock::now();
        g.Start();
        g.Draw();
        sub += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        ++n;
        state.PauseTiming();
        g.End();
        state.ResumeTiming();
    }
    Game::Report(state, sub, ref, n);
}
BENCHMARK(BM_JigsawStartFrame)->Args({4, 3})->Args({8, 6})->Args({35, 35})->Unit(benchmark::kMillisecond);

// Play: a piece held and moved across the picture, the puzzle's frame and
// the drawing, with every other piece at rest in its slot.
void BM_JigsawDragFrame(benchmark::State& state) {
    Game g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    g.Start();
    PuzzleController* p = g.jc->puzzle.Get();
    for (int i = 0; i < 2000 && !p->piecesInMovement->empty(); ++i) p->ProcessPuzzle({1e6f, 1e6f, 0}, false, false);
    const int id = p->movedPieces->front();
    const Vec3 at = (*p->pieces)[static_cast<size_t>(id)].bounds().center;
    p->ProcessPuzzle(at, true, false);
    constexpr int BLOCK = 4;
    double ref = 0, sub = 0;
    int64_t n = 0;
    float t = 0;
    for (auto _ : state) {
        ref += g.Reference(BLOCK);
        const auto a = std::chrono::steady_clock::now();
        for (int i = 0; i < BLOCK; ++i, t += 0.02f) {
            const Vec3 c = p->puzzleBounds.center;
            benchmark::DoNotOptimize(p->ProcessPuzzle({c.x + 3 * std::sin(t), c.y + 2 * std::cos(t), 0}, true, false));
            g.Draw();
        }
        sub += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        n += BLOCK;
    }
    Game::Report(state, sub, ref, n);
}
BENCHMARK(BM_JigsawDragFrame)->Args({4, 3})->Args({8, 6})->Unit(benchmark::kMillisecond);

// A full-screen 35 x 35 jigsaw, assembled, drawn through its camera, against
// the same picture drawn as one full-screen sprite by a camera of the same
// view, measured in the same run in alternating blocks. With argument 1 the
// jigsaw camera keeps its still pieces in a cached picture.
void BM_Jigsaw35x35AssembledFrame(benchmark::State& state) {
    Game g(35, 35);
    g.jc->puzzle = g.gen->CreatePuzzle(); // prepared: laid out as the picture, camera fitted to it
    PuzzleController* p = g.jc->puzzle.Get();
    Camera* cam = g.app->m_JigsawCamera.Get();
    cam->SetCacheStillRenderers(state.range(0) != 0);
    cam->SetCullingMask(~2);
    GameObject* whole = GameObject::Create("Whole picture");
    auto* sr = whole->AddComponent<SpriteRenderer>();
    sr->SetSprite(Sprite::Create(g.picture, Rect(0, 0, float(W), float(H)), {0, 1}, g.gen->pixelsPerUnit));
    sr->SetLayer(1);
    whole->GetTransform().SetPosition({p->puzzleDefaultBounds.Min().x, p->puzzleDefaultBounds.Max().y, 0});
    GameObject* refGo = GameObject::Create("Reference camera");
    refGo->GetTransform().SetPosition(cam->GetTransform().Position());
    Camera* ref = refGo->AddComponent<Camera>();
    ref->SetOrthographic(true);
    ref->SetOrthographicSize(cam->OrthographicSize());
    ref->SetCullingMask(2);
    ref->SetEnabled(false);
    auto draw = [&](Camera* c) {
        g.device->BeginFrame();
        c->RenderWith(*g.device);
        g.device->Present();
    };
    for (int i = 0; i < 4; ++i) draw(cam); // the cuts, and the cached picture when asked for
    constexpr int BLOCK = 4;
    double refTime = 0, sub = 0;
    int64_t n = 0;
    for (auto _ : state) {
        auto a = std::chrono::steady_clock::now();
        for (int i = 0; i < BLOCK; ++i) draw(ref);
        refTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        a = std::chrono::steady_clock::now();
        for (int i = 0; i < BLOCK; ++i) draw(cam);
        sub += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        n += BLOCK;
    }
    Game::Report(state, sub, refTime, n);
    state.counters["pieces"] = double(p->pieces->size());
    state.counters["cached"] = cam->CachedRendererCount();
}
BENCHMARK(BM_Jigsaw35x35AssembledFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pb
