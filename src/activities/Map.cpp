/*
 * Sets up the story's map from the visits recorded in TheBook and picks its narration. InitPage
 * does the work before the page is seen: it resets a finished day, sets the background, places the
 * hero, and shows or hides what belongs to each place. The narration comes from one turn counter,
 * which InitPage advances with the words on and StartPageAfterPageTurn with the words off.
 * UnloadPage takes the background away again; the counter is left alone, so the next showing
 * continues the turn.
 */
#include "activities/Map.h"
#include "activities/MapPageFns.h"
#include "book/MyCanvas.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/data/Reflect.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UIImage.h"
#include "narration/ReadingSpeed.h"

namespace pb {

void Map::Reflect(TypeBuilder<Map>& t) {
    t.Describe("The map page: the hero at the last place visited, the places still to visit, their buttons")
        .Field("m_TobbinLocations", &Map::m_TobbinLocations,
               "Where the hero stands: at home, the farm, the florist, the shop")
        .Field("m_TobbinSprite", &Map::m_TobbinSprite, "The hero on the map")
        .Field("m_FarmerSprite", &Map::m_FarmerSprite, "The farmer, shown while the farm is still to visit")
        .Field("m_SheepSprite", &Map::m_SheepSprite, "The sheep, shown while the farm is still to visit")
        .Field("m_FloristSprite", &Map::m_FloristSprite, "The florist, shown while the florist is still to visit")
        .Field("m_ShopKeeperSprite", &Map::m_ShopKeeperSprite, "The shopkeeper, shown while the shop is still to visit")
        .Field("m_FlowerStallImage", &Map::m_FlowerStallImage, "The flower stall")
        .Field("m_ShopImage", &Map::m_ShopImage, "The shop")
        .Field("m_FlowerStallImageNormal", &Map::m_FlowerStallImageNormal,
               "The flower stall's picture before the visit")
        .Field("m_FlowerStallImageGrey", &Map::m_FlowerStallImageGrey, "The flower stall's picture after the visit")
        .Field("m_ShopImageNormal", &Map::m_ShopImageNormal, "The shop's picture before the visit")
        .Field("m_ShopImageGrey", &Map::m_ShopImageGrey, "The shop's picture after the visit")
        .Field("m_FarmButton", &Map::m_FarmButton, "The farm's button, shown while it is still to visit")
        .Field("m_FloristButton", &Map::m_FloristButton, "The florist's button")
        .Field("m_ShopButton", &Map::m_ShopButton, "The shop's button")
        .Field("m_aMultipleNarration", &Map::m_aMultipleNarration,
               "The map's clip by the number of places visited (words off)")
        .Method("InitPage", &Map::InitPage, "The map's init")
        .Method("PositionTobbin", &Map::PositionTobbin, "Puts the hero at the last place visited")
        .Method("StartPageAfterPageTurn", &Map::StartPageAfterPageTurn, "Starts the map's narration after the turn")
        .Method("UnloadPage", &Map::UnloadPage, "The map's unload");
}
PB_REGISTER_TYPE(Map)

namespace {
// An unset reference is passed over, so a map without one of its sprites or buttons still sets up
// the rest.
void Show(const Ref<GameObject>& go, bool bShow) {
    if (GameObject* g = go.Get()) g->SetActive(bShow);
}
} // namespace

void Map::Awake() {
    BindInstance(g_Inst, this);
    // These are the clips for the words-off case; the elements used with the words on are reached
    // through MapPageFns instead.
    for (const AudioClipRef& c : m_aMultipleNarration) ReadingSpeed::Register(c);
}
void Map::OnDestroy() { ReleaseInstance(g_Inst, this); }

void Map::InitPage() {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    using L = TheBook::MAP_LOCATIONS;
    // Reached again with every place done (paging back): the day starts over.
    if (book->HaveVisited(L::FARM) && book->HaveVisited(L::FLORIST) && book->HaveVisited(L::SHOP))
        book->ResetMapLocationsVisited();
    // The background is taken from the book's own map page. If the page is not found the
    // background stays as it was, and the rest of the setup goes on.
    Page* page = book->GetPage(book->m_MapPage);
    if (MyCanvas* canvas = MyCanvas::g_Inst.Get(); canvas && page) canvas->SetMapScreenBackground(page->m_PageImage);
    PositionTobbin();

    // Read after the possible reset above, so a day that starts over shows all three places as
    // still to visit. Reading them earlier would leave the old visits on the map.
    const bool farm = book->HaveVisited(L::FARM), florist = book->HaveVisited(L::FLORIST),
               shop = book->HaveVisited(L::SHOP);
    Show(m_FarmerSprite, !farm);
    Show(m_SheepSprite, !farm);
    Show(m_FarmButton, !farm);
    Show(m_FloristSprite, !florist);
    Show(m_FloristButton, !florist);
    // The stall and the shop stay on the map after a visit and only change picture, while their
    // people and buttons disappear. The farm has no picture to swap, so its visit only hides
    // things.
    if (UIImage* stall = m_FlowerStallImage.Get()) stall->SetSprite(florist ? m_FlowerStallImageGrey : m_FlowerStallImageNormal);
    Show(m_ShopKeeperSprite, !shop);
    Show(m_ShopButton, !shop);
    if (UIImage* s = m_ShopImage.Get()) s->SetSprite(shop ? m_ShopImageGrey : m_ShopImageNormal);

    // With the words off the counter must not move here: StartPageAfterPageTurn uses it after the
    // turn and advances it itself. Advancing in both would skip a clip at each showing.
    if (!book->m_bWantText) return;
    MapPageFns* fns = MapPageFns::g_Inst.Get();
    NarrationContainer* narrations = fns ? fns->m_NarrationElements.Get() : nullptr;
    const int n = narrations ? narrations->Count() : 0;
    // The counter also serves the clip list, whose length may differ, so it is checked against
    // this container before use. Out of range, no element is set and the counter stays put.
    if (n < 1 || m_iNextMultipleNarraionSound >= n) return;
    if (NarrationElement* e = narrations->At(m_iNextMultipleNarraionSound)) book->SetNarrationElement(e, false);
    // Moves on even when the element was null, so one empty entry cannot hold up the turn. With
    // three elements the showings use 0, 1, 2 and then 0 again.
    if (++m_iNextMultipleNarraionSound >= n) m_iNextMultipleNarraionSound = 0;
}

void Map::PositionTobbin() {
    TheBook* book = TheBook::g_Inst.Get();
    GameObject* hero = m_TobbinSprite.Get();
    if (!book || !hero) return;
    // The location's numeric value is the index into m_TobbinLocations, so the authored marks must
    // follow the order of the enum. A negative value would become a huge size_t and be turned away
    // by the range check, leaving the hero where he is.
    const size_t at = static_cast<size_t>(book->m_eTobbinLocationOnMap);
    if (at >= m_TobbinLocations.size()) return;
    if (Transform* mark = m_TobbinLocations[at].Get()) hero->GetTransform().SetPosition(mark->Position());
}

void Map::StartPageAfterPageTurn() {
    TheBook* book = TheBook::g_Inst.Get();
    // With the words on, the element chosen before the turn is already queued.
    if (!book || book->m_bWantText || m_aMultipleNarration.empty()) return;
    const int n = static_cast<int>(m_aMultipleNarration.size());
    if (m_iNextMultipleNarraionSound < 0 || m_iNextMultipleNarraionSound >= n) return;
    // Taken before the counter moves, so the clip started below is the one whose turn it was; with
    // two clips and the counter at 1, clip 1 plays and the counter wraps to 0.
    const AudioClipRef clip = m_aMultipleNarration[static_cast<size_t>(m_iNextMultipleNarraionSound)];
    if (++m_iNextMultipleNarraionSound >= n) m_iNextMultipleNarraionSound = 0;
    book->StartNarrationSound(clip);
}

void Map::UnloadPage() {
    if (MyCanvas* canvas = MyCanvas::g_Inst.Get()) canvas->SetMapScreenBackground(nullptr);
}

} // namespace pb
