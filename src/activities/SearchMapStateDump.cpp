// The search and the map in the headless player's state dump: what is left to
// find, and what the map shows with the narration next in turn.
#include "activities/Map.h"
#include "activities/SearchPage.h"
#include "platform/app/StateDump.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UIImage.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

using json = nlohmann::json;

// Three outcomes: true or false for the object's own active flag, and null when the reference is
// empty. A parent that is switched off does not show here, since only the object itself is asked.
json Shown(const Ref<GameObject>& go) {
    const GameObject* g = go.Get();
    return g ? json(g->IsActiveSelf()) : json(nullptr);
}

// Null stands both for a missing image and for an image without a sprite.
json SpriteName(const Ref<UIImage>& image) {
    const UIImage* i = image.Get();
    return i && i->GetSprite() ? json(i->GetSprite()->Name()) : json(nullptr);
}

void Dump(json& root) {
    // Each section is written only if its instance exists, so an absent key means no such activity
    // rather than one with nothing to show. In read-only mode the four things report false from
    // the start, because the page's init hides them; false there does not mean found.
    if (const SearchPage* s = SearchPage::g_Inst.Get()) {
        // A thing is still to find while its tap target is shown.
        root["search"] = {{"targets",
                           {{"candle", Shown(s->m_SearchingButtonCandle)},
                            {"potion", Shown(s->m_SearchingButtonPotionBottle)},
                            {"spellBook", Shown(s->m_SearchingButtonSpellBook)},
                            {"pants", Shown(s->m_SearchingButtonPants)},
                            {"wand", Shown(s->m_SearchingButtonWand)}}},
                          {"markers",
                           {{"candle", Shown(s->m_CandleStickParticleSystemContainer)},
                            {"potion", Shown(s->m_PotionBottleParticleSystemContainer)},
                            {"spellBook", Shown(s->m_SpellBookParticleSystemContainer)},
                            {"pants", Shown(s->m_PantsParticleSystemContainer)}}}};
    }
    // The sprite names below tell a visited place from one still to visit, since the stall and
    // shop images are swapped and not hidden.
    if (const Map* m = Map::g_Inst.Get()) {
        const GameObject* hero = m->m_TobbinSprite.Get();
        // Without a hero the position is a default Vec3, so the hero entry keeps its three
        // numbers.
        const Vec3 at = hero ? hero->GetTransform().Position() : Vec3{};
        root["map"] = {{"nextNarration", m->m_iNextMultipleNarraionSound},
                       {"hero", {at.x, at.y, at.z}},
                       {"shown",
                        {{"farmer", Shown(m->m_FarmerSprite)},
                         {"sheep", Shown(m->m_SheepSprite)},
                         {"florist", Shown(m->m_FloristSprite)},
                         {"shopKeeper", Shown(m->m_ShopKeeperSprite)},
                         {"FarmButton", Shown(m->m_FarmButton)},
                         {"FloristButton", Shown(m->m_FloristButton)},
                         {"ShopButton", Shown(m->m_ShopButton)}}},
                       {"flowerStall", SpriteName(m->m_FlowerStallImage)},
                       {"shop", SpriteName(m->m_ShopImage)}};
    }
}

// Registers the provider during static initialization; the variable only gives the call a place to
// run.
const bool registered = (StateDump::AddProvider("searchAndMap", Dump), true);

} // namespace
} // namespace pb
