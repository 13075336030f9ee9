#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include <array>

namespace pb {

class Page;

// The book controller: the page shown, the reading mode, the page turns, and
// the reading state the pages share (visited map locations, narration, rage).
class TheBook : public Behaviour {
public:
    PB_ENUM_CLASS(PAGE_ID, TITLE, BED, TREE, DRESS_UP, SEARCHING, SEARCH, MAP, FARMER_1, STAMP_FARMER, FARMER_2, FLORIST_1,
            STAMP_FLORIST, FLORIST_2, SHOP_ARRIVAL, SHOP_1, STAMP_SHOP, SHOP_2, STAMP_FRUSTRATION, KIDS, PARCEL,
            LAUGHING, CREDITS, _PAGE_COUNT_)
    PB_ENUM_CLASS(BOOK_MODE, READ_AND_PLAY, READ_ONLY, NUM_MODES)
    PB_ENUM_CLASS(CANVAS_TYPE, BASIC_PAGE, MAIN_MENU, DRESSING_SCREEN, WARDROBE_BED_SHED_SCREEN, SEARCH_SCREEN,
                  MAP_SCREEN, CREDITS, _CANVAS_TYPE_COUNT_)
    PB_ENUM_CLASS(MAP_LOCATIONS, FARM, FLORIST, SHOP, MAX)
    PB_ENUM_CLASS(TOBBIN_LOCATION_ON_MAP, HOME, FARM, FLORIST, SHOP, MAX)
    PB_ENUM_CLASS(TURNING_STATE, IDLE, TRYING_TO_TURN_FORWARD, TRYING_TO_TURN_BACKWARD)
    PB_ENUM_CLASS(ANIM_STATE, IDLE, TURNING_FORWARDS, TURNING_BACKWARDS)
    static constexpr int PAGE_COUNT = static_cast<int>(PAGE_ID::_PAGE_COUNT_);

    static inline Ref<TheBook> g_Inst;
    static void Reflect(TypeBuilder<TheBook>& t);

    void Awake() override;
    void OnDestroy() override;

    // Visited map locations.
    bool HaveVisited(MAP_LOCATIONS eLocation) const;
    void ResetMapLocationsVisited();
    PAGE_ID GetMapOrFrustratedPageID() const;
    Page* ChoosePageBasedOnLocationsVisited();

    // Applies a page's visited flags when a turn onto it has finished: reset
    // first, then farm, florist, shop.
    void RecordVisits(const Page& page);

    Page* GetPage(PAGE_ID ePage);
    Page* GetCurrPage() const { return m_CurrPage.Get(); }
    bool IsReadOnly() const { return m_eMode == BOOK_MODE::READ_ONLY; }
    bool IsReadAndPlay() const { return m_eMode == BOOK_MODE::READ_AND_PLAY; }

    BOOK_MODE m_eMode = BOOK_MODE::READ_ONLY;
    Ref<Page> m_TitlePage;
    Ref<Page> m_CurrPage;
    std::array<bool, 3> m_abHaveVisited{};
    TOBBIN_LOCATION_ON_MAP m_eTobbinLocationOnMap = TOBBIN_LOCATION_ON_MAP::HOME;
};

} // namespace pb
