// The real book's frames at 1920x1080, with the worker decoding each page in
// the background as on a device (the frame loop never waits for it).
// - While pages stream in during turns: the worst frame's main-thread time
//   over a run of turns, against the median frame at rest measured in the
//   same run (the ratio), and against the 33 ms of a 30 fps frame; apart,
//   the worst frame of the two turns away from stamping pages, which start
//   with the page's finish (sparkle over the screen, fade to white, spell).
// - On the farm's stamping page with every effect going at full rage: the
//   median and worst frames against the same page's median frame at rest.
// - Ten read-throughs in one process: the resident size after each.
#include "book/Page.h"
#include "book/TheBook.h"
#include "jigsaw/AppManager.h"
#include "jigsaw/JigsawController.h"
#include "jigsaw/PuzzleController.h"
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <fstream>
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
// Streaming: loads finish when the worker is done, as on a device; else each
// frame waits for the worker, so that every run loads on the same frames.
bool StartBook(benchmark::State& state, bool streaming = true) {
    pb::EngineConfig cfg;
    cfg.headless = true;
    cfg.width = 1920;
    cfg.height = 1080;
    cfg.deterministic = !streaming;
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

namespace {

// The process's resident memory now, from /proc (0 where there is none).
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the heap holds for the program now (allocated, not merely kept by
// the allocator): apart from the resident size, which also counts freed
// memory the allocator has not given back, and so moves with fragmentation.
double HeapInUseMb() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// Largest minus smallest of the third figure on, against the third, in %.
double SpreadFromThirdPct(const std::vector<double>& v) {
    if (v.size() < 3 || v[2] <= 0) return 0;
    const auto [lo, hi] = std::minmax_element(v.begin() + 2, v.end());
    return 100.0 * (*hi - *lo) / v[2];
}

// Frames until the book rests on a page other than `from` (a stamping page
// plays its finish first); false after 20 s of frames.
bool RunUntilTurnedFrom(pb::TheBook* book, const pb::Page* from) {
    for (int f = 0; f < 600; ++f) {
        pb::Engine::Get().RunFrame();
        if (f > 3 && AtRest(book) && book->GetCurrPage() && book->GetCurrPage() != from) return true;
    }
    return false;
}

// One read-through in read-and-play, as a reader who does everything once:
// the jigsaw of the first page, every page after it, each place on the map
// in turn, then home to the title. Only the book's own fields say which
// pages are special, so the walk follows whatever book is built.
bool ReadThrough(pb::TheBook* book, std::string& why) {
    book->StartBookReadAndPlay();
    if (!RunUntilTurnedFrom(book, nullptr)) return why = "the first page did not come up", false;
    pb::AppManager* app = pb::AppManager::g_Inst.Get();
    if (!app) return why = "no AppManager", false;
    app->StartJigsaw();
    for (int f = 0; f < 90; ++f) pb::Engine::Get().RunFrame();
    if (!pb::JigsawController::g_Inst || !pb::JigsawController::g_Inst->puzzle) return why = "no jigsaw", false;
    app->ExitJigsaw();
    for (int f = 0; f < 10; ++f) pb::Engine::Get().RunFrame();
    for (int turn = 0; turn < 80; ++turn) {
        const pb::Page* page = book->GetCurrPage();
        if (page->m_ThisPageID == book->m_MapPage) {
            size_t place = 0;
            while (place < 3 && book->HaveVisited(static_cast<pb::TheBook::MAP_LOCATIONS>(place))) ++place;
            if (place == 3) return why = "the map again after every place", false;
            book->RequestTurnToPage(book->m_aMapLocationPages[place], true);
        } else if (page->GetNextPageID() != pb::TheBook::PAGE_ID::_PAGE_COUNT_) {
            book->TurnToNextPage();
        } else {
            // The last page: home, once the hero is still.
            for (int f = 0; f < 600 && book->GetCurrPage() != book->m_TitlePage.Get(); ++f) {
                book->GoHome();
                pb::Engine::Get().RunFrame();
            }
            if (!RunUntilTurnedFrom(book, page)) return why = "home was not reached", false;
            return true;
        }
        if (!RunUntilTurnedFrom(book, page))
            return why = std::string("stuck on ") + pb::TheBook::PageName(page->m_ThisPageID), false;
    }
    return why = "the last page was not reached in 80 turns", false;
}

} // namespace

// Memory over a long read: the book read through ten times in one process,
// home and back, with the jigsaw; the resident size at rest on the title after
// each read-through, and the heap in use then. From the third on (the first
// two fill the caches and the allocator's pools) both should stay flat: the
// counters give each figure, the spread of the third to the tenth against the
// third, and the tenth against the third.
void BM_TenReadThroughsMemory(benchmark::State& state) {
    if (!StartBook(state, false)) return;
    pb::TheBook* book = pb::TheBook::g_Inst.Get();
    state.counters["rss_mb_start"] = ResidentMb();
    state.counters["heap_mb_start"] = HeapInUseMb();
    std::vector<double> rss, heap;
    std::string why;
    for (auto _ : state) {
        if (!ReadThrough(book, why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        // Long enough for what goes after a delay (a sound's object, an unload).
        for (int f = 0; f < 150; ++f) pb::Engine::Get().RunFrame();
        rss.push_back(ResidentMb());
        heap.push_back(HeapInUseMb());
    }
    for (size_t i = 0; i < rss.size(); ++i) {
        state.counters["rss_mb_" + std::to_string(i + 1)] = rss[i];
        state.counters["heap_mb_" + std::to_string(i + 1)] = heap[i];
    }
    if (rss.size() >= 3) {
        state.counters["rss_spread_from_third_pct"] = SpreadFromThirdPct(rss);
        state.counters["heap_spread_from_third_pct"] = SpreadFromThirdPct(heap);
        state.counters["rss_tenth_over_third"] = rss.back() / rss[2];
        state.counters["heap_tenth_over_third"] = heap[2] > 0 ? heap.back() / heap[2] : 0;
    }
    StopBook();
}
BENCHMARK(BM_TenReadThroughsMemory)->Iterations(10)->Unit(benchmark::kSecond);
