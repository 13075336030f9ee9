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
#include "platform/render/Image.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "render/GoldenImage.h"
#include "support/BookDriver.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150;

void TurnWith(BookDriver& d, const std::string& button, PID expect) {
    ASSERT_TRUE(d.Click(button));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(expect); }, TURN_FRAMES))
        << button << ": expected to rest on " << PageName(expect) << ", on " << PageName(d.PageId());
}

std::string Shot(const std::string& name) {
    RenderDevice* device = RenderSystem::Device();
    if (!device) return {};
    device->SetTarget(nullptr);
    return WriteActual(device->ReadPixels(), "e2e_jigsaw", name);
}

class JigsawBookTest : public ::testing::Test {
protected:
    void SetUp() override { Open(640, 360); }
    void Open(int width, int height) {
        d = std::make_unique<BookDriver>(width, height);
        ASSERT_TRUE(d->started());
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
        app = AppManager::g_Inst.Get();
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override { d.reset(); }

    PuzzleController* Puzzle() const {
        JigsawController* jc = JigsawController::g_Inst.Get();
        return jc ? jc->puzzle.Get() : nullptr;
    }
    bool JigsawShown() const { return app->m_JigsawContainer->IsActiveInHierarchy(); }
    bool BookShown() const { return app->m_TheBookContainer->IsActiveInHierarchy(); }
    Vec2 ScreenOf(Vec3 world) const { return app->m_JigsawCamera->WorldToScreenPoint(world).XY(); }
    void Settle() {
        ASSERT_TRUE(d->RunUntil([&] { return Puzzle()->piecesInMovement->empty(); }, 300));
    }
    // A point of the screen where the piece is drawn: the middle of its box,
    // or the nearest point to it that its shape covers (a socket may lie there).
    Vec2 GripOf(const PuzzlePiece& piece) const {
        const Vec3 c = piece.bounds().center;
        const float r = 0.05f * Puzzle()->maxPieceSize.y;
        for (int ring = 0; ring < 8; ++ring)
            for (int k = 0; k < 8; ++k) {
                const float a = 0.785398f * static_cast<float>(k);
                const Vec2 p{c.x + r * ring * std::cos(a), c.y + r * ring * std::sin(a)};
                if (piece.Covers(p)) return ScreenOf({p.x, p.y, 0});
            }
        ADD_FAILURE() << "no point of the piece near its middle";
        return ScreenOf(c);
    }
    Rect Seen() const { return JigsawController::g_Inst->VisibleArea(); }
    // The piece's box wholly on the screen and out from under its buttons.
    ::testing::AssertionResult OnScreenAndClear(const PuzzlePiece& piece) const {
        const Bounds b = piece.bounds();
        const Rect seen = Seen();
        if (!seen.Contains(b.Min().XY()) || !seen.Contains(b.Max().XY()))
            return ::testing::AssertionFailure() << piece.transform->GetGameObject()->Name() << " box (" << b.Min().x << ", "
                                                 << b.Min().y << ") - (" << b.Max().x << ", " << b.Max().y
                                                 << ") not within the screen (" << seen.XMin() << ", " << seen.YMin()
                                                 << ") - (" << seen.XMax() << ", " << seen.YMax() << ")";
        Rect covered[4];
        const int n = JigsawController::g_Inst->CoveredAreas(covered, 4);
        if (n < 1) return ::testing::AssertionFailure() << "no button to keep clear of";
        for (int k = 0; k < n; ++k)
            if (b.Min().x < covered[k].XMax() && covered[k].XMin() < b.Max().x && b.Min().y < covered[k].YMax() &&
                covered[k].YMin() < b.Max().y)
                return ::testing::AssertionFailure() << piece.transform->GetGameObject()->Name() << " under a button";
        return ::testing::AssertionSuccess();
    }
    // Presses on loose piece `id`, slides it in steps to `to` and lets go there.
    void DragTo(int id, Vec2 to) {
        PuzzleController* p = Puzzle();
        const Vec2 from = GripOf((*p->pieces)[static_cast<size_t>(id)]);
        Pointer(InputEvent::Type::PointerMove, from);
        Pointer(InputEvent::Type::PointerDown, from);
        d->Frame();
        ASSERT_EQ(p->currentPiece, id);
        for (int k = 1; k <= 4; ++k) {
            Pointer(InputEvent::Type::PointerMove, from + (to - from) * (static_cast<float>(k) / 4.0f));
            d->Frame();
        }
        Pointer(InputEvent::Type::PointerUp, to);
        d->Frame();
    }
    // Presses on loose piece `id`, slides it in steps to where it is let go
    // with its top-left corner on its home, and lets go.
    void DragHome(int id) {
        PuzzleController* p = Puzzle();
        const PuzzlePiece& piece = (*p->pieces)[static_cast<size_t>(id)];
        const Vec2 from = GripOf(piece);
        const Vec3 home = p->GetTransform().TransformPoint(piece.startPosition);
        const Vec2 off = piece.bounds().center.XY() - piece.transform->Position().XY();
        const Vec2 to = ScreenOf({home.x + off.x, home.y + off.y - p->mobileDragOffsetY * p->maxPieceSize.y, 0});
        Pointer(InputEvent::Type::PointerMove, from);
        Pointer(InputEvent::Type::PointerDown, from);
        d->Frame();
        ASSERT_EQ(p->currentPiece, id);
        ASSERT_FALSE(app->m_JigsawCamera->GetComponent<CameraController>()->IsEnabled());
        for (int k = 1; k <= 4; ++k) {
            Pointer(InputEvent::Type::PointerMove, from + (to - from) * (static_cast<float>(k) / 4.0f));
            d->Frame();
        }
        Pointer(InputEvent::Type::PointerUp, to);
        d->Frame();
        ASSERT_EQ(p->state, PuzzleState::ReturnPiece) << "piece " << id;
        ASSERT_TRUE(app->m_JigsawCamera->GetComponent<CameraController>()->IsEnabled());
    }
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
    TurnWith(*d, "ReadAndPlayButton", d->Book()->m_FirstPage);
    ASSERT_TRUE(d->Book()->m_TheJigsawButton->IsActiveSelf()) << "read and play offers the jigsaw";
    const PID second = d->Book()->GetCurrPage()->GetNextPageID();

    // Pressed while the page turns: nothing.
    ASSERT_TRUE(d->Click("NextPageButton"));
    ASSERT_TRUE(d->RunUntil([&] { return d->Book()->IsTurningPage(); }, TURN_FRAMES));
    app->StartJigsaw();
    EXPECT_TRUE(BookShown());
    EXPECT_FALSE(JigsawShown());
    ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(second); }, TURN_FRAMES));

    // At rest: the jigsaw of the page's picture.
    ASSERT_TRUE(d->Click("JigsawButton"));
    ASSERT_TRUE(JigsawShown());
    ASSERT_FALSE(BookShown());
    PuzzleController* puzzle = Puzzle();
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(puzzle->GetGameObject()->Name(),
              "Puzzle_" + d->Book()->GetImageFromCurrPageTexture2DForJigsaw()->Name() + "_4x3");
    ASSERT_EQ(puzzle->pieces->size(), 12u);
    EXPECT_EQ(puzzle->movedPieces->size(), 12u);
    Settle();
    const std::string scattered = Shot("second_page_scattered.png");
    const std::vector<int> firstCut = Cut();
    const std::vector<int> firstScatter = *puzzle->movedPieces;
    // The dimmed picture lies under the assembled puzzle.
    SpriteRenderer* bg = app->m_JigsawBackgroundRenderer.Get();
    EXPECT_EQ(bg->GetTransform().Parent(), &puzzle->GetTransform());
    EXPECT_EQ(bg->GetSprite(), d->Book()->GetImageFromCurrPageSpriteForJigsaw());

    // Two pieces dragged home.
    for (int n = 0; n < 2; ++n) {
        const int id = puzzle->movedPieces->front();
        DragHome(id);
        EXPECT_EQ(std::count(puzzle->movedPieces->begin(), puzzle->movedPieces->end(), id), 0);
        const AudioSource* src = JigsawController::g_Inst->m_AudioSource.Get();
        ASSERT_NE(JigsawController::g_Inst->m_PieceCorrectSound, nullptr);
        EXPECT_EQ(src->Clip(), JigsawController::g_Inst->m_PieceCorrectSound);
        EXPECT_TRUE(src->IsPlaying());
        EXPECT_NEAR(src->Pitch(), 1.0f, 0.01f);
        Settle();
        const Transform& t = *(*puzzle->pieces)[static_cast<size_t>(id)].transform;
        const Vec3 home = puzzle->GetTransform().TransformPoint((*puzzle->pieces)[static_cast<size_t>(id)].startPosition);
        EXPECT_LT(Vec2::Distance(t.Position().XY(), home.XY()), 1e-4f);
        EXPECT_NEAR(t.Position().z, 0.1f, 1e-4f);
    }
    EXPECT_EQ(puzzle->movedPieces->size(), 10u);
    const std::string dragged = Shot("second_page_two_home.png");

    // Leave: the book again, on the same page, at rest.
    const Ref<PuzzleController> gone = puzzle;
    ASSERT_TRUE(d->Click("LeaveJigsawButton"));
    EXPECT_TRUE(BookShown());
    EXPECT_FALSE(JigsawShown());
    d->Frames(2);
    EXPECT_FALSE(gone) << "the puzzle is destroyed";
    EXPECT_EQ(Puzzle(), nullptr);
    EXPECT_EQ(bg->GetTransform().Parent(), &app->m_JigsawContainer->GetTransform());
    EXPECT_TRUE(d->AtRestOn(second));
    EXPECT_TRUE(d->Book()->m_TheJigsawButton->IsActiveSelf());
    Shot("second_page_back.png");

    // Again: another cut, another scatter.
    ASSERT_TRUE(d->Click("JigsawButton"));
    ASSERT_NE(Puzzle(), nullptr);
    EXPECT_NE(Cut(), firstCut);
    EXPECT_NE(*Puzzle()->movedPieces, firstScatter);
    ASSERT_TRUE(d->Click("LeaveJigsawButton"));
    EXPECT_TRUE(d->AtRestOn(second));

    for (const std::string& l : d->LogLines()) EXPECT_EQ(l.find("SOMETHING WENT WRONG"), std::string::npos) << l;
    // And the book reads on.
    TurnWith(*d, "NextPageButton", d->Book()->GetCurrPage()->GetNextPageID());
}

TEST_F(JigsawBookTest, EveryPieceHomeCompletesThePagesJigsaw) {
    TurnWith(*d, "ReadAndPlayButton", d->Book()->m_FirstPage);
    ASSERT_TRUE(d->Click("JigsawButton"));
    PuzzleController* puzzle = Puzzle();
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(puzzle->GetGameObject()->Name(), "Puzzle_" + d->Book()->GetImageFromCurrPageTexture2DForJigsaw()->Name() + "_4x3");
    Settle();
    while (!puzzle->movedPieces->empty()) {
        DragHome(puzzle->movedPieces->back());
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(d->RunUntil([&] { return JigsawController::g_Inst->m_bJigsawFinished; }, 120));
    const AudioSource* src = JigsawController::g_Inst->m_AudioSource.Get();
    ASSERT_NE(JigsawController::g_Inst->m_JigsawCompleteSound, nullptr);
    EXPECT_EQ(src->Clip(), JigsawController::g_Inst->m_JigsawCompleteSound);
    d->Frames(12);
    Shot("first_page_burst.png");
    d->Frames(63);  // the glide, the burst and the picture coming up
    const std::string done = Shot("first_page_complete.png");
    const CameraController* cc = app->m_JigsawCamera->GetComponent<CameraController>();
    EXPECT_FALSE(cc->m_bUnderUserControl);
    EXPECT_NEAR(app->m_JigsawCamera->GetTransform().Position().x, puzzle->puzzleBounds.center.x, 0.05f) << done;
    ASSERT_TRUE(d->Click("LeaveJigsawButton"));
    EXPECT_TRUE(d->AtRestOn(d->Book()->m_FirstPage));
}

// The back key (Escape) inside the jigsaw does what the leave button does,
// and does not quit the app.
TEST_F(JigsawBookTest, TheBackKeyLeavesTheJigsawForTheBook) {
    TurnWith(*d, "ReadAndPlayButton", PageId("BED"));
    ASSERT_TRUE(d->Click("JigsawButton"));
    ASSERT_TRUE(JigsawShown());
    const Ref<PuzzleController> puzzle = Puzzle();
    d->Frames(10);
    d->PressKey(Key::Escape);
    EXPECT_TRUE(BookShown());
    EXPECT_FALSE(JigsawShown());
    d->Frames(3);
    EXPECT_FALSE(puzzle) << "the puzzle is destroyed";
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_TRUE(d->AtRestOn(PageId("BED")));
}

// On each shape of screen: the scatter wholly visible and clear of the leave
// button; a piece let go at each edge, at each corner and outside the window
// lands wholly on the screen, clear of the button, and is picked up again
// there; and then every piece is put home.
struct ScreenShape {
    const char* name;
    int width, height;
};
void PrintTo(const ScreenShape& s, std::ostream* os) { *os << s.name; }

class JigsawShapeTest : public JigsawBookTest, public ::testing::WithParamInterface<ScreenShape> {
protected:
    void SetUp() override { Open(GetParam().width, GetParam().height); }
};

TEST_P(JigsawShapeTest, NoPieceIsEverLostOffTheScreen) {
    TurnWith(*d, "ReadAndPlayButton", d->Book()->m_FirstPage);
    TurnWith(*d, "NextPageButton", d->Book()->GetCurrPage()->GetNextPageID());
    ASSERT_TRUE(d->Click("JigsawButton"));
    PuzzleController* puzzle = Puzzle();
    ASSERT_NE(puzzle, nullptr);
    Settle();
    Shot(std::string("second_page_scatter_") + GetParam().name + ".png");
    for (const PuzzlePiece& piece : *puzzle->pieces) EXPECT_TRUE(OnScreenAndClear(piece)) << "scattered";

    const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    struct Release {
        const char* where;
        Vec2 at;  // screen pixels, from the bottom-left
    };
    const Release releases[] = {
        {"top edge", {w / 2, h - 1}},       {"bottom edge", {w / 2, 1}},      {"left edge", {1, h / 2}},
        {"right edge", {w - 1, h / 2}},     {"top-left corner", {1, h - 1}},  {"top-right corner", {w - 1, h - 1}},
        {"bottom-left corner", {1, 1}},     {"bottom-right corner", {w - 1, 1}},
        {"above the window", {w / 3, h + 60}}, {"left of the window", {-90, h / 3}}, {"below, beyond the right", {w + 40, -70}},
    };
    std::vector<int> used;
    for (const Release& r : releases) {
        SCOPED_TRACE(r.where);
        // A piece not moved yet whose home is far from where it is let go, so that it stays loose.
        const Vec3 world = app->m_JigsawCamera->ScreenToWorldPoint({r.at.x, r.at.y, 0});
        int id = -1;
        for (int m : *puzzle->movedPieces) {
            const Vec3 home = puzzle->GetTransform().TransformPoint((*puzzle->pieces)[static_cast<size_t>(m)].startPosition);
            const bool far = Vec2::Distance(home.XY(), world.XY()) > 3 * puzzle->allowedDistance + puzzle->maxPieceSize.y;
            if (far && (id < 0 || std::count(used.begin(), used.end(), id) > 0)) id = m;
        }
        ASSERT_GE(id, 0);
        used.push_back(id);
        DragTo(id, r.at);
        if (HasFatalFailure()) return;
        EXPECT_EQ(puzzle->state, PuzzleState::DropPiece);
        const PuzzlePiece& piece = (*puzzle->pieces)[static_cast<size_t>(id)];
        EXPECT_TRUE(OnScreenAndClear(piece));
        // Picked up again where it lies, and put down.
        const Vec2 grip = GripOf(piece);
        Pointer(InputEvent::Type::PointerMove, grip);
        Pointer(InputEvent::Type::PointerDown, grip);
        d->Frame();
        EXPECT_EQ(puzzle->currentPiece, id) << "picked up again";
        Pointer(InputEvent::Type::PointerUp, grip);
        d->Frame();
        EXPECT_TRUE(OnScreenAndClear(piece));
    }
    Shot(std::string("second_page_dropped_") + GetParam().name + ".png");
    Settle();
    while (!puzzle->movedPieces->empty()) {
        DragHome(puzzle->movedPieces->back());
        if (HasFatalFailure()) return;
        Settle();
    }
    EXPECT_TRUE(d->RunUntil([&] { return JigsawController::g_Inst->m_bJigsawFinished; }, 120)) << "solved";
}

INSTANTIATE_TEST_SUITE_P(Shapes, JigsawShapeTest,
                         ::testing::Values(ScreenShape{"Wide16x9", 640, 360}, ScreenShape{"Square4x3", 640, 480},
                                           ScreenShape{"Cinema21x9", 840, 360}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two loose pieces overlapping, one tinted red and one blue so that the
// screen shows which is seen where: a press anywhere on them picks the one
// the child sees there, also through the other's transparent corners.
TEST_F(JigsawBookTest, APressPicksThePieceSeenOnTop) {
    TurnWith(*d, "ReadAndPlayButton", PageId("BED"));
    ASSERT_TRUE(d->Click("JigsawButton"));
    PuzzleController* puzzle = Puzzle();
    Settle();
    // Two pieces whose homes are far from the middle of the picture, put there.
    const Vec3 middle = puzzle->puzzleBounds.center;
    std::vector<int> far;
    for (int m : *puzzle->movedPieces) {
        const Vec3 home = puzzle->GetTransform().TransformPoint((*puzzle->pieces)[static_cast<size_t>(m)].startPosition);
        if (Vec2::Distance(home.XY(), middle.XY()) > 2 * puzzle->allowedDistance + puzzle->maxPieceSize.y) far.push_back(m);
    }
    ASSERT_GE(far.size(), 2u);
    const int under = far[0], over = far[1];
    const Vec2 lift{0, puzzle->mobileDragOffsetY * puzzle->maxPieceSize.y};
    // Let go so that the box's middle lands at `at`.
    auto dropAt = [&](int id, Vec2 at) {
        DragTo(id, ScreenOf({at.x - lift.x, at.y - lift.y, 0}));
        ASSERT_EQ(puzzle->state, PuzzleState::DropPiece);
        Settle();
    };
    const Vec2 m = puzzle->maxPieceSize;
    dropAt(under, middle.XY());
    if (HasFatalFailure()) return;
    dropAt(over, middle.XY() + Vec2{0.45f * m.x, -0.4f * m.y});
    if (HasFatalFailure()) return;
    PuzzlePiece& a = (*puzzle->pieces)[static_cast<size_t>(over)];
    PuzzlePiece& b = (*puzzle->pieces)[static_cast<size_t>(under)];
    a.renderer->GetMaterial().color = {1, 0, 0, 1};
    b.renderer->GetMaterial().color = {0, 0, 1, 1};
    d->Frame();
    RenderDevice* device = RenderSystem::Device();
    ASSERT_NE(device, nullptr);
    device->SetTarget(nullptr);
    const Image shot = device->ReadPixels();
    WriteActual(shot, "jigsaw_e2e", "overlap_tinted.png");

    Bounds both = a.bounds();
    both.Encapsulate(b.bounds());
    int seenOver = 0, seenUnder = 0, seenUnderInOversBox = 0, neither = 0;
    const Bounds overBox = a.bounds();
    // The middles of a grid of cells over both, none on an edge of either box.
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j) {
            const Vec3 p{both.Min().x + both.Size().x * (static_cast<float>(i) + 0.5f) / 25.0f,
                         both.Min().y + both.Size().y * (static_cast<float>(j) + 0.5f) / 25.0f, 0};
            const Vec2 s = ScreenOf(p);
            const int x = static_cast<int>(s.x), y = shot.Height() - 1 - static_cast<int>(s.y);
            // Who is seen there, the same on every pixel around (pieces are
            // drawn at whole pixels; their outlines are not the test).
            auto seen = [&](int px, int py) {
                const Rgba8 c = shot.Pixel(px, py);
                if (c.g < 8 && c.r > 25 && c.b < 8) return over;
                if (c.g < 8 && c.b > 25 && c.r < 8) return under;
                return c.g > 30 ? -1 : -2;
            };
            const int want = seen(x, y);
            bool clear = want != -2;
            for (int dy = -2; dy <= 2 && clear; ++dy)
                for (int dx = -2; dx <= 2 && clear; ++dx) clear = seen(x + dx, y + dy) == want;
            if (!clear) continue;
            const Rgba8 c = shot.Pixel(x, y);
            Pointer(InputEvent::Type::PointerMove, s);
            d->Frame();
            EXPECT_EQ(puzzle->GetPointedPieceId(p, true), want) << "at (" << p.x << ", " << p.y << "), seen " << int(c.r)
                                                              << " " << int(c.g) << " " << int(c.b);
            seenOver += want == over;
            seenUnder += want == under;
            neither += want == -1;
            seenUnderInOversBox += want == under && overBox.Contains({p.x, p.y, overBox.center.z});
        }
    EXPECT_GT(seenOver, 20);
    EXPECT_GT(seenUnder, 20);
    EXPECT_GT(seenUnderInOversBox, 0) << "the lower piece shows through a corner of the upper one's box";
    std::printf("overlap: %d points on the upper piece, %d on the lower (%d in the upper's box), %d on neither\n",
                seenOver, seenUnder, seenUnderInOversBox, neither);
}

TEST_F(JigsawBookTest, ReadOnlyOffersNoJigsaw) {
    TurnWith(*d, "ReadOnlyButton", d->Book()->m_FirstPage);
    EXPECT_FALSE(d->Book()->m_TheJigsawButton->IsActiveSelf());
}

} // namespace
} // namespace pb::test
