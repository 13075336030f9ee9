#include "Engine.h"
#include "Application.h"
#include "BookManifest.h"
#include "FrameLog.h"
#include "FileSettingsStore.h"
#include "UserSettings.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/detail/Heap.h"
#include "platform/core/detail/Worker.h"
#include "platform/core/detail/World.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/ContentFetch.h"
#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/routine/detail/RoutineScheduler.h"
#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace pb {
namespace {
struct Factory {
    const char* name;
    int order;
    SystemFactory make;
};
std::vector<Factory>& factories() {
    static std::vector<Factory> f;
    return f;
}
double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
// Hands over what the worker finished; a headless run that repeats exactly
// first waits for every job.
double PumpWorker(const EngineConfig& cfg) {
    const bool waitAll = cfg.deterministic && cfg.headless;
    // Such a run would wait for all a scene read ahead shows, decoded ahead.
    if (waitAll) SceneManager::EndDecodingAhead();
    return Worker::Pump(waitAll);
}
} // namespace

void RegisterSystemFactory(const char* name, int order, SystemFactory f) { factories().push_back({name, order, f}); }

Engine& Engine::Get() {
    static Engine e;
    return e;
}

void Engine::Init(const EngineConfig& cfg) {
    if (m_bInit) Shutdown();
    m_Config = cfg;
    Heap::KeepLargeBlocksApart();
    Time::Reset();
    Time::SetVirtualWallClock(cfg.headless, cfg.seed);
    Random::Seed(cfg.seed);
    Application::Reset(cfg.headless);
    Screen::SetSize(cfg.width, cfg.height);
    Input::Reset();
    Assets::SetRoot(cfg.contentRoot);
    BookManifest::Reset(); // read again by LoadStartScene: nothing of another book's stays
    Worker::Start(cfg.threadedWorker);
    UserSettings::Close(); // opened by LoadStartScene, once the book's title is known
    // Before the systems: opening the window is most of a start, and the
    // worker is idle meanwhile.
    for (const std::string& scene : cfg.readAhead) SceneManager::ReadAhead(scene, SceneDecode::AsDrawn);
    auto fs = factories();
    std::stable_sort(fs.begin(), fs.end(), [](const Factory& a, const Factory& b) { return a.order < b.order; });
    for (auto& f : fs) m_Systems.push_back(f.make());
    for (auto& s : m_Systems) s->Init(m_Config);
    m_LastTicks = NowSeconds();
    if (!cfg.frameLogPath.empty()) {
        std::string error;
        if (!FrameLog::Open(cfg.frameLogPath, error)) Debug::LogWarning(error);
    }
    // Scene loads mark their frame in the log (a load's frame is long by design).
    SceneManager::AddSceneLoadedListener(nullptr, [](Scene& s, LoadSceneMode) {
        if (FrameLog::IsOpen()) FrameLog::NoteEvent("load:" + s.Name());
    });
    m_bInit = true;
}

bool Engine::LoadStartScene(std::string& error) {
    if (!BookManifest::Load(error)) return false;
    if (const std::string& folder = m_Config.dataFolder; !folder.empty()) {
        // The content folder's own name, whatever the path's trailing slashes.
        const std::filesystem::path root = std::filesystem::path(m_Config.contentRoot).lexically_normal();
        const std::string name = UserSettings::DocumentName(
            BookManifest::Get().title, (root.has_filename() ? root : root.parent_path()).filename().string());
        UserSettings::Open(std::make_unique<FileSettingsStore>(folder, name), m_Config.freshSettings,
                           m_Config.threadedWorker && !(m_Config.headless && m_Config.deterministic),
                           std::make_unique<FileSettingsStore>(folder, UserSettings::EARLIER_DOCUMENT));
    }
    const std::string& start = BookManifest::Get().startScene;
    if (!SceneManager::LoadScene(start, LoadSceneMode::Single)) {
        error = "cannot load the start-up scene \"" + start + "\"";
        return false;
    }
    return true;
}

std::span<const FrameStep> Engine::FrameSteps() {
    static constexpr FrameStep kSteps[] = {
        {"PollEvents", [](Engine& e, double) { for (auto& s : e.m_Systems) s->PollEvents(); }},
        {"Input", [](Engine&, double) { Input::BeginFrame(); }},
        {"Downloads", [](Engine&, double) { ContentFetch::Pump(NowSeconds()); }},
        {"Worker", [](Engine& e, double) { e.m_WorkerWait = PumpWorker(e.m_Config); }},
        {"SceneLoads", [](Engine&, double) { SceneManager::ProcessLoads(); }},
        {"BeforeUpdate", [](Engine& e, double) { for (auto& s : e.m_Systems) s->BeforeUpdate(); }},
        {"Start", [](Engine&, double) { World::Get().RunStarts(); }},
        {"Update", [](Engine&, double) { World::Get().RunUpdates(); }},
        {"Routines", [](Engine&, double) { RoutineScheduler::Get().ResumeFrame(); }},
        {"AfterRoutines", [](Engine& e, double) { for (auto& s : e.m_Systems) s->AfterRoutines(); }},
        {"LateUpdate", [](Engine&, double) { World::Get().RunLateUpdates(); }},
        {"EndOfFrame", [](Engine&, double) { RoutineScheduler::Get().ResumeEndOfFrame(); }},
        {"Destroys", [](Engine&, double) { World::Get().ProcessDestroys(); }},
        {"SceneUnloads", [](Engine&, double) { SceneManager::ProcessUnloads(); }},
        {"Render", [](Engine& e, double) { for (auto& s : e.m_Systems) s->Render(); }},
        {"Audio", [](Engine& e, double dt) { for (auto& s : e.m_Systems) s->Audio(dt); }},
    };
    return kSteps;
}

bool Engine::RunFrame() {
    if (Application::IsQuitRequested()) return false;
    const double start = NowSeconds();
    double dt = m_Config.fixedDt;
    if (!m_Config.headless) {
        dt = std::clamp(start - m_LastTicks, 0.0, 0.1);
        m_LastTicks = start;
    }
    Time::Advance(dt);
    m_WorkerWait = 0;
    double renderMs = 0;
    for (const FrameStep& step : FrameSteps()) {
        if (!FrameLog::IsOpen() || &step != &RenderStep()) {
            step.run(*this, dt);
            continue;
        }
        const double from = NowSeconds();
        step.run(*this, dt);
        renderMs = (NowSeconds() - from) * 1e3;
    }
    // Whatever a scene did not show in its first frame is decoded from now on.
    Assets::StartLaterDecodes();
    if (FrameLog::IsOpen())
        FrameLog::EndFrame({(NowSeconds() - start - m_WorkerWait) * 1e3, m_WorkerWait * 1e3, renderMs});
    if (m_FrameHook) m_FrameHook();
    return !Application::IsQuitRequested();
}

const FrameStep& Engine::RenderStep() {
    static const FrameStep* render = [] {
        for (const FrameStep& s : FrameSteps())
            if (std::string_view(s.name) == "Render") return &s;
        return &FrameSteps().back();
    }();
    return *render;
}

void Engine::RunLoop() {
    while (RunFrame()) {
        const int fps = Application::TargetFrameRate();
        const double spent = NowSeconds() - m_LastTicks;
        if (fps > 0) {
            const double frame = 1.0 / fps;
            if (spent < frame) std::this_thread::sleep_for(std::chrono::duration<double>(frame - spent));
        } else if (spent < 1.0 / UNSET_FRAME_RATE) {
            // Before the book has said its frame rate (while its first scene
            // loads) a frame that spun would take the worker's core on a small
            // machine: wait for the worker instead, and go on as soon as it
            // hands something over.
            Worker::WaitForDone(1.0 / UNSET_FRAME_RATE - spent);
        }
    }
}

void Engine::Shutdown() {
    if (!m_bInit) return;
    m_FrameHook = nullptr;
    World::Get().Reset();
    SceneManager::Reset();
    UserSettings::Close();
    for (auto it = m_Systems.rbegin(); it != m_Systems.rend(); ++it) (*it)->Shutdown();
    m_Systems.clear();
    FrameLog::Close();
    Worker::Stop();
    ContentFetch::Reset();
    Assets::Clear();
    m_bInit = false;
}

} // namespace pb
