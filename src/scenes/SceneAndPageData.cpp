/*
 * Marks a page scene as arrived or gone, changing the loaded flag and the page reference together;
 * Unload calls the page before dropping the reference.
 */
#include "scenes/SceneAndPageData.h"
#include "book/Page.h"
#include "platform/data/Reflect.h"

namespace pb {


void SceneAndPageData::LoadFinished(Page* xPage) {
    m_ThePage = xPage;
    m_bIsLoaded = true;
    m_bIsLoading = false;
    if (xPage) xPage->SetCanUnload(false);
}

void SceneAndPageData::Unload() {
    if (Page* p = m_ThePage.Get()) p->Unload();
    m_ThePage.Reset();
    m_bIsLoaded = false;
}

} // namespace pb
