// The dress-up page's part of the headless player's state dump: the flow's
// step and each garment's state, place and the pyjama piece it covers.
#include "activities/DressUpController.h"
#include "platform/app/StateDump.h"
#include "platform/ui/UIImage.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

using json = nlohmann::json;

json Garment(const DragClothes& c) {
    const Vec3 p = c.GetTransform().Position();
    const Transform* parent = c.GetTransform().Parent();
    const GameObject* piece = c.m_ItemToReplace.Get();
    // A missing piece gives pyjamaShown false and a missing image gives pyjamaAlpha 0, so these
    // values alone do not tell an unset reference from a hidden or fully faded piece.
    const UIImage* pieceImage = c.m_ItemToReplaceImage.Get();
    return {{"name", c.GetGameObject()->Name()},
            {"item", EnumValue(c.m_eItem)},
            {"state", EnumValue(c.m_eState)},
            {"position", {p.x, p.y, p.z}},
            {"parent", parent ? json(parent->GetGameObject()->Name()) : json(nullptr)},
            {"pyjamaShown", piece && piece->IsActiveSelf()},
            {"pyjamaAlpha", pieceImage ? pieceImage->GetColor().a : 0.0f}};
}

void Dump(json& root) {
    const DressUpController* c = DressUpController::g_Inst.Get();
    // With no controller the dressUp key is left out altogether.
    if (!c) return;
    json items = json::array();
    // An empty slot becomes null instead of being skipped, so positions match m_aItems: with slot
    // 1 empty, the garment in slot 2 is still at index 2.
    for (auto& item : c->m_aItems) items.push_back(item ? Garment(*item) : json(nullptr));
    root["dressUp"] = {{"state", EnumValue(c->m_eState)},
                       {"dressed", c->AreAllClothesInCorrectPos()},
                       {"noVoiceTimer", c->m_fNoVoiceAnimTimer},
                       {"items", std::move(items)}};
}

// Exists for its initializer: AddProvider runs during static initialization, and the comma
// expression supplies the true that is stored.
const bool registered = (StateDump::AddProvider("dressUp", Dump), true);

} // namespace
} // namespace pb
