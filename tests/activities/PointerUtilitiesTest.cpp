// Eyes that look at the pointer, and a click split by mouse button.
#include "activities/FollowMouse.h"
#include "activities/LeftRightClick.h"
#include "ui/UiFixture.h"

namespace pb {
namespace {

// A canvas seen through a camera: 16 x 9 units over 320 x 180 pixels, 20
// pixels a unit, the canvas's centre at the world origin. A second camera
// further right sees the same plane but draws nothing of the canvas.
class FollowMouseTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Camera* cam = MakeCamera("Camera", {0, 0, -10}, 0);
        MakeCamera("Other", {3, 0, -10}, 1)->SetClearFlags(Camera::DONT_CLEAR);
        canvas = MakeCanvas("Canvas", cam);
        canvas->SetPlaneDistance(10);
        canvas->UpdateLayout();
    }
    static Camera* MakeCamera(const char* name, Vec3 at, float depth) {
        GameObject* go = GameObject::Create(name);
        go->GetTransform().SetLocalPosition(at);
        Camera* c = go->AddComponent<Camera>();
        c->SetOrthographic(true);
        c->SetOrthographicSize(4.5f);
        c->SetDepth(depth);
        return c;
    }
    // Eyes following a reference point at `refPos` units from the canvas's centre.
    FollowMouse* Eyes(Vec2 refPos, float maxMovement) {
        RectTransform* ref = Node("EyeRef", canvas->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, refPos, {1, 1});
        GameObject* eyes = Node("Eyes", ref->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0.25f})->GetGameObject();
        FollowMouse* f = eyes->AddComponent<FollowMouse>();
        f->m_EyeRefPoint = ref;
        f->m_MaxMovement = maxMovement;
        return f;
    }
    Canvas* canvas = nullptr;
};

struct Look {
    Vec2 pointer;  // screen pixels from the bottom-left
    Vec3 eye;      // where the eye stands, in world units
};

// The offset is measured from the reference's world x and y to the pointer's
// point in the reference's rectangle, and shifts the eye along world x and z
// by exactly the distance given, or not at all in the dead zone.
TEST_F(FollowMouseTest, TheEyeStandsTheDistanceFromItsReferenceTowardsThePointer) {
    constexpr float M = 0.25f;
    FollowMouse* centred = Eyes({0, 0}, M);
    const Look looks[] = {
        {{260, 90}, {M, 0, 0}},                  // right: along world x
        {{60, 90}, {-M, 0, 0}},
        {{160, 190}, {0, 0, M}},                 // up: along world z, not y
        {{240, 150}, {0.8f * M, 0, 0.6f * M}},   // (4, 3) units away
        {{160, 90}, {0, 0, 0}},                  // on the reference: the dead zone
        {{161, 90}, {M, 0, 0}},                  // a twentieth of a unit is outside it
    };
    for (const Look& l : looks) {
        MoveTo(l.pointer);
        const Vec3 e = centred->GetTransform().Position();
        EXPECT_NEAR(e.x, l.eye.x, 1e-5f) << "pointer " << l.pointer.x << ", " << l.pointer.y;
        EXPECT_NEAR(e.y, l.eye.y, 1e-5f) << "pointer " << l.pointer.x << ", " << l.pointer.y;
        EXPECT_NEAR(e.z, l.eye.z, 1e-5f) << "pointer " << l.pointer.x << ", " << l.pointer.y;
    }
}

// Away from the world origin the reference's own world x and y take part: on
// its pivot the eye looks back towards the origin, and the dead zone is where
// the pointer's local point equals those world coordinates.
TEST_F(FollowMouseTest, TheReferencesWorldPlaceIsPartOfTheMeasure) {
    constexpr float M = 0.5f;
    FollowMouse* eyes = Eyes({1, 0.5f}, M);
    const Vec3 r = eyes->m_EyeRefPoint->GetTransform().Position();
    ASSERT_NEAR(r.x, 1.0f, 1e-5f);
    ASSERT_NEAR(r.y, 0.5f, 1e-5f);
    MoveTo({180, 100}); // the reference's pivot: local (0, 0), offset (-1, -0.5)
    Vec3 e = eyes->GetTransform().Position();
    EXPECT_NEAR(e.x, 1.0f - 0.89442719f * M, 1e-5f);
    EXPECT_NEAR(e.y, 0.5f, 1e-5f) << "world y stays the reference's";
    EXPECT_NEAR(e.z, r.z - 0.44721360f * M, 1e-5f);
    const Vec2 inPlane{e.x - r.x, e.z - r.z};
    EXPECT_NEAR(inPlane.Length(), M, 1e-5f);
    MoveTo({200, 110}); // local (1, 0.5): the dead zone
    e = eyes->GetTransform().Position();
    EXPECT_NEAR(e.x, r.x, 1e-5f);
    EXPECT_NEAR(e.y, r.y, 1e-5f);
    EXPECT_NEAR(e.z, r.z, 1e-5f);
}

TEST_F(FollowMouseTest, WithoutAReferenceNothingMoves) {
    FollowMouse* eyes = Eyes({0, 0}, 1);
    eyes->m_EyeRefPoint = nullptr;
    const Vec3 before = eyes->GetTransform().Position();
    MoveTo({300, 20});
    EXPECT_EQ(eyes->GetTransform().Position(), before);
}

// A click with the primary button (or a touch) calls one list, with the
// secondary the other; the middle button calls neither.
using LeftRightClickTest = test::UiTest;

TEST_F(LeftRightClickTest, SplitsClicksByButton) {
    Canvas* c = MakeCanvas("Canvas");
    UIImage* target = Box("Target", c->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {4, 4}, Color::White());
    LeftRightClick* click = target->GetGameObject()->AddComponent<LeftRightClick>();
    int left = 0, right = 0;
    click->m_LeftClickEvent.AddListener(click, [&](const void*) { ++left; });
    click->m_RightClickEvent.AddListener(click, [&](const void*) { ++right; });
    struct Case {
        int button, left, right;
    };
    const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 1, 1}, {0, 2, 1}};
    for (const Case& k : cases) {
        Tap({160, 90}, k.button);
        EXPECT_EQ(left, k.left) << "button " << k.button;
        EXPECT_EQ(right, k.right) << "button " << k.button;
    }
    // Pressed on it and released beside it: no click at all.
    Press({160, 90}, 1);
    Release({20, 20}, 1);
    EXPECT_EQ(right, 1);
}

} // namespace
} // namespace pb
