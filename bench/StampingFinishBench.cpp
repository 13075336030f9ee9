// The stamping pages' finish (the hero's rage at the top, the sparkle over
// the screen, the glow and the fade to white, the spell) on the real book,
// frame by frame, on all four stamping pages, at 1920x1080 and 1280x720,
// drawn only where it changed and (the second argument 0) drawn whole every
// frame, so that what the damage tracking costs shows beside what it saves.
// Counters: the finish's median and worst frame against one blended copy of
// a screen-sized picture measured in the same run, and against the 22 ms a
// frame may take; and the frames' processor time, which a busy machine's
// neighbours do not lengthen as they do the wall time. Frames that finished a scene load (the next page streams in
// during the finish; a window makes its objects on such a frame by design)
// are counted apart.
#include "activities/TobbinAnim.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/core/SceneManager.h"
#include "platform/render/detail/RenderDevice.h"
#include "platform/render/detail/RenderSystem.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double BUDGET_MS = 22.0;

bool g_Loaded = false;  // a scene finished loading in the frame just run

// This thread's processor time in ms: on a shared machine a frame's wall
// time also counts the time it waited for a core, its processor time not.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The frame's wall time, and its processor time in `cpu`.
double FrameMs(double& cpu) {
    g_Loaded = false;
    const double c0 = ThreadCpuMs();
    const auto t0 = Clock::now();
    pb::Engine::Get().RunFrame();
    cpu = ThreadCpuMs() - c0;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool AtRestOn(pb::TheBook* b, pb::TheBook::PAGE_ID id) {
    const pb::Page* p = b ? b->GetCurrPage() : nullptr;
    return p && p->m_ThisPageID == id && !b->IsTurningPage() && !b->m_bTurningForward && !b->m_bTurningBackward &&
           b->m_eTurningState == pb::TheBook::TURNING_STATE::IDLE;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5))];
}

} // namespace

// Args: the screen's height (16:9), and 1 to draw only what changed or 0 to
// draw every frame whole. One iteration plays the finish of one stamping
// page, the four in turn.
void BM_StampingFinish(benchmark::State& state) {
    const int height = static_cast<int>(state.range(0));
    pb::EngineConfig cfg;
    cfg.headless = true;
    cfg.width = height * 16 / 9;
    cfg.height = height;
    cfg.deterministic = false;  // loads finish when the worker is done, as on a device
    cfg.drawEveryFrame = state.range(1) == 0;
    cfg.contentRoot = std::string(PB_BINARY_DIR) + "/book";
    pb::Debug::SetEcho(false);
    pb::Engine& e = pb::Engine::Get();
    e.Init(cfg);
    pb::SceneManager::AddSceneLoadedListener(nullptr, [](pb::Scene&, pb::LoadSceneMode) { g_Loaded = true; });
    std::string err;
    pb::TheBook* book = nullptr;
    if (e.LoadStartScene(err)) {
        // The worker decodes the main scene meanwhile: a minute at most.
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (!(book = pb::TheBook::g_Inst.Get()) && Clock::now() < until) e.RunFrame();
        for (int i = 0; i < 60; ++i) e.RunFrame();
    }
    if (!book) {
        state.SkipWithError(err.empty() ? "the book did not come up" : err.c_str());
        e.Shutdown();
        pb::Debug::SetEcho(true);
        return;
    }
    book->StartBookReadOnly();
    for (int i = 0; i < 300; ++i) e.RunFrame();
    std::vector<double> finish, finishCpu, perPageWorst;
    int loads = 0, page = 0;
    for (auto _ : state) {
        const pb::TheBook::PAGE_ID id = book->m_aStampingPages[static_cast<size_t>(page++ % 4)];
        book->RequestTurnToPage(id, true);
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (!AtRestOn(book, id) && Clock::now() < until) e.RunFrame();
        pb::TobbinAnim* hero = book->GetTobbinAnimScriptForPage(id);
        if (!AtRestOn(book, id) || !hero) {
            state.SkipWithError("a stamping page was not reached");
            break;
        }
        for (int f = 0; f < 60; ++f) e.RunFrame();  // settled, its text box up
        hero->OnClickNextPage();
        double worst = 0;
        for (int f = 0; f < 600 && hero->RunningRoutineCount("CorFinishPage") > 0; ++f) {
            double cpu = 0;
            const double ms = FrameMs(cpu);
            if (g_Loaded) {
                ++loads;
                continue;
            }
            finish.push_back(ms);
            finishCpu.push_back(cpu);
            worst = std::max(worst, ms);
        }
        perPageWorst.push_back(worst);
        for (int f = 0; f < 600 && book->IsTurningPage(); ++f) e.RunFrame();
    }
    const double reference = pb::RenderSystem::BlendedScreenCopyMs(*pb::RenderSystem::Device());
    const double median = Percentile(finish, 50), worst = finish.empty() ? 0 : *std::max_element(finish.begin(), finish.end());
    state.counters["reference_ms"] = reference;
    state.counters["median_ms"] = median;
    state.counters["p90_ms"] = Percentile(finish, 90);
    state.counters["cpu_median_ms"] = Percentile(finishCpu, 50);
    state.counters["cpu_worst_ms"] = finishCpu.empty() ? 0 : *std::max_element(finishCpu.begin(), finishCpu.end());
    state.counters["worst_ms"] = worst;
    state.counters["median_over_reference"] = reference > 0 ? median / reference : 0;
    state.counters["worst_over_reference"] = reference > 0 ? worst / reference : 0;
    state.counters["worst_over_budget_22ms"] = worst / BUDGET_MS;
    state.counters["frames_over_22ms"] =
        static_cast<double>(std::count_if(finish.begin(), finish.end(), [](double m) { return m > BUDGET_MS; }));
    state.counters["frames"] = static_cast<double>(finish.size());
    state.counters["load_frames_apart"] = loads;
    for (size_t i = 0; i < perPageWorst.size() && i < 4; ++i)
        state.counters["worst_ms_page" + std::to_string(i)] = perPageWorst[i];
    e.Shutdown();
    pb::Debug::SetEcho(true);
}
BENCHMARK(BM_StampingFinish)
    ->Args({1080, 1})
    ->Args({1080, 0})
    ->Args({720, 1})
    ->Args({720, 0})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
