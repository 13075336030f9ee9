// The real book's keyboard: the page keys turn as their buttons do (and not
// where a button would not), and Escape closes the book at once only on the
// title page.
#include "book/BookKeys.h"
#include "book/MyCanvas.h"
#include "platform/app/Application.h"
#include "support/BookDriver.h"

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150;
// Long enough for any turn a wrong key might have started to show.
constexpr int QUIET_FRAMES = 60;

// Where a key should leave the book, from the page it was pressed on.
enum class Lands { NEXT, PREV, TITLE, SAME };

struct KeyCase {
    const char* name;
    const char* from; // a page of the real book, by name
    Key key;
    bool midTurn; // pressed while the turn from `from` to its next page is under way
    Lands expect;
};

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, TurnsAsItsButtonWould) {
    const KeyCase& c = GetParam();
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    const PID from = PageId(c.from);
    if (from != PID::TITLE) {
        ASSERT_TRUE(d.GoTo(from)) << "on " << PageName(d.PageId());
    }
    const Page* page = d.Book()->GetCurrPage();
    const PID expect = c.expect == Lands::NEXT ? page->GetNextPageID()
                       : c.expect == Lands::PREV ? page->GetPrevPageID()
                       : c.expect == Lands::TITLE ? PID::TITLE
                                                  : from;
    if (c.midTurn) {
        d.PressKey(Key::Right);
        ASSERT_TRUE(d.RunUntil([&] { return d.Book()->IsTurningPage(); }, TURN_FRAMES)) << "no turn started";
        d.Frames(5);
        ASSERT_TRUE(d.Book()->IsTurningPage());
    }
    d.PressKey(c.key);
    d.Frames(QUIET_FRAMES);
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(expect); }, TURN_FRAMES))
        << Input::KeyName(c.key) << " on " << c.from << ": on " << PageName(d.PageId());
    d.Frames(QUIET_FRAMES);
    EXPECT_TRUE(d.AtRestOn(expect)) << "then went on to " << PageName(d.PageId());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(KeyCase{"RightTurnsOn", "BED", Key::Right, false, Lands::NEXT},
                      KeyCase{"SpaceTurnsOn", "BED", Key::Space, false, Lands::NEXT},
                      KeyCase{"PageDownTurnsOn", "BED", Key::PageDown, false, Lands::NEXT},
                      KeyCase{"LeftTurnsBack", "TREE", Key::Left, false, Lands::PREV},
                      KeyCase{"BackspaceTurnsBack", "TREE", Key::Backspace, false, Lands::PREV},
                      KeyCase{"PageUpTurnsBack", "TREE", Key::PageUp, false, Lands::PREV},
                      KeyCase{"HomeGoesToTheTitle", "TREE", Key::Home, false, Lands::TITLE},
                      KeyCase{"LeftOnTheFirstPageGoesToTheTitle", "BED", Key::Left, false, Lands::TITLE},
                      // The title starts the book with its two start buttons only.
                      KeyCase{"RightOnTheTitleStaysThere", "TITLE", Key::Right, false, Lands::SAME},
                      // The map goes on by its places, and offers no next page.
                      KeyCase{"RightOnTheMapStaysThere", "MAP", Key::Right, false, Lands::SAME},
                      KeyCase{"RightMidTurnIsIgnored", "BED", Key::Right, true, Lands::NEXT},
                      KeyCase{"LeftMidTurnIsIgnored", "BED", Key::Left, true, Lands::NEXT},
                      KeyCase{"HomeMidTurnIsIgnored", "BED", Key::Home, true, Lands::NEXT}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST(KeyTest, AKeyWhileInputIsBlockedIsIgnored) {
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    ASSERT_TRUE(d.GoTo(PageId("TREE")));
    const PID next = d.Book()->GetCurrPage()->GetNextPageID();
    MyCanvas::g_Inst->DisableInput(); // as an activity blocks it
    d.PressKey(Key::Right);
    d.Frames(QUIET_FRAMES);
    EXPECT_TRUE(d.AtRestOn(PageId("TREE"))) << "on " << PageName(d.PageId());
    MyCanvas::g_Inst->EnableInput();
    d.PressKey(Key::Right);
    EXPECT_TRUE(d.RunUntil([&] { return d.AtRestOn(next); }, TURN_FRAMES));
}

class EscapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<BookDriver>();
        ASSERT_TRUE(d->started());
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
        keys = d->Book()->GetComponent<BookKeys>();
        ASSERT_NE(keys, nullptr);
    }
    bool HintShown() const { return keys->IsCloseHintShown() && keys->m_CloseHint->IsActiveInHierarchy(); }
    std::unique_ptr<BookDriver> d;
    BookKeys* keys = nullptr;
};

TEST_F(EscapeTest, OnTheTitleOnePressCloses) {
    d->PressKey(Key::Escape);
    EXPECT_TRUE(Application::IsQuitRequested());
}

TEST_F(EscapeTest, InTheBookOnePressOnlyShowsTheHint) {
    ASSERT_TRUE(d->GoTo(PageId("TREE")));
    d->PressKey(Key::Escape);
    d->Frame();
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_TRUE(HintShown());
    d->Frames(static_cast<int>(BookKeys::SECOND_PRESS_WINDOW * 30) + 5);
    EXPECT_FALSE(HintShown()) << "the hint goes after two seconds";
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_TRUE(d->AtRestOn(PageId("TREE")));
}

TEST_F(EscapeTest, InTheBookASecondPressWithinTwoSecondsCloses) {
    ASSERT_TRUE(d->GoTo(PageId("TREE")));
    d->PressKey(Key::Escape);
    d->Frames(45); // 1.5 s
    EXPECT_FALSE(Application::IsQuitRequested());
    d->PressKey(Key::Back); // the device's back key is Escape too
    EXPECT_TRUE(Application::IsQuitRequested());
}

TEST_F(EscapeTest, InTheBookASecondPressTooLateOnlyShowsTheHintAgain) {
    ASSERT_TRUE(d->GoTo(PageId("TREE")));
    d->PressKey(Key::Escape);
    d->Frames(75); // 2.5 s
    d->PressKey(Key::Escape);
    d->Frame();
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_TRUE(HintShown());
}

} // namespace
} // namespace pb::test
