#include "scenes/LoadMainScene.h"
#include "platform/core/SceneManager.h"
#include "platform/data/Reflect.h"

namespace pb {

void LoadMainScene::Reflect(TypeBuilder<LoadMainScene>& t) {
    t.Describe("In the start-up scene: loads the main scene after the first frame");
}
PB_REGISTER_TYPE(LoadMainScene)

void LoadMainScene::Start() { StartRoutine("LoadSceneAsync", LoadSceneAsync()); }

Routine LoadMainScene::LoadSceneAsync() {
    co_await EndOfFrame();
    // The title is drawn as soon as its own pictures are in; the book's other
    // pictures follow on the worker.
    AsyncOperation op = SceneManager::LoadSceneAsync(SCENE, LoadSceneMode::Single, SceneDecode::AsDrawn);
    while (!op.IsDone()) co_await NextFrame();
}

} // namespace pb
