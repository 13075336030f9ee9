// Arbitrary bytes as a scene file: the loader, every registered behaviour's
// construction and Awake, and the scene's destruction must survive them.
#include "FuzzEngine.h"
#include "FuzzTarget.h"
#include "platform/core/SceneManager.h"
#include "platform/core/detail/World.h"
#include <string_view>

PB_FUZZ_TARGET(scene_loader) {
    pb::fuzz::EnsureEngine();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    pb::SceneManager::LoadSceneFromText(text, "Fuzz", pb::LoadSceneMode::Additive);
    // A couple of frames so that Start, Update and the routines run too.
    pb::Engine::Get().RunFrame();
    pb::Engine::Get().RunFrame();
    pb::World::Get().Reset();
    pb::Debug::Clear();
}
