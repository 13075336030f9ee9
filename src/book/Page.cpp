#include "book/Page.h"
#include "platform/data/Reflect.h"
#include "scenes/MySceneManager.h"

namespace pb {

void Page::Reflect(TypeBuilder<Page>& t) {
    t.Field("m_ThisPageID", &Page::m_ThisPageID)
        .Field("m_eCanvasType", &Page::m_eCanvasType)
        .Field("m_eJigsawButtonPos", &Page::m_eJigsawButtonPos)
        .Field("m_NextPageButtonNoText", &Page::m_NextPageButtonNoText)
        .Field("m_PrevPageButtonNoText", &Page::m_PrevPageButtonNoText)
        .Field("m_NextPageButtonWithText", &Page::m_NextPageButtonWithText)
        .Field("m_PrevPageButtonWithText", &Page::m_PrevPageButtonWithText)
        .Field("m_bShowHomeButton", &Page::m_bShowHomeButton)
        .Field("m_PrevPage", &Page::m_PrevPage)
        .Field("m_NextPage", &Page::m_NextPage)
        .Field("m_bBehaviourChangesAccordingToMode", &Page::m_bBehaviourChangesAccordingToMode)
        .Field("m_aPrevPages", &Page::m_aPrevPages)
        .Field("m_aNextPages", &Page::m_aNextPages)
        .Field("m_bPlayThemeTune", &Page::m_bPlayThemeTune)
        .Field("m_PreActivateFunction", &Page::m_PreActivateFunction)
        .Field("m_InitFunction", &Page::m_InitFunction)
        .Field("m_PostPageTurnFunction", &Page::m_PostPageTurnFunction)
        .Field("m_OverrideShowTextButton", &Page::m_OverrideShowTextButton)
        .Field("m_OverrideOnClickTextButton", &Page::m_OverrideOnClickTextButton)
        .Field("m_OverrideNextPageButton", &Page::m_OverrideNextPageButton)
        .Field("m_OverrideNextButtonThrob", &Page::m_OverrideNextButtonThrob)
        .Field("m_UnloadPageFn", &Page::m_UnloadPageFn)
        .Field("m_bResetVisited", &Page::m_bResetVisited)
        .Field("m_bHaveVisitedFarm", &Page::m_bHaveVisitedFarm)
        .Field("m_bHaveVisitedFlorist", &Page::m_bHaveVisitedFlorist)
        .Field("m_bHaveVisitedShop", &Page::m_bHaveVisitedShop)
        .Method("SetCanUnload", &Page::SetCanUnload)
        .Method("Unload", &Page::Unload);
}
PB_REGISTER_TYPE(Page)

void Page::Start() {
}

TheBook::PAGE_ID Page::GetNextPageID() const {
    TheBook* book = TheBook::g_Inst.Get();
    if (m_bBehaviourChangesAccordingToMode) {
        int mode = book ? static_cast<int>(book->m_eMode) : static_cast<int>(TheBook::BOOK_MODE::READ_ONLY);
        PAGE_ID next = m_aNextPages[static_cast<size_t>(mode) % m_aNextPages.size()];
        if (next != PAGE_ID::_PAGE_COUNT_) return next;
    } else {
        if (m_NextPage != PAGE_ID::_PAGE_COUNT_) return m_NextPage;
        if (!m_bHaveVisitedFarm && !m_bHaveVisitedFlorist && !m_bHaveVisitedShop) return PAGE_ID::_PAGE_COUNT_;
    }
    return book ? book->GetMapOrFrustratedPageID() : PAGE_ID::MAP;
}

TheBook::PAGE_ID Page::GetPrevPageID() const {
    if (!m_bBehaviourChangesAccordingToMode) return m_PrevPage;
    TheBook* book = TheBook::g_Inst.Get();
    int mode = book ? static_cast<int>(book->m_eMode) : static_cast<int>(TheBook::BOOK_MODE::READ_ONLY);
    PAGE_ID prev = m_aPrevPages[static_cast<size_t>(mode) % m_aPrevPages.size()];
    return prev == PAGE_ID::_PAGE_COUNT_ ? m_PrevPage : prev;
}

Page* Page::GetNextPage() const {
    MySceneManager* reg = MySceneManager::g_Inst.Get();
    return reg ? reg->GetPage(GetNextPageID()) : nullptr;
}

Page* Page::GetPrevPage() const {
    MySceneManager* reg = MySceneManager::g_Inst.Get();
    return reg ? reg->GetPage(GetPrevPageID()) : nullptr;
}

bool Page::OverrideTurnToNextPage() {
    if (!m_OverrideNextPageButton.HasBoundCall()) return false;
    m_OverrideNextPageButton.Invoke();
    return true;
}

} // namespace pb
