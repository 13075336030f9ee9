#pragma once
#include "EngineConfig.h"
#include <memory>
#include <string>
#include <vector>

namespace pb {

// The frame loop. One call of RunFrame is one frame, in this order: input,
// Start and Update of the behaviours, routines (frame waits, elapsed waits,
// finished operations), animation, LateUpdate, end-of-frame routines,
// destruction and unloads, drawing, audio.
class Engine {
public:
    static Engine& Get();

    void Init(const EngineConfig& cfg);
    // Loads the start-up scene that the content folder's book.json names.
    bool LoadStartScene(std::string& error);
    // One frame; false once the application has been asked to quit.
    bool RunFrame();
    // Desktop: frames paced by the target frame rate until quit.
    void RunLoop();
    void Shutdown();

    const EngineConfig& Config() const { return m_Config; }
    bool IsInitialized() const { return m_bInit; }
    template <class T> T* FindSystem() const {
        for (auto& s : m_Systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

private:
    EngineConfig m_Config;
    std::vector<std::unique_ptr<EngineSystem>> m_Systems;
    bool m_bInit = false;
    double m_LastTicks = 0;
};

} // namespace pb
