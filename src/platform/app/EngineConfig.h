#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pb {

struct EngineConfig {
    bool headless = true;
    bool fullscreen = true;
    int width = 1280;
    int height = 720;
    double fixedDt = 1.0 / 30.0; // headless frame step
    uint64_t seed = 1;
    std::string contentRoot = "book";
    std::string recordAudioPath; // headless: the whole mix as a WAV file
    std::string frameLogPath;    // a line of timings a frame (FrameLog)
    // Every frame drawn whole and shown, instead of only what changed: the
    // reference that drawing only what changed is compared with.
    bool drawEveryFrame = false;
    // Headless runs wait for the worker at each frame start, so that loads
    // finish on the same frame every run.
    bool deterministic = true;
    bool threadedWorker = true;
    bool sizeGiven = false;
    // Where the settings live between runs, a document for each book (see
    // UserSettings); empty: nowhere, nothing is read or written.
    std::string dataFolder;
    bool freshSettings = false; // what was saved is ignored (and then overwritten)
    // Scenes the start-up scene goes on to load as drawn: read on the worker
    // from the start, while the window and the systems are made
    // (SceneManager::ReadAhead).
    std::vector<std::string> readAhead;
};

// A subsystem the frame loop drives (drawing, audio, the window's events).
// Registered once with PB_REGISTER_SYSTEM; the engine makes one of each.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void Init(const EngineConfig&) {}
    virtual void Shutdown() {}
    virtual void PollEvents() {}   // before the frame's input is applied
    virtual void BeforeUpdate() {} // after input: pointer events to the UI
    virtual void AfterRoutines() {} // after Update and the routines: animation, particles
    virtual void Render() {}
    virtual void Audio(double) {}  // after drawing; headless devices pull this much time
};

using SystemFactory = std::unique_ptr<EngineSystem> (*)();
void RegisterSystemFactory(const char* name, int order, SystemFactory f);

} // namespace pb

#define PB_REGISTER_SYSTEM(T, ORDER)                                                                                   \
    namespace {                                                                                                        \
    const bool pb_system_##T = (::pb::RegisterSystemFactory(                                                           \
                                    #T, ORDER, []() -> std::unique_ptr<::pb::EngineSystem> { return std::make_unique<T>(); }),                       \
                                true);                                                                                 \
    }
