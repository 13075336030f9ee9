// Page scenes loaded on demand, one load at a time, and unloaded once left.
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "scenes/MySceneManager.h"
#include "scenes/SceneAndPageData.h"
#include "support/EngineFixture.h"
#include "support/PageIds.h"
#include <algorithm>

namespace pb {
namespace {

using PID = TheBook::PAGE_ID;

// Checks the registry that loads page scenes on demand. The fixture writes a four-page manifest
// and its scenes, loads Main, and takes the registry from there. GetPage is a poll: it answers a
// loaded page at once, otherwise it returns null and may start a load, so callers ask again frame
// after frame. One load runs at a time, and an earlier scene is released only when another has
// been loaded and its own page allows it. The tests follow this through entry states, the scenes
// in the world and the debug log.
class SceneRegistryTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The registry's entries are made from the page list, one a page.
        WriteFile("book.json", R"({"pages": [
            {"name": "TITLE", "scene": "Main"}, {"name": "BED", "scene": "Bed"}, {"name": "TREE", "scene": "Tree"},
            {"name": "DRESS_UP", "scene": "DressUp", "alwaysInMemory": true}]})");
        std::string err;
        // The manifest has to be loaded before Main, because the registry in that scene makes its
        // entries from the page list.
        ASSERT_TRUE(BookManifest::Load(err)) << err;
        // A page id is the page's position in the loaded list, here 1, 2 and 3, so the lookup has
        // to follow the load.
        BED = test::PageId("BED"), TREE = test::PageId("TREE"), DRESS_UP = test::PageId("DRESS_UP");
        for (auto [scene, page] : {std::pair{"Bed", "BED"}, std::pair{"Tree", "TREE"}, std::pair{"DressUp", "DRESS_UP"}})
            WriteScene(scene, std::string(R"({"objects": [{"name": "Page", "components": [{"type": "Page", "fields": {"m_ThisPageID": ")") +
                                  page + R"("}}]}]})");
        WriteScene("Main", R"({"objects": [
            {"id": "title", "name": "Title", "components": [{"type": "Page"}]},
            {"id": "book", "name": "Book", "components": [{"type": "TheBook", "fields": {"m_TitlePage": "#title"}},
               {"type": "MySceneManager", "fields": {"m_TitleScreenPage": "#title"}}]}]})");
        ASSERT_NE(SceneManager::LoadScene("Main", LoadSceneMode::Single), nullptr);
        Frames(1);
        reg = MySceneManager::g_Inst.Get();
        ASSERT_NE(reg, nullptr);
        // Drops the lines logged during set-up, so that Log holds just what a test causes.
        Debug::Clear();
    }
    int LoadedPageScenes() const {
        int n = 0;
        // Counts scenes by name: a scene not called Main is taken for a page scene.
        for (auto& s : World::Get().Scenes()) n += s->Name() != "Main";
        return n;
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> v;
        for (auto& l : Debug::Lines()) v.push_back(l.text);
        return v;
    }
    Page* AskUntilLoaded(PID p, int maxFrames = 10) {
        for (int i = 0; i < maxFrames; ++i) {
            // Asking both starts the load and collects its result. The loop asks before it runs a
            // frame, so a page that is already loaded costs no time, and one that arrives in the
            // last frame allowed is not reported.
            if (Page* page = reg->GetPage(p)) return page;
            Frames(1);
        }
        return nullptr;
    }
    MySceneManager* reg = nullptr;
    PID BED{}, TREE{}, DRESS_UP{};
};

TEST_F(SceneRegistryTest, TheTitlePageIsAnsweredAtOnceAndNeverLoaded) {
    Page* title = reg->GetPage(PID::TITLE);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetGameObject()->Name(), "Title");
    EXPECT_FALSE(reg->IsLoadInProgress());
    EXPECT_EQ(reg->GetPage(PID::_PAGE_COUNT_), nullptr) << "no page, and no load";
    EXPECT_FALSE(reg->IsLoadInProgress());
}

TEST_F(SceneRegistryTest, TheEntriesAreThePageListsInItsOrder) {
    ASSERT_EQ(reg->m_ScenePageData.size(), 4u);
    const char* scenes[] = {"Main", "Bed", "Tree", "DressUp"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reg->GetEntry(i)->m_PageID, static_cast<PID>(i));
        EXPECT_EQ(reg->GetEntry(i)->m_SceneName, scenes[i]);
        // Only DRESS_UP, the fourth entry, sets alwaysInMemory in the manifest; the comparison i
        // == 3 also proves that it is off for the others.
        EXPECT_EQ(reg->GetEntry(i)->m_AlwaysInMem, i == 3) << i;
    }
    EXPECT_EQ(reg->GetEntry(4), nullptr);
    EXPECT_EQ(reg->GetPage(static_cast<PID>(4)), nullptr) << "past the list: no page and no load";
    EXPECT_FALSE(reg->IsLoadInProgress());
}

TEST_F(SceneRegistryTest, TwoAsksInOneFrameStartOneLoad) {
    EXPECT_EQ(reg->GetPage(BED), nullptr);
    EXPECT_EQ(reg->GetPage(BED), nullptr);
    EXPECT_TRUE(reg->GetEntry(1)->IsLoading());
    Page* bed = AskUntilLoaded(BED);
    ASSERT_NE(bed, nullptr);
    EXPECT_EQ(bed->m_ThisPageID, BED);
    // A second load of the same scene would add a second line here.
    EXPECT_EQ(Log(), (std::vector<std::string>{"MySceneManager: Scene loaded - Bed"}));
    EXPECT_EQ(LoadedPageScenes(), 1);
}

TEST_F(SceneRegistryTest, APageAskedForDuringAnotherLoadWaitsForTheCallerToAskAgain) {
    reg->GetPage(BED);
    // This request is dropped, not queued: TREE starts to load only when it is asked for again
    // below.
    EXPECT_EQ(reg->GetPage(TREE), nullptr);
    EXPECT_FALSE(reg->GetEntry(2)->IsLoading()) << "the single load slot is busy";
    ASSERT_NE(AskUntilLoaded(BED), nullptr);
    Page* tree = AskUntilLoaded(TREE);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->m_ThisPageID, TREE) << "each load registers its own page";
    // Loading TREE must not overwrite the page that BED's entry holds.
    EXPECT_EQ(reg->GetEntry(1)->GetPage()->m_ThisPageID, BED);
}

TEST_F(SceneRegistryTest, TheSceneLoadedBeforeIsReleasedOnlyAfterItsPageIsLeft) {
    Page* bed = AskUntilLoaded(BED);
    ASSERT_NE(bed, nullptr);
    Frames(2);
    Debug::Clear();
    ASSERT_NE(AskUntilLoaded(TREE), nullptr);
    // Ten frames are ample for a release, so a scene that is still loaded afterwards is being held
    // on purpose.
    Frames(10);
    EXPECT_TRUE(reg->GetEntry(1)->IsLoaded()) << "still shown: not released";
    EXPECT_EQ(LoadedPageScenes(), 2);
    // The handle reads as absent once its object is destroyed; the raw pointer bed must not be
    // used after the unload.
    Ref<Page> bedRef = bed;
    bed->SetCanUnload(true);
    Frames(6);
    EXPECT_FALSE(bedRef);
    EXPECT_FALSE(reg->GetEntry(1)->IsLoaded());
    EXPECT_EQ(LoadedPageScenes(), 1);
    // The order matters: TREE is in before BED goes, and the assets are unloaded after the scene
    // that used them.
    EXPECT_EQ(Log(), (std::vector<std::string>{"MySceneManager: Scene loaded - Tree", "Unloaded scene: Bed",
                                               "Unloaded assets"}));
}

TEST_F(SceneRegistryTest, AlwaysInMemoryPagesStay) {
    ASSERT_NE(AskUntilLoaded(DRESS_UP), nullptr);
    Frames(2);
    // The page allows its unload and another scene is loaded next, which is what released BED in
    // the test before. Here the entry's m_AlwaysInMem must outweigh both.
    reg->GetEntry(3)->GetPage()->SetCanUnload(true);
    ASSERT_NE(AskUntilLoaded(BED), nullptr);
    Frames(10);
    EXPECT_TRUE(reg->GetEntry(3)->IsLoaded());
    EXPECT_NE(reg->GetPage(DRESS_UP), nullptr) << "answered at once on a later visit";
}

// Asked for again, such a scene would be loaded (and fail) for ever; the
// book passes over a failed page instead of waiting for it.
TEST_F(SceneRegistryTest, APageSceneWithoutAPageIsMarkedFailedAndFreesTheSlot) {
    // Replaces the file before TREE is first asked for. It is valid JSON and loads as a scene, but
    // no object in it has a Page component.
    WriteScene("Tree", R"({"objects": [{"name": "NotAPage"}]})");
    reg->GetPage(TREE);
    Frames(6);
    EXPECT_FALSE(reg->GetEntry(2)->IsLoading());
    EXPECT_TRUE(reg->HasFailed(TREE));
    EXPECT_EQ(reg->GetPage(TREE), nullptr);
    // The GetPage call just above would have started a new load if the failure were not
    // remembered.
    EXPECT_FALSE(reg->IsLoadInProgress()) << "not asked for again";
    EXPECT_NE(AskUntilLoaded(BED), nullptr) << "other pages still load";
}

TEST_F(SceneRegistryTest, TheBookTurnsPastAPageThatCannotBeLoaded) {
    // The JSON is cut off, so this time the scene file itself cannot be read.
    WriteScene("Tree", R"({"objects": [)");
    TheBook* book = TheBook::g_Inst.Get();
    ASSERT_NE(book, nullptr);
    book->RequestTurnToPage(TREE, true);
    // Waits up to 30 frames for the book to settle on a page, and stops early once it has one.
    for (int i = 0; i < 30 && !book->m_TurnForwardToPage; ++i) Frames(1);
    ASSERT_TRUE(book->m_TurnForwardToPage) << "the book still waits for the broken page";
    // DRESS_UP comes right after TREE in the page list.
    EXPECT_EQ(book->m_TurnForwardToPage->m_ThisPageID, DRESS_UP);
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "TheBook: page TREE cannot be shown; turning to DRESS_UP instead"),
              log.end());
}

} // namespace
} // namespace pb
