// Arbitrary bytes as an animator controller file, loaded as a scene's field
// loads one (read, parsed, checked, its keyed assets decoded), then played by
// an animator on a small object for a few steps with every parameter set, so
// that transitions, curves and events run too.
#include "FuzzEngine.h"
#include "FuzzTarget.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/GameObject.h"
#include "platform/core/detail/World.h"
#include "platform/data/detail/Assets.h"
#include <fstream>

PB_FUZZ_TARGET(animator_controller) {
    pb::fuzz::EnsureEngine();
    std::ofstream(pb::fuzz::ContentRoot() / "fuzz.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    pb::ContentErrors errors;
    auto c = pb::AnimatorController::LoadNow("fuzz.json", errors);
    pb::Assets::Clear(); // the next input is another file of the same name
    if (!c) return;
    pb::GameObject* go = pb::GameObject::Create("Fuzz", nullptr);
    pb::GameObject::Create("Leaf", &go->GetTransform());
    pb::Animator* a = go->AddComponent<pb::Animator>();
    a->SetController(c);
    for (float dt : {0.0f, 0.1f, 0.5f, 2.0f}) {
        for (const auto& p : c->parameters) {
            a->SetTrigger(p.name);
            a->SetBool(p.name, dt > 0.2f);
        }
        a->Step(dt);
    }
    pb::World::Get().Reset();
    pb::Debug::Clear();
}
