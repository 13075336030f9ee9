// Swipes on the real book: a quick horizontal stroke turns the page as the
// round buttons do; a stroke that is short, slow or mostly up and down does
// nothing; one that begins on a garment, a jigsaw piece or a button is that
// thing's; one made while a page turns turns nothing more.
#include "activities/DragClothes.h"
#include "activities/DressUpController.h"
#include "jigsaw/AppManager.h"
#include "jigsaw/JigsawController.h"
#include "jigsaw/PuzzleController.h"
#include "platform/render/Camera.h"
#include "platform/app/Application.h"
#include "support/BookDriver.h"

#include <cmath>
#include <string>
#include <vector>

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150;

class SwipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<BookDriver>();
        ASSERT_TRUE(d->started());
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
    }
    // A point as fractions of the screen, from its bottom-left corner.
    static Vec2 At(float x, float y) {
        return {x * static_cast<float>(Screen::Width()), y * static_cast<float>(Screen::Height())};
    }
    // Pressed at `from`, moved in even steps to `to`, let go there `frames`
    // frames (of a thirtieth of a second) after the press.
    void Stroke(Vec2 from, Vec2 to, int frames) {
        Pointer(InputEvent::Type::PointerMove, from);
        Pointer(InputEvent::Type::PointerDown, from);
        d->Frame();
        for (int k = 1; k < frames; ++k) {
            Pointer(InputEvent::Type::PointerMove,
                    from + (to - from) * (static_cast<float>(k) / static_cast<float>(frames)));
            d->Frame();
        }
        Pointer(InputEvent::Type::PointerUp, to);
        d->Frame();
    }
    void Turn(const std::string& button, PID expect) {
        ASSERT_TRUE(d->Click(button));
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(expect); }, TURN_FRAMES))
            << "not at rest on " << PageName(expect);
    }
    // Lets any turn the stroke began run to its end.
    PID Settled() {
        d->RunUntil([&] { return d->AtRestOn(d->PageId()) && !d->Book()->IsTurningPage(); }, TURN_FRAMES);
        d->Frames(5);
        EXPECT_TRUE(d->AtRestOn(d->PageId()));
        return d->PageId();
    }

    std::unique_ptr<BookDriver> d;
};

enum class Lands { Next, Prev, Same };

struct StrokeCase {
    const char* name;
    Vec2 from, to; // fractions of the screen
    int frames;
    Lands lands;
};

// Strokes over the picture of a page in the middle of the story (clear of
// the text box along the top and the round buttons in the corners), one
// after another in the same book: each from wherever the last one left it.
const StrokeCase PAGE_STROKES[] = {
    {"right to left, a third of the width in a fifth of a second", {0.7f, 0.45f}, {0.37f, 0.45f}, 6, Lands::Next},
    {"left to right, a third of the width", {0.3f, 0.45f}, {0.63f, 0.5f}, 6, Lands::Prev},
    {"a little over a tenth of the width", {0.6f, 0.45f}, {0.48f, 0.45f}, 4, Lands::Next},
    {"a little under a tenth of the width", {0.6f, 0.45f}, {0.52f, 0.45f}, 4, Lands::Same},
    {"let go after nearly half a second", {0.7f, 0.45f}, {0.4f, 0.45f}, 14, Lands::Next},
    {"let go after eight tenths of a second", {0.7f, 0.45f}, {0.4f, 0.45f}, 24, Lands::Same},
    {"mostly up and down", {0.55f, 0.25f}, {0.45f, 0.7f}, 6, Lands::Same},
    {"slanted, yet mostly across", {0.3f, 0.35f}, {0.65f, 0.5f}, 6, Lands::Prev},
};

TEST_F(SwipeTest, AQuickStrokeAcrossThePictureTurnsLikeTheRoundButtons) {
    // On the title a swipe turns nothing: the reader chooses a mode there.
    Stroke(At(0.7f, 0.45f), At(0.3f, 0.45f), 6);
    EXPECT_EQ(Settled(), PID::TITLE);

    Turn("ReadOnlyButton", d->Book()->m_FirstPage);
    Turn("NextPageButton", d->Book()->GetCurrPage()->GetNextPageID());
    for (const StrokeCase& c : PAGE_STROKES) {
        SCOPED_TRACE(c.name);
        const PID before = d->PageId();
        const Page* page = d->Book()->GetCurrPage();
        const PID expect = c.lands == Lands::Next   ? page->GetNextPageID()
                           : c.lands == Lands::Prev ? page->GetPrevPageID()
                                                    : before;
        Stroke(At(c.from.x, c.from.y), At(c.to.x, c.to.y), c.frames);
        EXPECT_EQ(PageName(Settled()), PageName(expect)) << "from " << PageName(before);
    }

    // Begun on a round button, the stroke is the button's: let go off it, no click, no turn.
    const PID before = d->PageId();
    Vec2 button;
    std::string err;
    ASSERT_TRUE(ScriptPlayer::ScreenPointOf(d->Book()->m_NextPageButton.Get(), button, err)) << err;
    Stroke(button, button - Vec2{0.35f * static_cast<float>(Screen::Width()), 0}, 6);
    EXPECT_EQ(PageName(Settled()), PageName(before)) << "a stroke from the next-page button";

    // Back on the first page, a swipe back goes to the title as its back button does.
    for (int turns = 0; turns < 5 && d->PageId() != d->Book()->m_FirstPage; ++turns)
        Turn("PrevPageButton", d->Book()->GetCurrPage()->GetPrevPageID());
    ASSERT_EQ(d->PageId(), d->Book()->m_FirstPage);
    const PID back = d->Book()->GetCurrPage()->GetPrevPageID();
    const bool canGoBack = d->Book()->m_PrevPageButton->IsActiveSelf();
    Stroke(At(0.3f, 0.45f), At(0.7f, 0.45f), 6);
    EXPECT_EQ(PageName(Settled()), PageName(canGoBack ? back : d->Book()->m_FirstPage));
}

TEST_F(SwipeTest, ASwipeWhileAPageTurnsTurnsNothingMore) {
    Turn("ReadOnlyButton", d->Book()->m_FirstPage);
    const PID second = d->Book()->GetCurrPage()->GetNextPageID();
    ASSERT_TRUE(d->Click("NextPageButton"));
    ASSERT_TRUE(d->RunUntil([&] { return d->Book()->IsTurningPage(); }, TURN_FRAMES));
    Stroke(At(0.7f, 0.45f), At(0.35f, 0.45f), 5);
    EXPECT_EQ(PageName(Settled()), PageName(second)) << "one turn, not two";
    // And the other way while the next turn runs: it lands where it was going.
    const PID third = d->Book()->GetCurrPage()->GetNextPageID();
    ASSERT_TRUE(d->Click("NextPageButton"));
    ASSERT_TRUE(d->RunUntil([&] { return d->Book()->IsTurningPage(); }, TURN_FRAMES));
    Stroke(At(0.3f, 0.45f), At(0.65f, 0.45f), 5);
    EXPECT_EQ(PageName(Settled()), PageName(third));
}

TEST_F(SwipeTest, ASwipeThatBeginsOnAGarmentDragsTheGarment) {
    Turn("ReadAndPlayButton", d->Book()->m_FirstPage);
    ASSERT_TRUE(d->ReadOnTo("DRESS_UP")) << "on " << d->PageName();
    d->Frames(30);
    DressUpController* controller = DressUpController::g_Inst.Get();
    ASSERT_NE(controller, nullptr);
    DragClothes* hat = controller->m_aItems[static_cast<size_t>(DragClothes::CLOTHING_ITEM::HAT)].Get();
    ASSERT_NE(hat, nullptr);
    ASSERT_EQ(hat->m_eState, DragClothes::STATE::IDLE);
    Vec2 from;
    std::string err;
    ASSERT_TRUE(ScriptPlayer::ScreenPointOf(hat->GetGameObject(), from, err)) << err;
    const Vec3 start = hat->GetTransform().Position();

    // Right to left, as a swipe that would turn on: the hat follows instead.
    const Vec2 to = from - Vec2{0.3f * static_cast<float>(Screen::Width()), 0};
    Pointer(InputEvent::Type::PointerMove, from);
    Pointer(InputEvent::Type::PointerDown, from);
    d->Frame();
    for (int k = 1; k < 6; ++k) {
        Pointer(InputEvent::Type::PointerMove, from + (to - from) * (static_cast<float>(k) / 6.0f));
        d->Frame();
    }
    EXPECT_EQ(hat->m_eState, DragClothes::STATE::BEING_DRAGGED);
    EXPECT_LT(hat->GetTransform().Position().x, start.x) << "the hat is under the finger";
    Pointer(InputEvent::Type::PointerUp, to);
    d->Frame();
    EXPECT_EQ(hat->m_eState, DragClothes::STATE::RETURNING_TO_START) << "let go away from Tobbin";
    EXPECT_EQ(d->PageName(), "DRESS_UP");
    EXPECT_TRUE(d->RunUntil([&] { return hat->m_eState == DragClothes::STATE::IDLE; }, 300));
    EXPECT_EQ(hat->GetTransform().Position(), start) << "back where it started";
    EXPECT_TRUE(d->AtRestOn("DRESS_UP"));
}

TEST_F(SwipeTest, ASwipeThatBeginsOnAJigsawPieceMovesThePiece) {
    Turn("ReadAndPlayButton", d->Book()->m_FirstPage);
    const PID page = d->PageId();
    ASSERT_TRUE(d->Click("JigsawButton"));
    AppManager* app = AppManager::g_Inst.Get();
    ASSERT_NE(app, nullptr);
    JigsawController* jc = JigsawController::g_Inst.Get();
    ASSERT_NE(jc, nullptr);
    PuzzleController* puzzle = jc->puzzle.Get();
    ASSERT_NE(puzzle, nullptr);
    ASSERT_TRUE(d->RunUntil([&] { return puzzle->piecesInMovement->empty(); }, 300));

    const int id = puzzle->movedPieces->front();
    const PuzzlePiece& piece = (*puzzle->pieces)[static_cast<size_t>(id)];
    const Vec3 start = piece.transform->Position();
    const Vec2 from = app->m_JigsawCamera->WorldToScreenPoint(piece.bounds().center).XY();
    // Across the screen towards its middle, so that the stroke stays on it.
    const float across =
        (from.x > 0.5f * static_cast<float>(Screen::Width()) ? -0.25f : 0.25f) * static_cast<float>(Screen::Width());
    const Vec2 to = from + Vec2{across, 0};
    Pointer(InputEvent::Type::PointerMove, from);
    Pointer(InputEvent::Type::PointerDown, from);
    d->Frame();
    ASSERT_EQ(puzzle->currentPiece, id);
    for (int k = 1; k < 5; ++k) {
        Pointer(InputEvent::Type::PointerMove, from + (to - from) * (static_cast<float>(k) / 5.0f));
        d->Frame();
    }
    Pointer(InputEvent::Type::PointerUp, to);
    d->Frame();
    ASSERT_TRUE(d->RunUntil([&] { return puzzle->piecesInMovement->empty(); }, 300));
    const Vec3 end = piece.transform->Position();
    EXPECT_GT(std::abs(end.x - start.x),
              0.5f * std::abs(app->m_JigsawCamera->ScreenToWorldPoint({to.x, to.y, 0}).x -
                              app->m_JigsawCamera->ScreenToWorldPoint({from.x, from.y, 0}).x))
        << "the piece went with the stroke";
    EXPECT_TRUE(app->m_JigsawContainer->IsActiveInHierarchy()) << "still in the jigsaw";

    ASSERT_TRUE(d->Click("LeaveJigsawButton"));
    d->Frames(10);
    EXPECT_EQ(PageName(d->PageId()), PageName(page)) << "the book is on the page the jigsaw was made of";
    EXPECT_TRUE(d->AtRestOn(page));
}

} // namespace
} // namespace pb::test
