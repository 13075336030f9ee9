// The searching page's figures in the headless player's state dump: each
// one's state, whether it is drawn and where it stands.
#include "activities/AnimateTobbinTransform.h"
#include "activities/WardrobeBedShed.h"
#include "platform/app/StateDump.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

using json = nlohmann::json;

json Figure(const Ref<AnimateTobbinTransform>& ref) {
    const AnimateTobbinTransform* f = ref.Get();
    if (!f) return nullptr;
    const Vec3 at = f->GetGameObject()->GetTransform().Position();
    return {{"state", EnumNameOr(f->m_eState, "?")}, {"shown", f->IsShown()}, {"at", {at.x, at.y, at.z}}};
}

void Dump(json& root) {
    const WardrobeBedShed* w = WardrobeBedShed::g_Inst.Get();
    if (!w) return;
    root["wardrobeBedShed"] = {{"wardrobe", Figure(w->m_WardrobeTobbin)},
                               {"bed", Figure(w->m_BedTobbin)},
                               {"shed", Figure(w->m_ShedTobbin)},
                               {"silentTimer", w->m_fVoiceOffAnimTimer}};
}

const bool registered = (StateDump::AddProvider("wardrobeBedShed", Dump), true);

} // namespace
} // namespace pb
