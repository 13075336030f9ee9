#include "scenes/LoadMainScene.h"
#include "platform/core/SceneManager.h"
#include "platform/data/Reflect.h"

namespace pb {

void LoadMainScene::Reflect(TypeBuilder<LoadMainScene>&) {}
PB_REGISTER_TYPE(LoadMainScene)

void LoadMainScene::Start() { StartRoutine("LoadSceneAsync", LoadSceneAsync()); }

Routine LoadMainScene::LoadSceneAsync() {
    co_await EndOfFrame();
    AsyncOperation op = SceneManager::LoadSceneAsync("Main", LoadSceneMode::Single);
    while (!op.IsDone()) co_await NextFrame();
}

} // namespace pb
