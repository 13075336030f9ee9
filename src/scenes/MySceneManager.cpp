/*
 * Hands out book pages on request, loading a page's scene when it is first needed and unloading
 * the scene loaded before it. GetPage is meant to be polled: it returns a loaded page, or null
 * after starting a load if none is running. Loading and unloading are separate routines that can
 * overlap. The load routine gets its scene through m_LoadedScene, which the listener registered in
 * Start fills in.
 */
#include "scenes/MySceneManager.h"
#include "book/Page.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/data/Reflect.h"
#include "scenes/PageList.h"
#include "scenes/SceneAndPageData.h"

namespace pb {

void MySceneManager::Reflect(TypeBuilder<MySceneManager>& t) {
    t.Describe("The registry of page scenes: loads a page's scene when it is asked for, unloads the one before")
        .Field("m_TitleScreenPage", &MySceneManager::m_TitleScreenPage,
               "The title page (in the main scene), answered at once and never unloaded");
}
PB_REGISTER_TYPE(MySceneManager)

void MySceneManager::Awake() {
    BindInstance(g_Inst, this);
    m_ScenePageData.clear();
    for (const PageList::Entry& page : PageList::Pages()) {
        GameObject* go = GameObject::Create("Entry_" + page.name, &GetTransform());
        SceneAndPageData* entry = go->AddComponent<SceneAndPageData>();
        // GetPage uses the page id as an index into m_ScenePageData, so the page list must be in
        // id order: the id found here has to equal the position the entry is pushed to.
        entry->m_PageID = PageList::Find(page.name);
        entry->m_SceneName = page.scene;
        entry->m_AlwaysInMem = page.alwaysInMemory;
        m_ScenePageData.push_back(entry);
    }
}

void MySceneManager::OnDestroy() {
    // The listener captures `this`, so it must not outlast the registry.
    SceneManager::RemoveSceneLoadedListeners(this);
    ReleaseInstance(g_Inst, this);
}

void MySceneManager::Start() {
    // Entry 0 is the title. Its page already exists in the main scene, so the entry is marked
    // loaded by hand and GetPage starts no load for it.
    if (SceneAndPageData* title = GetEntry(0)) {
        title->m_ThePage = m_TitleScreenPage;
        title->m_bIsLoaded = true;
        title->m_bIsLoading = false;
    }
    if (Page* p = m_TitleScreenPage.Get()) p->SetCanUnload(false);
    SceneManager::AddSceneLoadedListener(this, [this](Scene& s, LoadSceneMode m) { OnSceneLoaded(s, m); });
}

SceneAndPageData* MySceneManager::GetEntry(int i) const {
    if (i < 0 || i >= static_cast<int>(m_ScenePageData.size())) return nullptr;
    return m_ScenePageData[static_cast<size_t>(i)].Get();
}

Page* MySceneManager::GetPage(TheBook::PAGE_ID ePage) {
    const int i = static_cast<int>(ePage);
    SceneAndPageData* entry = GetEntry(i); // none for _PAGE_COUNT_: there is no such page
    // Null here is final, while null further down means "ask again"; callers tell the two apart
    // with HasFailed.
    if (!entry || entry->HasFailed()) return nullptr;
    if (entry->IsLoaded()) return entry->GetPage();
    if (!entry->IsLoading() && !m_bLoadInProgress) RequestLoadSceneForPage(i);
    return nullptr;
}

bool MySceneManager::HasFailed(TheBook::PAGE_ID ePage) const {
    const SceneAndPageData* entry = GetEntry(static_cast<int>(ePage));
    return entry && entry->HasFailed();
}

void MySceneManager::OnSceneLoaded(Scene& scene, LoadSceneMode) {
    m_LoadedScene = &scene;
    Debug::Log("MySceneManager: Scene loaded - " + scene.ToString());
}

// Does not look at m_bLoadInProgress itself; GetPage does so before calling, and any other caller
// must too.
void MySceneManager::RequestLoadSceneForPage(int iArrayIndex) {
    SceneAndPageData* entry = GetEntry(iArrayIndex);
    if (!entry) return;
    // -1 until a first load has ended, so the first request unloads nothing. With page 3 loaded, a
    // request for page 4 starts both the unload of 3, which waits until that page may go, and the
    // load of 4.
    if (m_iIndexOfLastSceneInOurArray >= 0) {
        const int k = m_iIndexOfLastSceneInOurArray;
        StartRoutine("CorUnloadScene", CorUnloadScene(k));
    }
    m_NameOfSceneToLoad = entry->m_SceneName;
    m_iIndexOfSceneInOurArray = iArrayIndex;
    StartRoutine("CorLoadScene", CorLoadScene());
}

Routine MySceneManager::CorLoadScene() {
    m_bLoadInProgress = true;
    // Copied because the member may change during the waits below.
    const int index = m_iIndexOfSceneInOurArray;
    if (SceneAndPageData* e = GetEntry(index)) e->LoadStarted();
    // Cleared so that a scene found after the wait is from this load and not left over from the
    // last one.
    m_LoadedScene.Reset();
    AsyncOperation op = SceneManager::LoadSceneAsync(m_NameOfSceneToLoad, LoadSceneMode::Additive);
    while (!op.IsDone()) co_await NextFrame();
    // Allows one more frame for OnSceneLoaded; if there is still no scene, the load counts as
    // having given no page.
    if (!m_LoadedScene) co_await NextFrame();
    // Set even when no page comes of it: CorUnloadScene ends early for a scene that is not loaded.
    m_iIndexOfLastSceneInOurArray = index;
    bool found = false;
    if (Scene* s = m_LoadedScene.Get()) {
        // Only root objects are searched, so a Page component on a child counts as missing.
        for (int r = 0; r < s->RootCount(); ++r) {
            if (Page* p = s->GetRoot(r)->GetComponent<Page>()) {
                if (SceneAndPageData* e = GetEntry(index)) e->LoadFinished(p);
                found = true;
            }
        }
    }
    if (SceneAndPageData* e = GetEntry(index); e && !found) {
        if (op.IsRetryable()) {
            // A download failed (and was reported): the book's next request
            // asks again, and the page comes once the network does.
            e->LoadInterrupted();
        } else {
            e->LoadFailed();
            Debug::LogError("MySceneManager: the scene \"" + e->m_SceneName + "\" gave no page " +
                            TheBook::PageName(e->m_PageID) + "; the book turns past it");
        }
    }
    // The load slot stays taken for one frame more, so the next load cannot start in the frame
    // this one ends.
    co_await NextFrame();
    m_bLoadInProgress = false;
}

Routine MySceneManager::CorUnloadScene(int iIndex) {
    SceneAndPageData* entry = GetEntry(iIndex);
    if (!entry || entry->m_AlwaysInMem) co_return;
    const std::string name = entry->m_SceneName;
    Scene* scene = SceneManager::GetSceneByName(name);
    if (!scene || !scene->IsLoaded()) co_return;
    // Held as a Ref because the page may be destroyed while the routine waits; that ends the wait
    // as well.
    Ref<Page> page = entry->GetPage();
    if (page) {
        while (page && !page->CanUnload()) co_await NextFrame();
    }
    // Looked up again after the wait, and told before the scene starts to unload.
    if (SceneAndPageData* e = GetEntry(iIndex)) e->Unload();
    AsyncOperation unload = SceneManager::UnloadSceneAsync(name);
    while (!unload.IsDone()) co_await NextFrame();
    Debug::Log("Unloaded scene: " + name);
    // Runs after the scene is gone, since its assets count as used until then.
    AsyncOperation release = SceneManager::UnloadUnusedAssets();
    while (!release.IsDone()) co_await NextFrame();
    Debug::Log("Unloaded assets");
    co_await NextFrame();
}

} // namespace pb
