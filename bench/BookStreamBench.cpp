// The real book's frames at 1920x1080, with the worker decoding each page in
// the background as on a device (the frame loop never waits for it).
// - While pages stream in during turns: the worst frame's main-thread time
//   over a run of turns, against the median frame at rest measured in the
//   same run (the ratio), and against the 33 ms of a 30 fps frame; apart,
//   the worst frame of the two turns away from stamping pages, which start
//   with the page's finish (sparkle over the screen, fade to white, spell).
// - On the farm's stamping page with every effect going at full rage: the
//   median and worst frames against the same page's median frame at rest.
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

// The book up on its title page, or false with the reason set on the state.
bool StartBook(benchmark::State& state) {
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
        e.Shutdown();
        return false;
    }
    // Until the main scene has come up on its title page.
    for (int i = 0; i < 600 && !(pb::TheBook::g_Inst && AtRest(pb::TheBook::g_Inst.Get())); ++i) e.RunFrame();
    for (int i = 0; i < 30; ++i) e.RunFrame();
    if (!pb::TheBook::g_Inst) {
        state.SkipWithError("the book did not come up");
        e.Shutdown();
        return false;
    }
    return true;
}

void StopBook() {
    pb::Engine::Get().Shutdown();
    pb::Debug::SetEcho(true);
}

void BM_BookTurnWhileStreaming(benchmark::State& state) {
    if (!StartBook(state)) return;
    double worst = 0, finishWorst = 0;
    std::vector<double> rest;
    int turns = 0;
    for (auto _ : state) {
        pb::TheBook* book = pb::TheBook::g_Inst.Get();
        if (turns == 0) book->StartBookReadOnly();
        else book->TurnToNextPage();
        ++turns;
        // The turn: the request, the page's load, the animation, the
        // activation; from a stamping page, its finish first (some seconds).
        const pb::Page* from = book->GetCurrPage();
        const bool finish = book->GetTobbinAnimScriptForPage(from->m_ThisPageID) != nullptr;
        for (int f = 0; f < 600; ++f) {
            double& into = finish ? finishWorst : worst;
            into = std::max(into, FrameMs());
            if (f > 3 && AtRest(book) && book->GetCurrPage() != from) break;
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
    state.counters["finish_worst_ms"] = finishWorst;
    state.counters["finish_worst_over_budget_33ms"] = finishWorst / 33.0;
    StopBook();
}
BENCHMARK(BM_BookTurnWhileStreaming)->Iterations(12)->Unit(benchmark::kMillisecond);

} // namespace

void BM_StampingPageAtFullRage(benchmark::State& state) {
    if (!StartBook(state)) return;
    pb::TheBook* book = pb::TheBook::g_Inst.Get();
    const pb::TheBook::PAGE_ID farm = book->m_aStampingPages[static_cast<size_t>(pb::TheBook::STAMPING_PAGE::FARMER)];
    book->StartBookReadOnly();
    for (int turn = 0; turn < 10; ++turn) {
        for (int f = 0; f < 600; ++f) {
            pb::Engine::Get().RunFrame();
            if (f > 3 && AtRest(book)) break;
        }
        const pb::Page* page = book->GetCurrPage();
        if (page && page->m_ThisPageID == farm) break;
        book->TurnToNextPage();
    }
    const pb::Page* page = book->GetCurrPage();
    if (!page || page->m_ThisPageID != farm) {
        state.SkipWithError("the farm's stamping page was not reached");
        StopBook();
        return;
    }
    auto hold = [&](float rage, std::vector<double>* times) {
        book->m_fTobbinRageUnit = rage;
        if (rage < 1) book->m_fTimeInMaxRage = 0;
        const double ms = FrameMs();
        if (times) times->push_back(ms);
    };
    std::vector<double> rest, rage;
    for (int f = 0; f < 60; ++f) hold(0, nullptr);
    for (int f = 0; f < 60; ++f) hold(0, &rest);
    // Every effect started (their timers run to a few seconds), then measured.
    for (int f = 0; f < 240; ++f) hold(1, nullptr);
    for (auto _ : state) hold(1, &rage);
    std::sort(rest.begin(), rest.end());
    std::sort(rage.begin(), rage.end());
    const double restMedian = rest[rest.size() / 2], median = rage[rage.size() / 2], worst = rage.back();
    state.counters["rest_median_ms"] = restMedian;
    state.counters["rage_median_ms"] = median;
    state.counters["rage_worst_ms"] = worst;
    state.counters["median_over_rest"] = median / restMedian;
    state.counters["worst_over_budget_33ms"] = worst / 33.0;
    StopBook();
}
BENCHMARK(BM_StampingPageAtFullRage)->Iterations(300)->Unit(benchmark::kMillisecond);
