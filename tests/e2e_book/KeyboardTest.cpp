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

struct KeyCase {
    const char* name;
    PID from;
    Key key;
    bool midTurn; // pressed while the turn from BED to TREE is under way
    PID expect;
};

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, TurnsAsItsButtonWould) {
    const KeyCase& c = GetParam();
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    if (c.from != PID::TITLE) {
        ASSERT_TRUE(d.GoTo(c.from)) << "on " << PageName(d.PageId());
    }
    if (c.midTurn) {
        d.PressKey(Key::Right);
        ASSERT_TRUE(d.RunUntil([&] { return d.Book()->IsTurningPage(); }, TURN_FRAMES)) << "no turn started";
        d.Frames(5);
        ASSERT_TRUE(d.Book()->IsTurningPage());
    }
    d.PressKey(c.key);
    d.Frames(QUIET_FRAMES);
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(c.expect); }, TURN_FRAMES))
        << Input::KeyName(c.key) << " on " << PageName(c.from) << ": on " << PageName(d.PageId());
    d.Frames(QUIET_FRAMES);
    EXPECT_TRUE(d.AtRestOn(c.expect)) << "then went on to " << PageName(d.PageId());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(KeyCase{"RightTurnsOn", PID::BED, Key::Right, false, PID::TREE},
                      KeyCase{"SpaceTurnsOn", PID::BED, Key::Space, false, PID::TREE},
                      KeyCase{"PageDownTurnsOn", PID::BED, Key::PageDown, false, PID::TREE},
                      KeyCase{"LeftTurnsBack", PID::TREE, Key::Left, false, PID::BED},
                      KeyCase{"BackspaceTurnsBack", PID::TREE, Key::Backspace, false, PID::BED},
                      KeyCase{"PageUpTurnsBack", PID::TREE, Key::PageUp, false, PID::BED},
                      KeyCase{"HomeGoesToTheTitle", PID::TREE, Key::Home, false, PID::TITLE},
                      KeyCase{"LeftOnTheFirstPageGoesToTheTitle", PID::BED, Key::Left, false, PID::TITLE},
                      // The title starts the book with its two start buttons only.
                      KeyCase{"RightOnTheTitleStaysThere", PID::TITLE, Key::Right, false, PID::TITLE},
                      // The map goes on by its places, and offers no next page.
                      KeyCase{"RightOnTheMapStaysThere", PID::MAP, Key::Right, false, PID::MAP},
                      KeyCase{"RightMidTurnIsIgnored", PID::BED, Key::Right, true, PID::TREE},
                      KeyCase{"LeftMidTurnIsIgnored", PID::BED, Key::Left, true, PID::TREE},
                      KeyCase{"HomeMidTurnIsIgnored", PID::BED, Key::Home, true, PID::TREE}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST(KeyTest, AKeyWhileInputIsBlockedIsIgnored) {
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    ASSERT_TRUE(d.GoTo(PID::TREE));
    MyCanvas::g_Inst->DisableInput(); // as an activity blocks it
    d.PressKey(Key::Right);
    d.Frames(QUIET_FRAMES);
    EXPECT_TRUE(d.AtRestOn(PID::TREE)) << "on " << PageName(d.PageId());
    MyCanvas::g_Inst->EnableInput();
    d.PressKey(Key::Right);
    EXPECT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::DRESS_UP); }, TURN_FRAMES));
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
    ASSERT_TRUE(d->GoTo(PID::TREE));
    d->PressKey(Key::Escape);
    d->Frame();
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_TRUE(HintShown());
    d->Frames(static_cast<int>(BookKeys::SECOND_PRESS_WINDOW * 30) + 5);
    EXPECT_FALSE(HintShown()) << "the hint goes after two seconds";
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_TRUE(d->AtRestOn(PID::TREE));
}

TEST_F(EscapeTest, InTheBookASecondPressWithinTwoSecondsCloses) {
    ASSERT_TRUE(d->GoTo(PID::TREE));
    d->PressKey(Key::Escape);
    d->Frames(45); // 1.5 s
    EXPECT_FALSE(Application::IsQuitRequested());
    d->PressKey(Key::Back); // the device's back key is Escape too
    EXPECT_TRUE(Application::IsQuitRequested());
}

TEST_F(EscapeTest, InTheBookASecondPressTooLateOnlyShowsTheHintAgain) {
    ASSERT_TRUE(d->GoTo(PID::TREE));
    d->PressKey(Key::Escape);
    d->Frames(75); // 2.5 s
    d->PressKey(Key::Escape);
    d->Frame();
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_TRUE(HintShown());
}

} // namespace
} // namespace pb::test
