// A book frame with its user interface on the headless software renderer at
// 1920x1080: the page camera draws a canvas (full-screen page picture, a text
// box of three lines whose spoken words are re-coloured every frame, four
// corner buttons with shadows and labels) into a render texture, which a
// screen overlay shows. Reports the median frame and its ratio to a reference
// measured in the same run: one opaque full-screen copy.
#include "../tests/ui/TestPage.h"

#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/render/detail/RenderSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pb {
namespace {

constexpr int W = 1920, H = 1080;

double Seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

double Median(std::vector<double>& t) {
    std::sort(t.begin(), t.end());
    return t.empty() ? 0.0 : t[t.size() / 2];
}

void BM_UiPageFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("pb-ui-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "fonts");
    fs::copy_file("/usr/share/fonts/truetype/andika/Andika-Regular.ttf", root / FontAsset::DEFAULT_PATH,
                  fs::copy_options::overwrite_existing);
    EngineConfig cfg;
    cfg.headless = true;
    cfg.width = W;
    cfg.height = H;
    cfg.contentRoot = root.string();
    cfg.threadedWorker = false;
    Debug::SetEcho(false);
    Engine& engine = Engine::Get();
    engine.Init(cfg);
    RenderDevice& device = *RenderSystem::Device();

    std::vector<double> times;
    times.reserve(4096);
    std::string error;
    Texture opaque = device.Upload(test::TestPage::Picture(W, H), error);
    for (int i = 0; i < 15; ++i) {
        const auto a = std::chrono::steady_clock::now();
        device.DrawTexture(opaque, Rect(0, 0, W, H));
        device.Present();
        times.push_back(Seconds(a));
    }
    const double reference = Median(times);
    times.clear();

    test::TestPage page;
    page.Build(W, H);
    const std::string spoken[2] = {"<color=#345adc>The little fox</color> woke up early and looked out of the "
                                   "window. The sun was shining on the hill, and the sheep were waiting by the gate.",
                                   "<color=#345adc>The little fox woke</color> up early and looked out of the "
                                   "window. The sun was shining on the hill, and the sheep were waiting by the gate."};
    for (int i = 0; i < 5; ++i) engine.RunFrame();
    int frame = 0;
    for (auto _ : state) {
        page.text->SetText(spoken[++frame % 2]);
        const auto a = std::chrono::steady_clock::now();
        engine.RunFrame();
        times.push_back(Seconds(a));
    }
    const double median = Median(times);
    state.counters["median_ms"] = median * 1e3;
    state.counters["ref_ms"] = reference * 1e3;
    state.counters["ratio"] = median / reference;
    engine.Shutdown();
    Debug::SetEcho(true);
    fs::remove_all(root);
}
BENCHMARK(BM_UiPageFrame)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
} // namespace pb
