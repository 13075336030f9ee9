// Arbitrary bytes as a scene file: the loader, every registered behaviour's
// construction and Awake, and the scene's destruction must survive them.
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/core/SceneManager.h"
#include "platform/core/detail/World.h"
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool init = [] {
        pb::EngineConfig cfg;
        cfg.headless = true;
        cfg.threadedWorker = false;
        cfg.contentRoot = "fuzz-content-root-that-does-not-exist";
        pb::Debug::SetEcho(false);
        pb::Engine::Get().Init(cfg);
        return true;
    }();
    (void)init;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    pb::SceneManager::LoadSceneFromText(text, "Fuzz", pb::LoadSceneMode::Additive);
    // A couple of frames so that Start, Update and the routines run too.
    pb::Engine::Get().RunFrame();
    pb::Engine::Get().RunFrame();
    pb::World::Get().Reset();
    pb::Debug::Clear();
    return 0;
}
