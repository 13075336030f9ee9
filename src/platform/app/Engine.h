#pragma once
#include "EngineConfig.h"
#include <functional>
#include <memory>
#include <string>
#include <span>
#include <vector>

namespace pb {

class Engine;

// One step of a frame: RunFrame runs Engine::FrameSteps() in order. The
// engine's map (src/platform/README.md) lists the same names in the same
// order, and a test holds the two together.
struct FrameStep {
    const char* name;
    void (*run)(Engine& engine, double dt);
};

// The frame loop, driven from outside one frame at a time:
//
//   Engine& e = Engine::Get();
//   e.Init(config);
//   if (!e.LoadStartScene(error)) ...;
//   while (e.RunFrame()) {}   // or one call per browser animation frame
//   e.Shutdown();
class Engine {
public:
    static Engine& Get();

    void Init(const EngineConfig& cfg);
    // Loads the start-up scene that the content folder's book.json names,
    // and opens what this book remembers in the configured data folder.
    bool LoadStartScene(std::string& error);
    // One frame; false once the application has been asked to quit.
    bool RunFrame();
    static std::span<const FrameStep> FrameSteps();
    // Desktop: frames paced by the target frame rate until quit.
    void RunLoop();
    void Shutdown();

    // Called at the end of every frame, for tests that compare frames and
    // tools that record them; empty for none.
    void SetFrameHook(std::function<void()> hook) { m_FrameHook = std::move(hook); }

    const EngineConfig& Config() const { return m_Config; }
    bool IsInitialized() const { return m_bInit; }
    template <class T> T* FindSystem() const {
        for (auto& s : m_Systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

private:
    // The pace of a window whose book has set no frame rate yet.
    static constexpr int UNSET_FRAME_RATE = 60;
    static const FrameStep& RenderStep();
    EngineConfig m_Config;
    std::vector<std::unique_ptr<EngineSystem>> m_Systems;
    bool m_bInit = false;
    double m_LastTicks = 0;
    double m_WorkerWait = 0;  // seconds this frame's Worker step waited
    std::function<void()> m_FrameHook;
};

} // namespace pb
