// The jigsaw camera: the zoom clamp under user control, the glide that
// frames a box, and the pause while it is disabled.
#include "jigsaw/CameraController.h"
#include "platform/app/Application.h"
#include "platform/render/Camera.h"
#include "support/EngineFixture.h"

#include <cmath>

namespace pb {
namespace {

// Runs the controller on an orthographic camera at (1, 2, -10) with size 10, on a 1280 by 720
// screen, and reads the results back from both components. Under user control the size is clamped
// around the reference size. ZoomTo ends that control and sets a target to which position and size
// glide frame by frame, and SetInitialZoom gives control back with the current size as the new
// reference. The camera must exist with its size set before the controller is added, since the
// controller takes both on creation.
class CameraControllerTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_EQ(Screen::Width(), 1280);
        ASSERT_EQ(Screen::Height(), 720);
        GameObject* go = GameObject::Create("JigsawCamera");
        go->GetTransform().SetPosition({1, 2, -10});
        cam = go->AddComponent<Camera>();
        cam->SetOrthographic(true);
        cam->SetOrthographicSize(10);
        cc = go->AddComponent<CameraController>();
    }
    Camera* cam = nullptr;
    CameraController* cc = nullptr;
};

TEST_F(CameraControllerTest, TakesItsCameraAndReferenceWhenCreated) {
    EXPECT_EQ(cc->m_TheCamera.Get(), cam);
    EXPECT_EQ(cc->zoomLimits, Vec2(1, -6));
    EXPECT_EQ(cc->initialZoom, 10.0f);
    EXPECT_TRUE(cc->m_bUnderUserControl);
    EXPECT_EQ(cc->m_DesiredCamPos, Vec3(1, 2, -10));
    EXPECT_EQ(cc->m_fDesiredCamOrthoSize, 10.0f);
}

// The limits are offsets from the reference of 10: at most 10 + 1 = 11 and at least 10 - 6 = 4.
// Sizes on a limit or between them stay untouched.
TEST_F(CameraControllerTest, UnderUserControlTheSizeStaysWithinItsLimits) {
    struct Case {
        float size, after;
    };
    for (const Case k : {Case{12, 11}, Case{3, 4}, Case{10.5f, 10.5f}, Case{4, 4}, Case{11, 11}}) {
        cam->SetOrthographicSize(k.size);
        Frames(1);
        EXPECT_EQ(cam->OrthographicSize(), k.after) << k.size;
    }
    EXPECT_EQ(cam->GetTransform().Position(), Vec3(1, 2, -10)) << "no glide under user control";
}

// The size is half the visible height, so a box must fit by height or by width divided by 16/9.
// Half-sizes 8 and 3 give max(4.5, 3) = 4.5, and 2 and 3 give max(1.125, 3) = 3.
TEST_F(CameraControllerTest, FramingABoxFitsItOnTheScreensShape) {
    struct Case {
        Vec3 half;
        float size;
    };
    for (const Case k : {Case{{8, 3, 0}, 4.5f}, Case{{2, 3, 0}, 3.0f}}) {
        cc->ZoomTo(Bounds({5, -4, 7}, k.half * 2.0f));
        EXPECT_FALSE(cc->m_bUnderUserControl);
        EXPECT_EQ(cc->m_DesiredCamPos, Vec3(5, -4, -10)) << "keeps the camera's depth";
        EXPECT_FLOAT_EQ(cc->m_fDesiredCamOrthoSize, k.size);
    }
}

// Each frame covers 1/15 of what is left, so 14/15 remains each time and (14/15)^16 = 0.33 after
// sixteen. That puts x at about 21.0 and the size at about 5.3.
TEST_F(CameraControllerTest, TheGlideCoversTwoThirdsOfTheWayInSixteenFrames) {
    cc->ZoomTo(Bounds({31, 2, 0}, {0, 6, 0}));  // 30 to the right; size 10 to 3
    Frames(16);
    const float part = 1.0f - std::pow(1.0f - 1.0f / 15.0f, 16.0f);
    EXPECT_NEAR(part, 0.67f, 0.01f);
    EXPECT_NEAR(cam->GetTransform().Position().x, 1 + 30 * part, 1e-3f);
    EXPECT_EQ(cam->GetTransform().Position().y, 2.0f);
    EXPECT_NEAR(cam->OrthographicSize(), 10 - 7 * part, 1e-3f);
    // The limits do not apply while gliding.
    Frames(200);
    // The target of 3 lies below the clamp's lower limit of 4, so a clamp still at work would stop
    // the glide there.
    EXPECT_NEAR(cam->OrthographicSize(), 3.0f, 1e-4f);
    EXPECT_NEAR(cam->GetTransform().Position().x, 31.0f, 1e-3f);

    // The next puzzle's fit makes the current size the reference again.
    cc->SetInitialZoom();
    EXPECT_TRUE(cc->m_bUnderUserControl);
    EXPECT_EQ(cc->initialZoom, cam->OrthographicSize());
}

TEST_F(CameraControllerTest, DisabledItFreezesTheGlideAndTheClamp) {
    cc->ZoomTo(Bounds({31, 2, 0}, {0, 6, 0}));
    Frames(2);
    const Vec3 at = cam->GetTransform().Position();
    const float size = cam->OrthographicSize();
    cc->SetEnabled(false);
    Frames(5);
    EXPECT_EQ(cam->GetTransform().Position(), at);
    EXPECT_EQ(cam->OrthographicSize(), size);
    cc->SetEnabled(true);
    Frames(1);
    // The target survived the pause, so the glide goes on without another ZoomTo.
    EXPECT_GT(cam->GetTransform().Position().x, at.x);

    // Returns to user control, where the clamp would otherwise pull 100 back within a frame.
    cc->SetInitialZoom();
    cc->SetEnabled(false);
    cam->SetOrthographicSize(100);
    Frames(2);
    EXPECT_EQ(cam->OrthographicSize(), 100.0f);
}

} // namespace
} // namespace pb
