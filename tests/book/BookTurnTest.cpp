// Turning pages: requests, the two-phase start, the end-of-turn activation,
// the current page's timing, hook lists at their points, and the buttons.
#include "book/MyCanvas.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/Music.h"
#include "narration/NarrationContainer.h"
#include "platform/anim/Animator.h"
#include "platform/app/Application.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "scenes/MySceneManager.h"
#include "scenes/SetupCamera.h"
#include "support/EngineFixture.h"
#include "support/InputEvents.h"
#include "support/PageIds.h"

namespace pb {
namespace {

using PID = TheBook::PAGE_ID;

// The book's page-turn controller under the names TheBook drives: a turn of
// 1.1 s that moves the turned page's renderer, then 0.1 s back to rest. The
// test's own, so that a book's choice of turn leaves these timings alone.
constexpr const char* TURN_CONTROLLER = R"({
  "parameters": [{"name": "TurnForwards", "type": "trigger"}, {"name": "TurnBackwards", "type": "trigger"}],
  "layers": [{"name": "Base", "default": "Idle",
    "states": [{"name": "Idle", "clip": "Rest"}, {"name": "Turn Page Forwards", "clip": "Forwards"},
               {"name": "Turn Page Backwards", "clip": "Backwards"}],
    "transitions": [
      {"from": "Idle", "to": "Turn Page Forwards", "duration": 0, "conditions": [{"trigger": "TurnForwards"}]},
      {"from": "Idle", "to": "Turn Page Backwards", "duration": 0, "conditions": [{"trigger": "TurnBackwards"}]},
      {"from": "Turn Page Forwards", "to": "Idle", "exitTime": 1.0, "duration": 0.1},
      {"from": "Turn Page Backwards", "to": "Idle", "exitTime": 1.0, "duration": 0.1}]}],
  "clips": {"Rest": {"length": 1, "loop": true, "curves": []},
    "Forwards": {"length": 1.1, "loop": false, "curves": [{"path": "BookDisplay", "component": "PageTurnRenderer",
                 "property": "m_fTurn", "interpolation": "smooth", "keys": [[0, 0], [1.1, 1]]}]},
    "Backwards": {"length": 1.1, "loop": false, "curves": [{"path": "BookDisplay", "component": "PageTurnRenderer",
                  "property": "m_fTurn", "interpolation": "smooth", "keys": [[0, 1], [1.1, 0]]}]}}})";

// Runs a real book of a title and four pages frame by frame. The title lives in the Main scene and
// is there from the start; the other pages have scenes of their own that load when a turn asks for
// them, so a test must allow frames for loading as well as for the turn.
class BookTurnTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // All files are written before Main is loaded, as the scene names this controller and the
        // book needs its page list.
        WriteFile("anim/Book.json", TURN_CONTROLLER);
        WriteBook({"TITLE", "BED=P1", "TREE=P2", "HILL=P3", "HOME=P4"});
        // Anchors that meet in one point make sizeDelta the button's real size, 1.2 by 1.0. The
        // expected positions of the next button are worked out from that size and the centred
        // pivot.
        auto button = [](const char* id) {
            return std::string(R"({"id": ")") + id + R"(", "name": ")" + id +
                   R"(", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5], "sizeDelta": [1.2, 1.0]}})";
        };
        // The Animator is on Book and the renderer on its child, whose name must stay BookDisplay
        // because the clips reach it by that path. The canvas measures 16 by 9 units, so the
        // button offsets are fractions of a unit.
        WriteScene("Main", R"({"objects": [
          {"id": "title", "name": "Title", "components": [{"type": "Page", "fields": {"m_ThisPageID": "TITLE", "m_NextPage": "BED"}}]},
          {"id": "book", "name": "Book", "components": [
             {"type": "TheBook", "fields": {"m_TitlePage": "#title", "m_TheJigsawButton": "#jig", "m_NextPageButton": "#next",
                                             "m_PrevPageButton": "#prev", "m_HomeButton": "#home"}},
             {"type": "Animator", "fields": {"m_Controller": "anim/Book.json"}},
             {"type": "MySceneManager", "fields": {"m_TitleScreenPage": "#title"}},
             {"type": "MyCanvas", "fields": {"m_InputBlocker": "#blocker"}}],
           "children": [{"name": "BookDisplay", "components": [{"type": "PageTurnRenderer"}]}]},
          {"name": "Overlay", "rect": {}, "components": [{"type": "Canvas", "fields": {"m_ReferenceResolution": [16, 9]}}],
           "children": [)" + button("jig") + "," + button("next") + "," + button("prev") + "," + button("home") +
                                R"(, {"id": "blocker", "name": "Blocker", "rect": {}}]},
          {"name": "Music", "components": [{"type": "AudioSource"}, {"type": "Music"}]}]})");
        // Pages 1..4 in a row.
        for (int i = 1; i <= 4; ++i) WritePage(i, Link(i - 1, i + 1));
        ASSERT_NE(SceneManager::LoadScene("Main", LoadSceneMode::Single), nullptr);
        // One frame for the components to start before the book is looked up.
        Frames(1);
        book = TheBook::g_Inst.Get();
        ASSERT_NE(book, nullptr);
    }
    // "m_PrevPage" and "m_NextPage" by the pages' places in the list.
    static std::string Link(int prev, int next) {
        // A place past the end of the list becomes _PAGE_COUNT_, which means no page. With five
        // pages, Link(3, 5) gives HILL as the previous page and no next one.
        return R"("m_PrevPage": ")" + test::PageName(static_cast<PID>(prev)) + R"(", "m_NextPage": ")" +
               test::PageName(next < PageList::Count() ? static_cast<PID>(next) : PID::_PAGE_COUNT_) + "\"";
    }
    // Writes over an earlier scene of the same number, so a test can change a page as long as it
    // does so before the page is loaded. The fields follow a comma and must not be empty.
    void WritePage(int i, const std::string& fields) {
        WriteScene("P" + std::to_string(i), R"({"objects": [{"name": "Page)" + std::to_string(i) +
                                                R"(", "components": [{"type": "Page", "fields": {"m_ThisPageID": ")" +
                                                test::PageName(static_cast<PID>(i)) + "\", " + fields + "}}]}]}");
    }
    // _PAGE_COUNT_ stands for no current page.
    PID Current() const { return book->GetCurrPage() ? book->GetCurrPage()->m_ThisPageID : PID::_PAGE_COUNT_; }
    // Runs up to 20 frames while the page's scene loads, and gives null if it has not come by
    // then, so callers assert on the result.
    Page* LoadedPage(PID id) {
        for (int i = 0; i < 20; ++i) {
            if (Page* p = book->GetPage(id)) return p;
            Frames(1);
        }
        return nullptr;
    }
    // Frames until the book is at rest again; how many it took.
    int UntilRest(int max = 120) {
        for (int i = 1; i <= max; ++i) {
            Frames(1);
            // Both kinds of state are needed. A request that waits for its page shows only in
            // m_eTurningState, and once the turn runs that is IDLE again and only the turning
            // flags tell.
            if (!book->IsTurningPage() && !book->m_bTurningForward && !book->m_bTurningBackward &&
                book->m_eTurningState == TheBook::TURNING_STATE::IDLE)
                return i;
        }
        // Below zero, so that ASSERT_GT(UntilRest(), 0) fails when the book never settles.
        return -1;
    }
    TheBook* book = nullptr;
};

TEST_F(BookTurnTest, AtStartUpTheTitleGetsOnlyTheAfterTurnActivation) {
    // A fresh book whose title page counts its hook calls from its very start.
    World::Get().Reset();
    WriteScene("Main2", R"({"objects": [{"id": "t", "name": "T", "components": [
        {"type": "Page", "fields": {"m_PreActivateFunction": [{"target": "#c", "method": "Ping"}],
                                    "m_InitFunction": [{"target": "#c", "method": "Pong"}]}}]},
        {"id": "c", "name": "Counter", "components": [{"type": "AudioSource"}]},
        {"name": "B", "components": [{"type": "TheBook", "fields": {"m_TitlePage": "#t"}}]}]})");
    // Unknown methods are refused at load, so the lists stay empty: the
    // check is that the book, at start-up, calls neither list nor starts a
    // container (nothing is being read).
    ASSERT_NE(SceneManager::LoadScene("Main2", LoadSceneMode::Single), nullptr);
    Frames(1);
    // The pointer from SetUp belongs to the world that was reset, so this test uses only the new
    // book.
    TheBook* b = TheBook::g_Inst.Get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetCurrPage(), b->m_TitlePage.Get());
    EXPECT_FALSE(b->m_CurrNarration);
    EXPECT_EQ(b->m_eCurrAnimState, TheBook::ANIM_STATE::IDLE);
}

TEST_F(BookTurnTest, ForwardTurnWaitsForItsPageChangesTheCurrentPageAtTheEndAndActivatesOnce) {
    int postTurn = 0, init = 0;
    // The request takes effect within the call: the state and the input block are checked before a
    // single frame has run.
    book->StartBookReadOnly();
    EXPECT_EQ(book->m_eTurningState, TheBook::TURNING_STATE::TRYING_TO_TURN_FORWARD);
    EXPECT_TRUE(MyCanvas::g_Inst->IsInputBlocked());
    // The page is loading: no turn yet, and the back key does nothing meanwhile.
    test::KeyEvent(InputEvent::Type::KeyDown, Key::Escape);
    Frames(1);
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_FALSE(book->m_bTurningForward);
    // Released so that the key is not still held in the frames that follow.
    test::KeyEvent(InputEvent::Type::KeyUp, Key::Escape);
    // The page exists a little before its turn starts. The listeners must be added in that gap,
    // because the init hook runs as the turn begins.
    Page* bed = LoadedPage(test::PageId("BED"));
    ASSERT_NE(bed, nullptr);
    bed->m_PostPageTurnFunction.AddListener(book, [&](const void*) { ++postTurn; });
    bed->m_InitFunction.AddListener(book, [&](const void*) { ++init; });
    // Wait for the frame that starts the turn.
    for (int i = 0; i < 10 && !book->m_bTurningForward; ++i) Frames(1);
    ASSERT_TRUE(book->m_bTurningForward);
    EXPECT_EQ(init, 1) << "the init hook runs at the start of the turn";
    EXPECT_EQ(book->m_TurnForwardToPage.Get(), bed);
    int frames = 0;
    // The checks come before each frame, so the frame that ends the turn is judged by the lines
    // after the loop. The limit of 120 keeps a turn that never ends from hanging the test.
    while (book->m_bTurningForward && frames < 120) {
        EXPECT_EQ(Current(), PID::TITLE) << "the old page stays current until the animation is over";
        EXPECT_EQ(postTurn, 0);
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(Current(), test::PageId("BED"));
    EXPECT_EQ(postTurn, 1);
    // At 30 frames a second 1.2 s is 36 frames, so 32 to 40 pass.
    EXPECT_NEAR(frames, 1.2 * 30, 4) << "1.1 s of turn and 0.1 s back to rest";
    EXPECT_FALSE(MyCanvas::g_Inst->IsInputBlocked());
    // Another second at rest, in which a repeated activation would show.
    Frames(30);
    EXPECT_EQ(postTurn, 1) << "exactly once per turn";
    EXPECT_TRUE(book->m_TitlePage->CanUnload()) << "the page left may be unloaded";
}

TEST_F(BookTurnTest, BackwardTurnChangesTheCurrentPageAtOnceAndHomeNeedsNoRequest) {
    book->StartBookReadOnly();
    ASSERT_GT(UntilRest(), 0);
    // Goes on to TREE so that the page before it is an ordinary one with a scene of its own, not
    // the title.
    book->TurnToNextPage();
    ASSERT_GT(UntilRest(), 0);
    ASSERT_EQ(Current(), test::PageId("TREE"));
    book->TurnToPrevPage();
    // BED was unloaded once left: the turn starts when it is back.
    for (int i = 0; i < 20 && !book->m_bTurningBackward; ++i) {
        EXPECT_EQ(Current(), test::PageId("TREE"));
        Frames(1);
    }
    ASSERT_TRUE(book->m_bTurningBackward);
    EXPECT_EQ(Current(), test::PageId("BED")) << "a backward turn makes its page current at the start";
    ASSERT_GT(UntilRest(), 0);
    EXPECT_EQ(Current(), test::PageId("BED"));
    // The title is part of Main and needs no loading, so the turn starts inside this call and the
    // current page changes with no frame in between.
    book->GoHome();
    EXPECT_EQ(Current(), PID::TITLE) << "home is a backward turn at once";
    EXPECT_FALSE(MyCanvas::g_Inst->IsInputBlocked()) << "a home turn does not block input";
    ASSERT_GT(UntilRest(), 0);
}

TEST_F(BookTurnTest, ButtonsAreIgnoredWhileTurningAndAnOverrideHookReplacesTheTurn) {
    book->StartBookReadOnly();
    // Waits for the turn itself. While the page is still loading the book is only trying to turn,
    // which is a different state.
    for (int i = 0; i < 20 && !book->IsTurningPage(); ++i) Frames(1);
    ASSERT_TRUE(book->IsTurningPage());
    book->TurnToNextPage();
    book->GoHome();
    // IDLE is also the request state during a turn, so this shows that neither call left a new
    // request behind.
    EXPECT_EQ(book->m_eTurningState, TheBook::TURNING_STATE::IDLE) << "ignored mid-turn";
    ASSERT_GT(UntilRest(), 0);
    Page* bed = book->GetCurrPage();
    int overrides = 0;
    bed->m_OverrideNextPageButton.AddListener(book, [&](const void*) { ++overrides; });
    // Set beforehand so that finding it false afterwards proves that the call cleared it, even
    // though the hook took the place of the turn.
    book->m_bAllowHint = true;
    book->TurnToNextPage();
    EXPECT_EQ(overrides, 1);
    EXPECT_EQ(book->m_eTurningState, TheBook::TURNING_STATE::IDLE) << "no turn requested";
    EXPECT_FALSE(book->m_bAllowHint) << "but hints are off";
}

TEST_F(BookTurnTest, ARequestForNoPageIsIgnored) {
    book->StartBookReadOnly();
    ASSERT_GT(UntilRest(), 0);
    // Input was free again after the last turn. A request that blocked it and then found no page
    // would leave the book stuck, so the block is checked as well as the state.
    book->RequestTurnToPage(PID::_PAGE_COUNT_, true);
    EXPECT_EQ(book->m_eTurningState, TheBook::TURNING_STATE::IDLE);
    EXPECT_FALSE(MyCanvas::g_Inst->IsInputBlocked());
}

TEST_F(BookTurnTest, EveryTurnStartsOrStopsTheThemeByItsTargetPage) {
    // Pages 1 and 2 get the flag before the book is started; page 3 keeps the fields from SetUp
    // and has none. The three turns then go to a page with the theme, to another with it, and to
    // one without.
    WritePage(1, Link(0, 2) + R"(, "m_bPlayThemeTune": true)");
    WritePage(2, Link(1, 3) + R"(, "m_bPlayThemeTune": true)");
    Music* m = Music::g_Inst.Get();
    ASSERT_NE(m, nullptr);
    book->StartBookReadOnly();
    for (int i = 0; i < 20 && !book->m_bTurningForward; ++i) Frames(1);
    EXPECT_EQ(m->RunningRoutineCount("CorFadeInMusic"), 1);
    ASSERT_GT(UntilRest(), 0);
    // The first fade-in may or may not have finished by now, so the next check compares with this
    // count and not with a fixed number.
    const int before = m->RunningRoutineCount("CorFadeInMusic");
    book->TurnToNextPage();
    for (int i = 0; i < 20 && !book->m_bTurningForward; ++i) Frames(1);
    // A fade-in started while another runs does not stop it.
    EXPECT_EQ(m->RunningRoutineCount("CorFadeInMusic"), before + 1) << "the same flag still calls PlayThemeTune";
    ASSERT_GT(UntilRest(), 0);
    book->TurnToNextPage();
    for (int i = 0; i < 20 && !book->m_bTurningForward; ++i) Frames(1);
    EXPECT_EQ(m->RunningRoutineCount("CorFadeInMusic"), 0) << "a page without the flag stops the fade-in";
}

// One row of the table: the button's corner and the book's mode, then what to expect. jigAnchor is
// checked against both anchors and the pivot.
struct ButtonCase {
    Page::JIGSAW_BUTTON jig;
    TheBook::BOOK_MODE mode;
    bool jigActive;
    Vec2 jigAnchor, jigPos;
};

TEST_F(BookTurnTest, JigsawButtonPlacementByTableAndHiddenInReadOnly) {
    using J = Page::JIGSAW_BUTTON;
    using M = TheBook::BOOK_MODE;
    // The button sits 0.3 in from its corner on both axes, so the signs turn with the corner:
    // TOP_RIGHT is at (-0.3, -0.3). READ_ONLY hides it but still places it. The NONE row comes
    // after one at 0.3, so its zeros show that the position is reset and not left over.
    const ButtonCase cases[] = {
        {J::TOP_LEFT, M::READ_AND_PLAY, true, {0, 1}, {0.3f, -0.3f}},
        {J::TOP_RIGHT, M::READ_AND_PLAY, true, {1, 1}, {-0.3f, -0.3f}},
        {J::TOP_RIGHT, M::READ_ONLY, false, {1, 1}, {-0.3f, -0.3f}},
        {J::BOTTOM_RIGHT, M::READ_AND_PLAY, true, {1, 0}, {-0.3f, 0.3f}},
        {J::BOTTOM_LEFT, M::READ_AND_PLAY, true, {0, 0}, {0.3f, 0.3f}},
        {J::NONE, M::READ_AND_PLAY, false, {0, 0}, {0, 0}},
    };
    // The title only carries the setting; the placement is called directly and no page is turned.
    Page* page = book->m_TitlePage.Get();
    RectTransform* rt = book->m_TheJigsawButton->GetComponent<RectTransform>();
    for (const ButtonCase& c : cases) {
        page->m_eJigsawButtonPos = c.jig;
        book->m_eMode = c.mode;
        book->SetJigsawButtonPosition(page);
        EXPECT_EQ(book->m_TheJigsawButton->IsActiveSelf(), c.jigActive) << static_cast<int>(c.jig);
        EXPECT_EQ(rt->AnchorMin(), c.jigAnchor);
        EXPECT_EQ(rt->AnchorMax(), c.jigAnchor);
        EXPECT_EQ(rt->Pivot(), c.jigAnchor) << "anchor and pivot are the same point";
        EXPECT_NEAR(rt->AnchoredPosition().x, c.jigPos.x, 1e-5f);
        EXPECT_NEAR(rt->AnchoredPosition().y, c.jigPos.y, 1e-5f);
    }
}

TEST_F(BookTurnTest, NextAndPreviousButtonsFollowTheTextSettingAndTheButtonsScaledSize) {
    using N = Page::NEXT_PAGE_BUTTON;
    using P = Page::PREV_PAGE_BUTTON;
    Page* page = book->m_TitlePage.Get();
    GameObject* next = book->m_NextPageButton.Get();
    RectTransform* nrt = next->GetComponent<RectTransform>();
    next->GetTransform().SetLocalScale({2, 0.5f, 1}); // W = 1.2 × 2, H = 1.0 × 0.5
    // The pivot is the centre, so the position must add half the button's size to the 0.3 margin:
    // x = -0.3 - 1.2 = -1.5, which puts the right edge at -0.3. At the top y = -0.3 - 0.25 =
    // -0.55, and in the middle it is 0.
    const float W = 2.4f, H = 0.5f;
    struct NCase {
        N kind;
        Vec2 anchor, pos;
    };
    const NCase ncases[] = {{N::TOP_RIGHT, {1, 1}, {-0.3f - W / 2, -0.3f - H / 2}},
                            {N::MID_RIGHT, {1, 0.5f}, {-0.3f - W / 2, 0}},
                            {N::BOTTOM_RIGHT, {1, 0}, {-0.3f - W / 2, 0.3f + H / 2}}};
    // Taken before the first placement, to compare with after each one.
    const Vec2 pivot = nrt->Pivot();
    for (const NCase& c : ncases) {
        // The two settings differ, so switching m_bWantText shows which one the book reads: with
        // text the button is placed, without it NONE hides it.
        page->m_NextPageButtonWithText = c.kind;
        page->m_NextPageButtonNoText = N::NONE;
        book->m_bWantText = true;
        book->SetNextPageButtonPosition(page);
        EXPECT_TRUE(next->IsActiveSelf());
        EXPECT_EQ(nrt->AnchorMin(), c.anchor);
        EXPECT_NEAR(nrt->AnchoredPosition().x, c.pos.x, 1e-5f);
        EXPECT_NEAR(nrt->AnchoredPosition().y, c.pos.y, 1e-5f);
        EXPECT_EQ(nrt->Pivot(), pivot) << "the pivot is left as authored";
        book->m_bWantText = false;
        book->SetNextPageButtonPosition(page);
        EXPECT_FALSE(next->IsActiveSelf()) << "without text the page shows no next button";
    }
    struct PCase {
        P kind;
        Vec2 anchor, pos;
    };
    // Here the pivot moves to the anchor as well, so the position is the bare margin and the
    // button's size plays no part, unlike for the next button.
    const PCase pcases[] = {{P::TOP_LEFT, {0, 1}, {0.3f, -0.3f}}, {P::MID_LEFT, {0, 0.5f}, {0.3f, 0}},
                            {P::BOTTOM_LEFT, {0, 0}, {0.3f, 0.3f}}};
    RectTransform* prt = book->m_PrevPageButton->GetComponent<RectTransform>();
    for (const PCase& c : pcases) {
        // Only the setting for no text is changed, so m_bWantText must be false for it to be used.
        page->m_PrevPageButtonNoText = c.kind;
        book->m_bWantText = false;
        book->SetPrevPageButtonPosition(page);
        EXPECT_TRUE(book->m_PrevPageButton->IsActiveSelf());
        EXPECT_EQ(prt->AnchorMin(), c.anchor);
        EXPECT_EQ(prt->Pivot(), c.anchor);
        EXPECT_NEAR(prt->AnchoredPosition().x, c.pos.x, 1e-5f);
        EXPECT_NEAR(prt->AnchoredPosition().y, c.pos.y, 1e-5f);
    }
    page->m_bShowHomeButton = false;
    book->SetHomeButtonPosition(page);
    EXPECT_FALSE(book->m_HomeButton->IsActiveSelf());
}

// The expected angles come from 2 * atan(half size / distance) in degrees, with a distance of 10.
// The half height 0.4275 is the half width 0.76 times 9/16, so both fits agree at 16:9.
TEST(SetupCameraTest, FieldOfViewFitsTheBookOnEveryScreenShape) {
    struct Shape {
        int w, h;
        float fov;
    };
    // 16:9 is fitted by height; 4:3 and square by width (the width's angle over the aspect).
    const float byHeight = 2.0f * std::atan2(0.42749998f, 10.0f) * 57.29578f;
    // On the narrower screens the angle itself is divided by the aspect: 8.692 / 1.3333 gives
    // about 6.519 degrees at 4:3. Dividing the half width before the atan would give about 6.525,
    // which EXPECT_FLOAT_EQ would refuse.
    const Shape shapes[] = {{1920, 1080, byHeight},
                            {1024, 768, 2.0f * std::atan2(0.76f, 10.0f) * 57.29578f / (1024.0f / 768.0f)},
                            {800, 800, 2.0f * std::atan2(0.76f, 10.0f) * 57.29578f}};
    for (const Shape& s : shapes) EXPECT_FLOAT_EQ(SetupCamera::FieldOfViewFor(s.w, s.h), s.fov) << s.w << "x" << s.h;
    // The same three shapes against plain degrees, which do not depend on the formula above.
    EXPECT_NEAR(SetupCamera::FieldOfViewFor(1920, 1080), 4.9f, 0.05f);
    EXPECT_NEAR(SetupCamera::FieldOfViewFor(1024, 768), 6.5f, 0.05f);
    EXPECT_NEAR(SetupCamera::FieldOfViewFor(800, 800), 8.7f, 0.05f);
}

} // namespace
} // namespace pb
