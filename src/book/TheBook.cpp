#include "book/TheBook.h"
#include "book/Page.h"
#include "platform/data/Reflect.h"
#include "scenes/MySceneManager.h"

namespace pb {

void TheBook::Reflect(TypeBuilder<TheBook>& t) {
    t.Field("m_TitlePage", &TheBook::m_TitlePage);
}
PB_REGISTER_TYPE(TheBook)

void TheBook::Awake() { g_Inst = this; }

void TheBook::OnDestroy() {
    if (g_Inst.Get() == this) g_Inst.Reset();
}

bool TheBook::HaveVisited(MAP_LOCATIONS eLocation) const {
    int i = static_cast<int>(eLocation);
    return i >= 0 && i < 3 && m_abHaveVisited[static_cast<size_t>(i)];
}

void TheBook::ResetMapLocationsVisited() {
    m_eTobbinLocationOnMap = TOBBIN_LOCATION_ON_MAP::HOME;
    m_abHaveVisited = {false, false, false};
}

TheBook::PAGE_ID TheBook::GetMapOrFrustratedPageID() const {
    return HaveVisited(MAP_LOCATIONS::FARM) && HaveVisited(MAP_LOCATIONS::FLORIST) && HaveVisited(MAP_LOCATIONS::SHOP)
               ? PAGE_ID::STAMP_FRUSTRATION
               : PAGE_ID::MAP;
}

void TheBook::RecordVisits(const Page& p) {
    if (p.m_bResetVisited) ResetMapLocationsVisited();
    if (p.m_bHaveVisitedFarm) {
        m_abHaveVisited[static_cast<size_t>(MAP_LOCATIONS::FARM)] = true;
        m_eTobbinLocationOnMap = TOBBIN_LOCATION_ON_MAP::FARM;
    }
    if (p.m_bHaveVisitedFlorist) {
        m_abHaveVisited[static_cast<size_t>(MAP_LOCATIONS::FLORIST)] = true;
        m_eTobbinLocationOnMap = TOBBIN_LOCATION_ON_MAP::FLORIST;
    }
    if (p.m_bHaveVisitedShop) {
        m_abHaveVisited[static_cast<size_t>(MAP_LOCATIONS::SHOP)] = true;
        m_eTobbinLocationOnMap = TOBBIN_LOCATION_ON_MAP::SHOP;
    }
}

Page* TheBook::ChoosePageBasedOnLocationsVisited() { return GetPage(GetMapOrFrustratedPageID()); }

Page* TheBook::GetPage(PAGE_ID ePage) {
    MySceneManager* reg = MySceneManager::g_Inst.Get();
    return reg ? reg->GetPage(ePage) : nullptr;
}

} // namespace pb
