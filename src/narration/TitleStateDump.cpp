// The title's letters in the headless player's state dump: where the
// sequence is and how many letters are up.
#include "narration/TitleLetters.h"
#include "platform/app/StateDump.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

void Dump(nlohmann::json& root) {
    const TitleLetters* t = TitleLetters::g_Inst.Get();
    if (!t) return;
    int shown = 0;
    for (const auto& l : t->m_aLetters) shown += l && l->IsActiveSelf();
    root["title"] = {{"state", EnumNameOr(t->m_eState, "?")}, {"timer", t->m_fTimer}, {"lettersShown", shown}};
}

const bool registered = (StateDump::AddProvider("title", Dump), true);

} // namespace
} // namespace pb
