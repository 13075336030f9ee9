/*
 * Passes the search page's hooks from the page's own scene to the SearchPage activity, and exposes
 * that scene's narration records for lookup through g_Inst. Control runs one way: a hook is called
 * here, SearchPage::g_Inst is looked up at that moment, and the matching method does the work. No
 * search state is kept here, so the progress of the search has to be sought in SearchPage.
 */
#include "activities/SearchPageFns.h"
#include "activities/SearchPage.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/data/Reflect.h"

namespace pb {

// The registered names are strings, separate from the C++ identifiers: renaming a member does not
// change them, so both have to be kept in step by hand.
void SearchPageFns::Reflect(TypeBuilder<SearchPageFns>& t) {
    t.Describe("The search page's hook targets and passages (in its scene), forwarding to SearchPage")
        .Field("m_NarrationElementSearchCandle", &SearchPageFns::m_NarrationElementSearchCandle,
               "Read when the first thing is found")
        .Field("m_NarrationElementSearchPants", &SearchPageFns::m_NarrationElementSearchPants,
               "Read when the fourth thing is found")
        .Field("m_NarrationElementSearchPotionBottle", &SearchPageFns::m_NarrationElementSearchPotionBottle,
               "Read when the second thing is found")
        .Field("m_NarrationElementSearchSpellBook", &SearchPageFns::m_NarrationElementSearchSpellBook,
               "Read when the third thing is found")
        .Field("m_NarrationElementSearchWand", &SearchPageFns::m_NarrationElementSearchWand,
               "Read when the last thing is found")
        .Field("m_NormalNarrationContainer", &SearchPageFns::m_NormalNarrationContainer,
               "The page's narration (READ_ONLY, and after the search)")
        .Field("m_InitialNarrationContainer", &SearchPageFns::m_InitialNarrationContainer,
               "The narration that opens the search in READ_AND_PLAY")
        .Method("SearchPagePreActivateFunction", &SearchPageFns::SearchPagePreActivateFunction, "The pre-activate hook")
        .Method("SearchPageInitFunction", &SearchPageFns::SearchPageInitFunction, "The init hook")
        .Method("SearchPageNextPageButtonThrobOverride", &SearchPageFns::SearchPageNextPageButtonThrobOverride,
                "The next-page throb override")
        .Method("SearchPageUnloadFn", &SearchPageFns::SearchPageUnloadFn, "The unload hook");
}
PB_REGISTER_TYPE(SearchPageFns)

void SearchPageFns::Awake() { BindInstance(g_Inst, this); }

// Pairs with the BindInstance in Awake; both pass this object, so the two calls have to stay
// matched.
void SearchPageFns::OnDestroy() { ReleaseInstance(g_Inst, this); }

// With no SearchPage bound, Get() gives null and the hook returns without effect. The other three
// hooks follow the same pattern.
void SearchPageFns::SearchPagePreActivateFunction() {
    if (SearchPage* s = SearchPage::g_Inst.Get()) s->SearchPagePreActivateFunction();
}

void SearchPageFns::SearchPageInitFunction() {
    if (SearchPage* s = SearchPage::g_Inst.Get()) s->SearchPageInitFunction();
}

void SearchPageFns::SearchPageNextPageButtonThrobOverride() {
    if (SearchPage* s = SearchPage::g_Inst.Get()) s->NextPageButtonThrobOverride();
}

// Registered as SearchPageUnloadFn, yet handed on to SearchPageUnloadFunction, so a text search
// for one name misses the other.
void SearchPageFns::SearchPageUnloadFn() {
    if (SearchPage* s = SearchPage::g_Inst.Get()) s->SearchPageUnloadFunction();
}

} // namespace pb
