// The book's frames while pages stream in during turns: the real book at
// 1920x1080, with the worker decoding each page in the background as on a
// device (the frame loop never waits for it). Reported: the worst frame's
// main-thread time over a run of turns, against the median frame at rest
// measured in the same run (the ratio), and against the 33 ms of a 30 fps frame.
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double FrameMs() {
    const auto t0 = Clock::now();
    pb::Engine::Get().RunFrame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool AtRest(pb::TheBook* b) {
    return b && !b->IsTurningPage() && !b->m_bTurningForward && !b->m_bTurningBackward &&
           b->m_eTurningState == pb::TheBook::TURNING_STATE::IDLE;
}

void BM_BookTurnWhileStreaming(benchmark::State& state) {
    pb::EngineConfig cfg;
    cfg.headless = true;
    cfg.width = 1920;
    cfg.height = 1080;
    cfg.deterministic = false; // loads finish when the worker is done, as on a device
    cfg.contentRoot = std::string(PB_BINARY_DIR) + "/book";
    pb::Debug::SetEcho(false);
    pb::Engine& e = pb::Engine::Get();
    e.Init(cfg);
    std::string err;
    if (!e.LoadStartScene(err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    // Until the main scene has come up on its title page.
    for (int i = 0; i < 600 && !(pb::TheBook::g_Inst && AtRest(pb::TheBook::g_Inst.Get())); ++i) e.RunFrame();
    for (int i = 0; i < 30; ++i) e.RunFrame();
    if (!pb::TheBook::g_Inst) {
        state.SkipWithError("the book did not come up");
        e.Shutdown();
        return;
    }
    double worst = 0;
    std::vector<double> rest;
    int turns = 0;
    for (auto _ : state) {
        pb::TheBook* book = pb::TheBook::g_Inst.Get();
        if (turns == 0) book->StartBookReadOnly();
        else book->TurnToNextPage();
        ++turns;
        // The turn: the request, the page's load, the animation, the activation.
        for (int f = 0; f < 240; ++f) {
            worst = std::max(worst, FrameMs());
            if (f > 3 && AtRest(book)) break;
        }
        // A few frames at rest, for the reference.
        for (int f = 0; f < 10; ++f) rest.push_back(FrameMs());
    }
    std::sort(rest.begin(), rest.end());
    const double median = rest.empty() ? 0 : rest[rest.size() / 2];
    state.counters["worst_ms"] = worst;
    state.counters["rest_median_ms"] = median;
    state.counters["worst_over_rest"] = median > 0 ? worst / median : 0;
    state.counters["worst_over_budget_33ms"] = worst / 33.0;
    state.counters["turns"] = turns;
    e.Shutdown();
    pb::Debug::SetEcho(true);
}
BENCHMARK(BM_BookTurnWhileStreaming)->Iterations(12)->Unit(benchmark::kMillisecond);

} // namespace
