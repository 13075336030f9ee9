#include "activities/SearchPageFns.h"
#include "activities/SearchPage.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/data/Reflect.h"

namespace pb {

void SearchPageFns::Reflect(TypeBuilder<SearchPageFns>& t) {
    t.Field("m_NarrationElementSearchCandle", &SearchPageFns::m_NarrationElementSearchCandle)
        .Field("m_NarrationElementSearchPants", &SearchPageFns::m_NarrationElementSearchPants)
        .Field("m_NarrationElementSearchPotionBottle", &SearchPageFns::m_NarrationElementSearchPotionBottle)
        .Field("m_NarrationElementSearchSpellBook", &SearchPageFns::m_NarrationElementSearchSpellBook)
        .Field("m_NarrationElementSearchWand", &SearchPageFns::m_NarrationElementSearchWand)
        .Field("m_NormalNarrationContainer", &SearchPageFns::m_NormalNarrationContainer)
        .Field("m_InitialNarrationContainer", &SearchPageFns::m_InitialNarrationContainer)
        .Method("SearchPagePreActivateFunction", &SearchPageFns::SearchPagePreActivateFunction)
        .Method("SearchPageInitFunction", &SearchPageFns::SearchPageInitFunction)
        .Method("SearchPageNextPageButtonThrobOverride", &SearchPageFns::SearchPageNextPageButtonThrobOverride)
        .Method("SearchPageUnloadFn", &SearchPageFns::SearchPageUnloadFn);
}
PB_REGISTER_TYPE(SearchPageFns)

void SearchPageFns::Awake() { BindInstance(g_Inst, this); }

void SearchPageFns::OnDestroy() { ReleaseInstance(g_Inst, this); }

void SearchPageFns::SearchPagePreActivateFunction() {
    if (SearchPage* s = SearchPage::g_Inst.Get()) s->SearchPagePreActivateFunction();
}

void SearchPageFns::SearchPageInitFunction() {
    if (SearchPage* s = SearchPage::g_Inst.Get()) s->SearchPageInitFunction();
}

void SearchPageFns::SearchPageNextPageButtonThrobOverride() {
    if (SearchPage* s = SearchPage::g_Inst.Get()) s->NextPageButtonThrobOverride();
}

void SearchPageFns::SearchPageUnloadFn() {
    if (SearchPage* s = SearchPage::g_Inst.Get()) s->SearchPageUnloadFunction();
}

} // namespace pb
