#pragma once
#include "platform/core/Behaviour.h"

namespace pb {

// On the start-up scene: after its first frame has been drawn, replaces it
// with the main scene "Main".
class LoadMainScene : public Behaviour {
public:
    // Loaded as drawn; read ahead from the start when the engine is told so
    // (EngineConfig::readAhead).
    static constexpr const char* SCENE = "Main";
    static void Reflect(TypeBuilder<LoadMainScene>& t);
    void Start() override;

private:
    Routine LoadSceneAsync();
};

} // namespace pb
