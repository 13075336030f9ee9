#include "Animator.h"
#include "platform/app/EngineConfig.h"
#include "platform/core/Time.h"

namespace pb {
namespace {

// Steps every active animator once a frame, after Update and the routines,
// so that what the behaviours asked for this frame shows in this frame.
class AnimationSystem final : public EngineSystem {
public:
    void AfterRoutines() override {
        const float dt = Time::DeltaTime();
        const auto& all = Animator::All();
        // By index: an event may create or destroy animators.
        for (size_t i = 0; i < all.size(); ++i)
            if (Animator* a = all[i]; a->IsActiveAndEnabled()) a->Step(dt);
    }
};

} // namespace
PB_REGISTER_SYSTEM(AnimationSystem, 100)
} // namespace pb
