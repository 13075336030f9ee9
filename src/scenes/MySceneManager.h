#pragma once
#include "book/TheBook.h"
#include "platform/core/Behaviour.h"
#include "platform/core/SceneManager.h"
#include <vector>
#include <string>

namespace pb {

class Page;
class Scene;
class SceneAndPageData;

// The registry of page scenes: a page asked for by its PAGE_ID is answered
// once its scene is loaded; asking starts the load, and starting a load
// starts unloading the scene loaded before it as soon as the book has turned
// away from that page.
//
// One load runs at a time: a page asked for while another page's scene loads
// is answered none and starts nothing, and the caller asks again later (the
// book's turn request asks every frame). So the registry's single load slot
// never carries two loads, and every load is followed in turn by the unload
// of its predecessor.
class MySceneManager : public Behaviour {
public:
    static inline Ref<MySceneManager> g_Inst;
    static void Reflect(TypeBuilder<MySceneManager>& t);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    Page* GetPage(TheBook::PAGE_ID ePage);
    bool HasFailed(TheBook::PAGE_ID ePage) const;
    void RequestLoadSceneForPage(int iArrayIndex);
    void OnSceneLoaded(Scene& scene, LoadSceneMode mode);
    bool IsLoadInProgress() const { return m_bLoadInProgress; }
    SceneAndPageData* GetEntry(int i) const;

    // Authored.
    Ref<Page> m_TitleScreenPage;

    // Runtime state.
    // One entry a page, made from the book's page list (PageList) when the
    // registry is created: entry i belongs to the page whose PAGE_ID is i.
    std::vector<Ref<SceneAndPageData>> m_ScenePageData;
    Ref<Scene> m_LoadedScene;
    int m_iIndexOfLastSceneInOurArray = -1;
    std::string m_NameOfSceneToLoad;
    int m_iIndexOfSceneInOurArray = 0;

private:
    Routine CorLoadScene();
    Routine CorUnloadScene(int iIndex);

    // Runtime state.
    bool m_bLoadInProgress = false;
};

} // namespace pb
