// The real book's jigsaw, end to end: a page's jigsaw button, the pieces
// scattered, pieces dragged home by pressing, moving and releasing the
// pointer, and back to the book on the same page.
#include "jigsaw/AppManager.h"
#include "jigsaw/CameraController.h"
#include "jigsaw/JigsawController.h"
#include "jigsaw/PuzzleController.h"
#include "jigsaw/PuzzleGenerator_Runtime.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "render/GoldenImage.h"
#include "support/BookDriver.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
// An upper limit on the wait, counted in frames: RunUntil hands back control once its condition
// holds, and a turn that has not come to rest within 150 frames fails the test.
constexpr int TURN_FRAMES = 150;

// The assertions return from this helper alone, so after a failed turn the calling test still runs
// on to its next line.
void TurnWith(BookDriver& d, const std::string& button, PID expect) {
    ASSERT_TRUE(d.Click(button));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(expect); }, TURN_FRAMES))
        << button << ": expected to rest on " << PageName(expect) << ", on " << PageName(d.PageId());
}

// Queues the event and nothing more. A caller has to run a frame afterwards for the game to act on
// it.
void Pointer(InputEvent::Type type, Vec2 screen) {
    InputEvent e{};
    e.type = type;
    e.position = screen;
    Input::Queue(e);
}

// With no render device there is no picture and the result is an empty string, so the tests can
// still run their other checks. Nothing is compared here: the picture is written out for a person
// to look at.
std::string Shot(const std::string& name) {
    RenderDevice* device = RenderSystem::Device();
    if (!device) return {};
    device->SetTarget(nullptr);
    return WriteActual(device->ReadPixels(), "jigsaw_e2e", name);
}

class JigsawBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<BookDriver>();
        ASSERT_TRUE(d->started());
        // The title page counts as ready when it is at rest and m_TitlePage is set. The order of
        // the two matters: the book is asked for its page once the driver reports it at rest.
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
        app = AppManager::g_Inst.Get();
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override { d.reset(); }

    // Looked up afresh at each call, because leaving destroys the puzzle and the next jigsaw has
    // another. Null means that no jigsaw is open, which the tests rely on after leaving.
    PuzzleController* Puzzle() const {
        JigsawController* jc = JigsawController::g_Inst.Get();
        return jc ? jc->puzzle.Get() : nullptr;
    }
    bool JigsawShown() const { return app->m_JigsawContainer->activeInHierarchy(); }
    bool BookShown() const { return app->m_TheBookContainer->activeInHierarchy(); }
    Vec2 ScreenOf(Vec3 world) const { return app->m_JigsawCamera->WorldToScreenPoint(world).xy(); }
    // Waits until no piece is gliding. It dereferences Puzzle() without a check, so a jigsaw must
    // be open when it is called.
    void Settle() {
        ASSERT_TRUE(d->RunUntil([&] { return Puzzle()->piecesInMovement->empty(); }, 300));
    }
    // Presses on loose piece `id`, slides it in steps to where it is let go
    // with its top-left corner on its home, and lets go.
    void DragHome(int id) {
        // The id must belong to a loose piece. It serves both as index into pieces and as the
        // value expected in currentPiece once the piece is picked up.
        PuzzleController* p = Puzzle();
        const PuzzlePiece& piece = (*p->pieces)[static_cast<size_t>(id)];
        const Vec2 from = ScreenOf(piece.bounds().center);
        const Vec3 home = p->transform().TransformPoint(piece.startPosition);
        // The piece is gripped at its centre but placed by its transform, so the pointer's goal
        // needs the distance between the two. With the transform at (2, 1) and the centre at (2.5,
        // 0.5), off is (0.5, -0.5), and a home at (0, 3) puts the centre at (0.5, 2.5).
        const Vec2 off = piece.bounds().center.xy() - piece.transform->position().xy();
        // The pointer is aimed lower by the drag offset, a share of the tallest piece's height, to
        // cancel the lift of a dragged piece above the pointer. A share of 0.5 and a height of 1.2
        // lower it by 0.6.
        const Vec2 to = ScreenOf({home.x + off.x, home.y + off.y - p->mobileDragOffsetY * p->maxPieceSize.y, 0});
        Pointer(InputEvent::Type::PointerMove, from);
        Pointer(InputEvent::Type::PointerDown, from);
        d->Frame();
        ASSERT_EQ(p->currentPiece, id);
        // The camera has to hold still during the drag: the goal was turned into screen
        // coordinates before the press, and a moving camera would make it point elsewhere in the
        // world.
        ASSERT_FALSE(app->m_JigsawCamera->GetComponent<CameraController>()->enabled());
        for (int k = 1; k <= 4; ++k) {
            // Goes a quarter of the way per frame: 25, 50, 75 and then 100 percent, so the last
            // move lies on the goal before the release.
            Pointer(InputEvent::Type::PointerMove, from + (to - from) * (static_cast<float>(k) / 4.0f));
            d->Frame();
        }
        Pointer(InputEvent::Type::PointerUp, to);
        d->Frame();
        // ReturnPiece means that the drop was accepted, not that the piece has arrived. Call
        // Settle before checking where it lies.
        ASSERT_EQ(p->state, PuzzleState::ReturnPiece) << "piece " << id;
        ASSERT_TRUE(app->m_JigsawCamera->GetComponent<CameraController>()->enabled());
    }
    // Lists the bottom and right edge kinds in grid order, two numbers per element, so that two
    // cuts can be compared entry by entry.
    std::vector<int> Cut() const {
        std::vector<int> kinds;
        for (const PuzzleElement& e : app->m_PuzzleGeneratorRuntime->puzzleGrid) {
            kinds.push_back(e.bottom);
            kinds.push_back(e.right);
        }
        return kinds;
    }

    std::unique_ptr<BookDriver> d;
    AppManager* app = nullptr;
};

TEST_F(JigsawBookTest, APageBecomesAJigsawAndTheReaderComesBackToIt) {
    TurnWith(*d, "ReadAndPlayButton", PID::BED);
    ASSERT_TRUE(d->Book()->m_TheJigsawButton->activeSelf()) << "read and play offers the jigsaw";

    // Pressed while the page turns: nothing.
    ASSERT_TRUE(d->Click("NextPageButton"));
    // The click alone does not prove that the turn is under way, so wait for it before trying the
    // jigsaw.
    ASSERT_TRUE(d->RunUntil([&] { return d->Book()->IsTurningPage(); }, TURN_FRAMES));
    // Called directly rather than through the button, so that the refusal tested is StartJigsaw's
    // own.
    app->StartJigsaw();
    EXPECT_TRUE(BookShown());
    EXPECT_FALSE(JigsawShown());
    ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TREE); }, TURN_FRAMES));

    // At rest: the jigsaw of the page's picture.
    ASSERT_TRUE(d->Click("JigsawButton"));
    ASSERT_TRUE(JigsawShown());
    ASSERT_FALSE(BookShown());
    PuzzleController* puzzle = Puzzle();
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(puzzle->gameObject()->name(), "Puzzle_tree_4x3");
    ASSERT_EQ(puzzle->pieces->size(), 12u);
    EXPECT_EQ(puzzle->movedPieces->size(), 12u);
    Settle();
    const std::string scattered = Shot("tree_scattered.png");
    const std::vector<int> firstCut = Cut();
    // A copy, taken before the first drag, since movedPieces loses an id with each piece brought
    // home and goes away with the puzzle.
    const std::vector<int> firstScatter = *puzzle->movedPieces;
    // The dimmed picture lies under the assembled puzzle.
    SpriteRenderer* bg = app->m_JigsawBackgroundRenderer.Get();
    EXPECT_EQ(bg->transform().parent(), &puzzle->transform());
    EXPECT_EQ(bg->sprite(), d->Book()->GetImageFromCurrPageSpriteForJigsaw());

    // Two pieces dragged home.
    for (int n = 0; n < 2; ++n) {
        // The id is read before the drag because DragHome takes it off the list.
        const int id = puzzle->movedPieces->front();
        DragHome(id);
        EXPECT_EQ(std::count(puzzle->movedPieces->begin(), puzzle->movedPieces->end(), id), 0);
        const AudioSource* src = JigsawController::g_Inst->m_AudioSource.Get();
        ASSERT_NE(JigsawController::g_Inst->m_PieceCorrectSound, nullptr);
        EXPECT_EQ(src->clip(), JigsawController::g_Inst->m_PieceCorrectSound);
        EXPECT_TRUE(src->isPlaying());
        EXPECT_NEAR(src->pitch(), 1.0f, 0.01f);
        Settle();
        const Transform& t = *(*puzzle->pieces)[static_cast<size_t>(id)].transform;
        const Vec3 home = puzzle->transform().TransformPoint((*puzzle->pieces)[static_cast<size_t>(id)].startPosition);
        EXPECT_LT(Vec2::Distance(t.position().xy(), home.xy()), 1e-4f);
        EXPECT_NEAR(t.position().z, 0.1f, 1e-4f);
    }
    EXPECT_EQ(puzzle->movedPieces->size(), 10u);
    const std::string dragged = Shot("tree_two_home.png");

    // Leave: the book again, on the same page, at rest.
    const Ref<PuzzleController> gone = puzzle;
    ASSERT_TRUE(d->Click("LeaveJigsawButton"));
    EXPECT_TRUE(BookShown());
    EXPECT_FALSE(JigsawShown());
    // Destruction is given two frames to take effect. After that the raw puzzle pointer must not
    // be used; the Ref tells whether the object is gone.
    d->Frames(2);
    EXPECT_FALSE(gone) << "the puzzle is destroyed";
    EXPECT_EQ(Puzzle(), nullptr);
    // The background hung under the puzzle during play. Back under the container, it outlives the
    // puzzle and can serve the next jigsaw.
    EXPECT_EQ(bg->transform().parent(), &app->m_JigsawContainer->transform());
    EXPECT_TRUE(d->AtRestOn(PID::TREE));
    EXPECT_TRUE(d->Book()->m_TheJigsawButton->activeSelf());
    Shot("tree_back.png");

    // Again: another cut, another scatter.
    ASSERT_TRUE(d->Click("JigsawButton"));
    ASSERT_NE(Puzzle(), nullptr);
    EXPECT_NE(Cut(), firstCut);
    EXPECT_NE(*Puzzle()->movedPieces, firstScatter);
    ASSERT_TRUE(d->Click("LeaveJigsawButton"));
    EXPECT_TRUE(d->AtRestOn(PID::TREE));

    for (const std::string& l : d->LogLines()) EXPECT_EQ(l.find("SOMETHING WENT WRONG"), std::string::npos) << l;
    // And the book reads on.
    TurnWith(*d, "NextPageButton", PID::DRESS_UP);
}

TEST_F(JigsawBookTest, EveryPieceHomeCompletesThePagesJigsaw) {
    TurnWith(*d, "ReadAndPlayButton", PID::BED);
    ASSERT_TRUE(d->Click("JigsawButton"));
    PuzzleController* puzzle = Puzzle();
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(puzzle->gameObject()->name(), "Puzzle_bed_4x3");
    Settle();
    while (!puzzle->movedPieces->empty()) {
        DragHome(puzzle->movedPieces->back());
        // A failed assertion leaves DragHome but not this loop. Without the return, a piece that
        // cannot be placed would stay on the list and be tried forever.
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(d->RunUntil([&] { return JigsawController::g_Inst->m_bJigsawFinished; }, 120));
    const AudioSource* src = JigsawController::g_Inst->m_AudioSource.Get();
    ASSERT_NE(JigsawController::g_Inst->m_JigsawCompleteSound, nullptr);
    EXPECT_EQ(src->clip(), JigsawController::g_Inst->m_JigsawCompleteSound);
    d->Frames(12);
    Shot("bed_burst.png");
    // Together with the 12 frames before the burst picture, this makes 75 frames after the finish
    // was seen.
    d->Frames(63);  // the glide, the burst and the picture coming up
    const std::string done = Shot("bed_complete.png");
    const CameraController* cc = app->m_JigsawCamera->GetComponent<CameraController>();
    EXPECT_FALSE(cc->m_bUnderUserControl);
    EXPECT_NEAR(app->m_JigsawCamera->transform().position().x, puzzle->puzzleBounds.center.x, 0.05f) << done;
    ASSERT_TRUE(d->Click("LeaveJigsawButton"));
    EXPECT_TRUE(d->AtRestOn(PID::BED));
}

// The back key (Escape) inside the jigsaw does what the leave button does,
// and does not quit the app.
TEST_F(JigsawBookTest, TheBackKeyLeavesTheJigsawForTheBook) {
    TurnWith(*d, "ReadAndPlayButton", PID::BED);
    ASSERT_TRUE(d->Click("JigsawButton"));
    ASSERT_TRUE(JigsawShown());
    const Ref<PuzzleController> puzzle = Puzzle();
    d->Frames(10);
    InputEvent back{};
    back.type = InputEvent::Type::KeyDown;
    back.key = Key::Escape;
    Input::Queue(back);
    d->Frame();
    EXPECT_TRUE(BookShown());
    EXPECT_FALSE(JigsawShown());
    d->Frames(3);
    EXPECT_FALSE(puzzle) << "the puzzle is destroyed";
    EXPECT_FALSE(Application::quitRequested());
    EXPECT_TRUE(d->AtRestOn(PID::BED));
}

TEST_F(JigsawBookTest, ReadOnlyOffersNoJigsaw) {
    TurnWith(*d, "ReadOnlyButton", PID::BED);
    EXPECT_FALSE(d->Book()->m_TheJigsawButton->activeSelf());
}

} // namespace
} // namespace pb::test
