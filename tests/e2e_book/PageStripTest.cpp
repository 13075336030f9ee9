// The page strip on the real book: opened by a long press or a swipe up from
// the bottom edge, it offers the pages of the reading mode in the order the
// next-page button reads them; read-only jumps to any of them through the
// normal turn, read-and-play only to pages already visited; it goes after a
// while or on a tap elsewhere; and at 16:9, 4:3 and 21:9 it covers neither
// the text box nor a round button.
#include "book/PageStrip.h"
#include "platform/app/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "support/BookDriver.h"

#include <string>
#include <vector>

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150;

// Where a user-interface object is on screen (pixels from the bottom left).
Rect ScreenRect(GameObject* go) {
    Canvas* canvas = nullptr;
    for (Transform* t = &go->GetTransform(); t; t = t->Parent())
        if (Canvas* c = t->GetGameObject()->GetComponent<Canvas>(); c && c->IsEnabled()) canvas = c;
    if (!canvas) return {};
    canvas->UpdateLayout();
    Vec3 corners[4];
    go->GetComponent<RectTransform>()->GetWorldCorners(corners);
    const Vec2 a = RectTransformUtility::WorldToScreenPoint(canvas->EventCamera(), corners[0]);
    const Vec2 b = RectTransformUtility::WorldToScreenPoint(canvas->EventCamera(), corners[2]);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.XMin() < b.XMax() && b.XMin() < a.XMax() && a.YMin() < b.YMax() && b.YMin() < a.YMax();
}

std::vector<std::string> Names(const std::vector<PID>& pages) {
    std::vector<std::string> v;
    for (PID p : pages) v.push_back(PageName(p));
    return v;
}

class PageStripTest : public ::testing::Test {
protected:
    void Open(int width = 640, int height = 360) {
        d = std::make_unique<BookDriver>(width, height);
        ASSERT_TRUE(d->started());
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
        ASSERT_TRUE(d->RunUntil([&] { return Strip() && Strip()->Graph().IsReady(); }, 60)) << "the story is read";
    }
    PageStrip* Strip() const { return PageStrip::g_Inst.Get(); }
    void Turn(const std::string& button, PID expect) {
        ASSERT_TRUE(d->Click(button));
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(expect); }, TURN_FRAMES))
            << "not at rest on " << PageName(expect);
    }
    static Vec2 At(float x, float y) {
        return {x * static_cast<float>(Screen::Width()), y * static_cast<float>(Screen::Height())};
    }
    // Held still for a second and a bit over the picture, then let go.
    void LongPress() {
        const Vec2 p = At(0.5f, 0.45f);
        Pointer(InputEvent::Type::PointerMove, p);
        Pointer(InputEvent::Type::PointerDown, p);
        d->Frames(33);
        Pointer(InputEvent::Type::PointerUp, p);
        d->Frame();
    }
    void SwipeUp(float fromY) {
        const Vec2 from = At(0.5f, fromY), to = At(0.5f, fromY + 0.3f);
        Pointer(InputEvent::Type::PointerMove, from);
        Pointer(InputEvent::Type::PointerDown, from);
        d->Frame();
        for (int k = 1; k < 5; ++k) {
            Pointer(InputEvent::Type::PointerMove, from + (to - from) * (static_cast<float>(k) / 5.0f));
            d->Frame();
        }
        Pointer(InputEvent::Type::PointerUp, to);
        d->Frame();
    }
    GameObject* Cell(PID page) const {
        std::string err;
        return ScriptPlayer::ResolveObjectPath("Strip_" + PageName(page), err);
    }
    // The pages the next-page button reads through from the first page, as a reader would.
    std::vector<PID> ReadThrough() {
        std::vector<PID> read{d->PageId()};
        for (int turn = 0; turn < 40; ++turn) {
            const PID from = d->PageId();
            if (d->Book()->GetCurrPage()->GetNextPageID() == PID::_PAGE_COUNT_) break;
            if (!d->Click("NextPageButton")) break;
            // A turn with its page's load, or a stamping page's finish first.
            if (!d->RunUntil([&] { return d->PageId() != from && d->AtRestOn(d->PageId()); }, 12 * 30)) break;
            read.push_back(d->PageId());
        }
        return read;
    }
    // A tap on the page's cell; true if it turned there, through a turn in the
    // direction the story runs.
    void TapCell(PID page, bool bForwards) {
        GameObject* cell = Cell(page);
        ASSERT_NE(cell, nullptr) << PageName(page);
        ASSERT_TRUE(d->Click("Strip_" + PageName(page)));
        EXPECT_FALSE(Strip()->IsShown()) << "the strip goes once a page is chosen";
        ASSERT_TRUE(d->RunUntil([&] { return d->Book()->IsTurningPage(); }, TURN_FRAMES))
            << "a turn to " << PageName(page);
        EXPECT_EQ(d->Book()->m_bTurningForward, bForwards) << "the turn's direction to " << PageName(page);
        EXPECT_EQ(d->Book()->m_bTurningBackward, !bForwards) << PageName(page);
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(page); }, TURN_FRAMES)) << "on " << d->PageName();
    }

    std::unique_ptr<BookDriver> d;
};

TEST_F(PageStripTest, ReadOnlyOffersTheStoryInOrderAndJumpsAnywhereByTheNormalTurn) {
    Open();
    Turn("ReadOnlyButton", d->Book()->m_FirstPage);
    const std::vector<PID> story = Strip()->Story();
    // The order is the one the next-page button reads in.
    EXPECT_EQ(Names(story), Names(ReadThrough()));
    ASSERT_GE(story.size(), 6u);
    // A new reading: nothing read yet but the first page.
    d.reset();
    Open();
    Turn("ReadOnlyButton", d->Book()->m_FirstPage);
    EXPECT_FALSE(Strip()->IsRead(story[1]));

    LongPress();
    ASSERT_TRUE(Strip()->IsShown());
    for (PID p : story) {
        GameObject* cell = Cell(p);
        ASSERT_NE(cell, nullptr) << PageName(p);
        EXPECT_TRUE(Strip()->CanChoose(p)) << "read-only: every page, " << PageName(p);
    }
    // Ahead, further ahead, back, to the very end, back to the start.
    TapCell(story[4], true);
    LongPress();
    TapCell(story[story.size() - 2], true);
    LongPress();
    TapCell(story[2], false);
    LongPress();
    TapCell(story.back(), true);
    LongPress();
    TapCell(story.front(), false);
    // The read pages are marked: those come to in this reading, not the others.
    for (PID p : {story[4], story[2], story.back()}) EXPECT_TRUE(Strip()->IsRead(p)) << PageName(p);
    EXPECT_FALSE(Strip()->IsRead(story[3])) << "jumped over";

    // A tap on the page shown: the strip goes, nothing turns.
    LongPress();
    ASSERT_TRUE(d->Click("Strip_" + PageName(story.front())));
    d->Frames(20);
    EXPECT_FALSE(Strip()->IsShown());
    EXPECT_TRUE(d->AtRestOn(story.front()));
}

TEST_F(PageStripTest, ReadAndPlayJumpsOnlyToPagesAlreadyVisited) {
    Open();
    Turn("ReadAndPlayButton", d->Book()->m_FirstPage);
    const std::vector<PID> story = Strip()->Story();
    ASSERT_GE(story.size(), 4u);
    EXPECT_EQ(story.front(), d->Book()->m_FirstPage);
    EXPECT_NE(Names(story), Names(PageStrip::g_Inst->Graph().Story(TheBook::BOOK_MODE::READ_ONLY)))
        << "each mode its own story";
    Turn("NextPageButton", story[1]);
    Turn("NextPageButton", story[2]);

    LongPress();
    ASSERT_TRUE(Strip()->IsShown());
    EXPECT_TRUE(Strip()->CanChoose(story[0]));
    EXPECT_TRUE(Strip()->CanChoose(story[1]));
    EXPECT_FALSE(Strip()->CanChoose(story[3])) << "a page to come";
    // A tap on a page to come does nothing.
    ASSERT_TRUE(d->Click("Strip_" + PageName(story[3])));
    d->Frames(20);
    EXPECT_TRUE(d->AtRestOn(story[2]));
    // A page visited: back there.
    LongPress();
    TapCell(story[0], false);
    // Visited pages stay choosable after going back: on again, two pages at once.
    LongPress();
    TapCell(story[2], true);
}

TEST_F(PageStripTest, OpenedByALongPressOrASwipeUpFromTheBottomAndGoneAfterAWhileOrATapElsewhere) {
    Open();
    LongPress();
    EXPECT_FALSE(Strip()->IsShown()) << "not on the title";
    Turn("ReadOnlyButton", d->Book()->m_FirstPage);

    SwipeUp(0.35f);
    EXPECT_FALSE(Strip()->IsShown()) << "a swipe up from the middle of the page";
    SwipeUp(0.02f);
    EXPECT_TRUE(Strip()->IsShown()) << "a swipe up from the bottom edge";
    d->Frames(static_cast<int>(PageStrip::SHOWN_SECONDS * 30) + 5);
    EXPECT_FALSE(Strip()->IsShown()) << "gone after a few seconds";

    LongPress();
    ASSERT_TRUE(Strip()->IsShown());
    const PID here = d->PageId();
    d->Tap(At(0.5f, 0.5f));
    EXPECT_FALSE(Strip()->IsShown()) << "a tap elsewhere";
    EXPECT_TRUE(d->AtRestOn(here));

    // Shown while a page turns: it goes, and a long press mid-turn opens nothing.
    LongPress();
    ASSERT_TRUE(Strip()->IsShown());
    ASSERT_TRUE(d->Click("NextPageButton"));
    EXPECT_FALSE(Strip()->IsShown()) << "the press on the button is a tap elsewhere";
}

struct ScreenShape {
    const char* name;
    int width, height;
};

class PageStripLayoutTest : public PageStripTest, public ::testing::WithParamInterface<ScreenShape> {};

TEST_P(PageStripLayoutTest, TheStripCoversNeitherTheTextNorARoundButton) {
    Open(GetParam().width, GetParam().height);
    for (const char* mode : {"ReadOnlyButton", "ReadAndPlayButton"}) {
        SCOPED_TRACE(mode);
        Turn(mode, d->Book()->m_FirstPage);
        LongPress();
        ASSERT_TRUE(Strip()->IsShown());
        const Rect strip = ScreenRect(Strip()->m_Bar.Get());
        EXPECT_GE(strip.XMin(), 0);
        EXPECT_GE(strip.YMin(), 0);
        EXPECT_LE(strip.XMax(), static_cast<float>(Screen::Width()));
        EXPECT_GT(strip.width, 0.5f * static_cast<float>(Screen::Width())) << "wide enough for its cells";
        TheBook* b = d->Book();
        for (const Ref<GameObject>& other : {b->m_TheTextBox, b->m_NextPageButton, b->m_PrevPageButton, b->m_HomeButton,
                                             b->m_PauseButton, b->m_TheJigsawButton}) {
            GameObject* go = other.Get();
            if (!go || !go->IsActiveInHierarchy()) continue;
            EXPECT_FALSE(Overlap(strip, ScreenRect(go))) << go->Name();
        }
        // Every cell within the bar.
        for (PID p : Strip()->Story()) {
            const Rect cell = ScreenRect(Cell(p));
            EXPECT_GE(cell.XMin(), strip.XMin()) << PageName(p);
            EXPECT_LE(cell.XMax(), strip.XMax()) << PageName(p);
        }
        Turn("HomeButton", PID::TITLE);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PageStripLayoutTest,
                         ::testing::Values(ScreenShape{"Wide16by9", 640, 360}, ScreenShape{"Tablet4by3", 640, 480},
                                           ScreenShape{"Cinema21by9", 840, 360}),
                         [](const ::testing::TestParamInfo<ScreenShape>& i) { return std::string(i.param.name); });

} // namespace
} // namespace pb::test
