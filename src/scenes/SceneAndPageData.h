#pragma once
#include "book/TheBook.h"
#include "platform/core/Behaviour.h"
#include <string>

namespace pb {

class Page;

// One entry of the page-scene registry: the page's scene and, once loaded,
// its Page record. The registry makes one for each page of the book's page
// list (PageList); scene data does not author them.
class SceneAndPageData : public Behaviour {
public:
    bool IsLoaded() const { return m_bIsLoaded; }
    bool IsLoading() const { return m_bIsLoading; }
    // Its scene was asked for and came without a page (broken or missing):
    // it is not asked for again.
    bool HasFailed() const { return m_bLoadFailed; }
    Page* GetPage() const { return m_ThePage.Get(); }
    void LoadStarted() { m_bIsLoading = true; }
    void LoadFinished(Page* xPage);
    void LoadFailed() {
        m_bIsLoading = false;
        m_bLoadFailed = true;
    }
    // Its files could not be downloaded: the next ask tries again.
    void LoadInterrupted() { m_bIsLoading = false; }
    // Lets the page's unload hook run, then forgets the page.
    void Unload();

    TheBook::PAGE_ID m_PageID = TheBook::PAGE_ID::TITLE;
    std::string m_SceneName;
    bool m_AlwaysInMem = false;
    bool m_bIsLoaded = false;
    bool m_bIsLoading = false;
    bool m_bLoadFailed = false;
    Ref<Page> m_ThePage;
};

} // namespace pb
