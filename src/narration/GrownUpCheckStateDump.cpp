// The credits' grown-up check in the headless player's state dump: whether
// it is asking, for which link, the question and the three answers in the
// order of their buttons, and which is right (so that a script can pass it).
#include "narration/GrownUpCheck.h"
#include "platform/app/StateDump.h"
#include "platform/ui/Text.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

using json = nlohmann::json;

void Dump(json& root) {
    const GrownUpCheck* c = GrownUpCheck::g_Inst.Get();
    if (!c) return;
    const Text* q = c->m_QuestionText.Get();
    root["grownUpCheck"] = {{"asking", c->IsAsking()},
                            {"link", c->IsAsking() ? json(c->Link()) : json(nullptr)},
                            {"question", c->IsAsking() && q ? json(q->GetText()) : json(nullptr)},
                            {"answers", c->IsAsking() ? json(c->Answers()) : json::array()},
                            {"right", c->IsAsking() ? json(c->RightAnswer()) : json(nullptr)}};
}

const bool registered = (StateDump::AddProvider("grownUpCheck", Dump), true);

} // namespace
} // namespace pb
