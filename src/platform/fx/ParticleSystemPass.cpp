#include "ParticleSystem.h"
#include "platform/app/EngineConfig.h"
#include "platform/core/Time.h"

namespace pb {
namespace {

// Simulates every active particle system once a frame, after Update, the
// routines and animation, so that rates and sizes set this frame apply now.
class ParticleSystemPass final : public EngineSystem {
public:
    void AfterRoutines() override {
        const float dt = Time::DeltaTime();
        const auto& all = ParticleSystem::All();
        for (size_t i = 0; i < all.size(); ++i)
            if (ParticleSystem* ps = all[i]; ps->IsActiveAndEnabled()) ps->Simulate(dt);
    }
};

} // namespace
PB_REGISTER_SYSTEM(ParticleSystemPass, 110)
} // namespace pb
