// The real book in a window that changes shape: from the next frame on, the
// book is letterboxed, its buttons placed and the jigsaw framed as if it had
// started at the new size, also in the middle of a turn.
#include "book/PageTurnRenderer.h"
#include "jigsaw/AppManager.h"
#include "jigsaw/JigsawController.h"
#include "jigsaw/PuzzleController.h"
#include "platform/app/Application.h"
#include "platform/render/Camera.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/ui/RectTransform.h"
#include "scenes/SetupCamera.h"
#include "support/BookDriver.h"

#include <algorithm>
#include <cmath>

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150;

struct ScreenRect {
    float x0, y0, x1, y1;
};

Camera* MainCamera() {
    std::string err;
    GameObject* go = ScriptPlayer::ResolveObjectPath("MainCamera", err);
    return go ? go->GetComponent<Camera>() : nullptr;
}

// Where the book's display lands on the screen, in pixels.
ScreenRect BookOnScreen(const Camera& cam, const PageTurnRenderer& book) {
    const float w = book.m_fHalfWidth, h = book.m_fHalfHeight;
    ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            const Vec3 p = cam.WorldToScreenPoint(book.GetTransform().TransformPoint({sx * w, 0, sz * h}));
            r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
        }
    return r;
}

struct FitCase {
    const char* name;
    int width, height;
    bool midTurn;
};

class WindowFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFitTest, TheBookIsLetterboxedAndItsButtonsFollow) {
    const FitCase& c = GetParam();
    BookDriver d(1280, 720);
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    ASSERT_TRUE(d.GoTo(PageId("BED")));
    const TheBook::PAGE_ID next = d.Book()->GetCurrPage()->GetNextPageID();
    if (c.midTurn) {
        ASSERT_TRUE(d.Click("NextPageButton"));
        ASSERT_TRUE(d.RunUntil([&] { return d.Book()->IsTurningPage(); }, TURN_FRAMES));
        d.Frames(3);
    }
    Screen::SetSize(c.width, c.height); // what the window's resize does
    d.Frame();
    if (c.midTurn) {
        ASSERT_TRUE(d.Book()->IsTurningPage()) << "the turn was over before the check";
    }

    const Camera* cam = MainCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->FieldOfView(), SetupCamera::FieldOfViewFor(c.width, c.height));
    const PageTurnRenderer* display = d.Book()->GetGameObject()->GetComponentInChildren<PageTurnRenderer>();
    ASSERT_NE(display, nullptr);
    const ScreenRect b = BookOnScreen(*cam, *display);
    const float W = static_cast<float>(c.width), H = static_cast<float>(c.height);
    // Inside the screen, filling it one way: nothing cropped, no more bars than the shape needs.
    EXPECT_GE(b.x0, -1.0f);
    EXPECT_GE(b.y0, -1.0f);
    EXPECT_LE(b.x1, W + 1.0f);
    EXPECT_LE(b.y1, H + 1.0f);
    const bool fillsWidth = b.x0 < 2 && b.x1 > W - 2, fillsHeight = b.y0 < 2 && b.y1 > H - 2;
    EXPECT_TRUE(fillsWidth || fillsHeight) << "book at x " << b.x0 << ".." << b.x1 << ", y " << b.y0 << ".." << b.y1;
    EXPECT_NEAR((b.x1 - b.x0) / (b.y1 - b.y0), 16.0f / 9.0f, 0.02f);

    // The page's buttons sit on the book, in their corners.
    Vec3 corners[4];
    for (const char* name : {"HomeButton", "PrevPageButton", "NextPageButton"}) {
        std::string err;
        GameObject* go = ScriptPlayer::ResolveObjectPath(name, err);
        ASSERT_NE(go, nullptr) << err;
        go->GetComponent<RectTransform>()->GetWorldCorners(corners); // overlay: world units are pixels
        for (const Vec3& p : corners) {
            EXPECT_GE(p.x, b.x0 - 1) << name;
            EXPECT_LE(p.x, b.x1 + 1) << name;
            EXPECT_GE(p.y, b.y0 - 1) << name;
            EXPECT_LE(p.y, b.y1 + 1) << name;
        }
    }

    // And the frame drawn has the new size: bars where the book is not.
    d.Frame();
    RenderDevice* device = RenderSystem::Device();
    ASSERT_NE(device, nullptr);
    device->SetTarget(nullptr);
    const Image frame = device->ReadPixels();
    ASSERT_EQ(frame.Width(), c.width);
    ASSERT_EQ(frame.Height(), c.height);
    const Color bar = cam->BackgroundColor();
    // Image rows count from the top; the middle of a bar is far from any edge of the book.
    const Rgba8 inBar = fillsWidth ? frame.Pixel(c.width / 2, static_cast<int>(H - b.y1) / 2)
                                   : frame.Pixel(static_cast<int>(b.x0) / 2, c.height / 2);
    EXPECT_NEAR(inBar.r, Color::ToByte(bar.r), 2);
    EXPECT_NEAR(inBar.g, Color::ToByte(bar.g), 2);
    EXPECT_NEAR(inBar.b, Color::ToByte(bar.b), 2);

    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(c.midTurn ? next : PageId("BED")); }, TURN_FRAMES));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowFitTest,
                         ::testing::Values(FitCase{"Square", 900, 900, false}, FitCase{"Wide", 2560, 1080, false},
                                           FitCase{"SquareMidTurn", 900, 900, true},
                                           FitCase{"WideMidTurn", 2560, 1080, true}),
                         [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

// The jigsaw camera's frame, once the pieces are scattered, of a jigsaw
// started at one size and, when given, then resized to another.
struct JigsawFrame {
    float size;
    Vec3 position;
    bool piecesInView;
};

JigsawFrame FrameJigsaw(int width, int height, int resizeWidth = 0, int resizeHeight = 0) {
    BookDriver d(width, height);
    EXPECT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    EXPECT_TRUE(d.GoTo(PageId("BED"), TheBook::BOOK_MODE::READ_AND_PLAY));
    EXPECT_TRUE(d.Click("JigsawButton"));
    PuzzleController* p = JigsawController::g_Inst ? JigsawController::g_Inst->puzzle.Get() : nullptr;
    if (!p) {
        ADD_FAILURE() << "no jigsaw";
        return {};
    }
    EXPECT_TRUE(d.RunUntil([&] { return p->piecesInMovement->empty(); }, 300));
    if (resizeWidth > 0) {
        Screen::SetSize(resizeWidth, resizeHeight);
        d.Frame();
        width = resizeWidth;
        height = resizeHeight;
    }
    const Camera& cam = *AppManager::g_Inst->m_JigsawCamera;
    const float halfH = cam.OrthographicSize(), halfW = halfH * static_cast<float>(width) / static_cast<float>(height);
    const Vec3 at = cam.GetTransform().Position();
    bool inView = true;
    for (const PuzzlePiece& piece : *p->pieces) {
        const Bounds b = piece.bounds();
        inView = inView && b.Min().x >= at.x - halfW && b.Max().x <= at.x + halfW && b.Min().y >= at.y - halfH &&
                 b.Max().y <= at.y + halfH;
    }
    return {halfH, at, inView};
}

TEST(JigsawFitTest, AResizedJigsawIsFramedAsOneStartedAtThatSize) {
    for (auto [w, h] : {std::pair{900, 900}, std::pair{2560, 1080}}) {
        const JigsawFrame fresh = FrameJigsaw(w, h);
        const JigsawFrame resized = FrameJigsaw(1280, 720, w, h);
        EXPECT_TRUE(fresh.piecesInView) << w << "x" << h;
        EXPECT_TRUE(resized.piecesInView) << w << "x" << h;
        EXPECT_NEAR(resized.size, fresh.size, 1e-4f * fresh.size) << w << "x" << h;
        EXPECT_NEAR(resized.position.x, fresh.position.x, 1e-4f) << w << "x" << h;
        EXPECT_NEAR(resized.position.y, fresh.position.y, 1e-4f) << w << "x" << h;
    }
}

} // namespace
} // namespace pb::test
