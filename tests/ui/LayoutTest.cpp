/*
 * Checks how rectangles take their place on a canvas: from values set in code, from a scene file,
 * and through a camera. The tests build nodes with the fixture's helpers, or write JSON into its
 * scratch folder and load it, then compare corners, pivots and scale factors with values worked
 * out in layout units. On a screen canvas those units are multiplied by the scale, since its
 * corners come back in pixels. The two scene tests also read the debug log, which must stay empty
 * for good data and name the place of each fault in bad data.
 */
#include "ui/UiFixture.h"

#include "platform/core/SceneManager.h"
#include "platform/ui/RectTransformUtility.h"

#include <cmath>

namespace pb {
namespace {

using test::UiTest;

constexpr float EPS = 1e-3f;

// The rectangle's bottom-left and top-right world corners.
void ExpectCorners(const RectTransform& rt, Vec2 lo, Vec2 hi, const char* what) {
    // Corner 0 is the bottom-left and corner 2 the top-right. These two fix an upright rectangle,
    // so the other two go unchecked.
    Vec3 c[4];
    rt.GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, lo.x, EPS) << what;
    EXPECT_NEAR(c[0].y, lo.y, EPS) << what;
    EXPECT_NEAR(c[2].x, hi.x, EPS) << what;
    EXPECT_NEAR(c[2].y, hi.y, EPS) << what;
}

TEST_F(UiTest, AnchorsPivotsAndPositionsResolveInTheParent) {
    Start(1600, 900);  // 100 pixels a layout unit; world units of an overlay are pixels
    Canvas* canvas = MakeCanvas("Canvas");
    EXPECT_NEAR(canvas->ScaleFactor(), 100, EPS);
    EXPECT_NEAR(canvas->GetRectTransform()->Size().x, 16, EPS);
    EXPECT_NEAR(canvas->GetRectTransform()->Size().y, 9, EPS);
    // `pos` is the anchored position and `size` the size delta, which is added to the span between
    // the anchors. It is the rectangle's real size only where both anchors meet in a point.
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        Vec2 lo, hi;  // expected corners in layout units from the canvas's bottom-left
    };
    // Two cases worked through on the 16 x 9 canvas. Mid-right: the anchor is (16, 4.5), the pivot
    // lands at (15.1, 4.5), and half of 1.2 x 0.8 on each side gives 14.5 to 15.7 and 4.1 to 4.9.
    // Bottom band: the anchors span 16 x 2.25, the top pivot goes to 2.25 + 0.5 = 2.75, and the
    // height of 2.25 puts the lower edge at 0.5.
    const Case cases[] = {
        {"top-right corner, pivot on it", {1, 1}, {1, 1}, {1, 1}, {-0.3f, -0.3f}, {1, 1}, {14.7f, 7.7f}, {15.7f, 8.7f}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {0.3f, 0.3f}, {2, 1}, {0.3f, 0.3f}, {2.3f, 1.3f}},
        {"mid-right, centred pivot", {1, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {-0.9f, 0}, {1.2f, 0.8f}, {14.5f, 4.1f},
         {15.7f, 4.9f}},
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, -1}, {4, 2}, {7, 2.5f}, {11, 4.5f}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-1, -1}, {0.5f, 0.5f}, {15.5f, 8.5f}},
        {"bottom band, pivot at its top", {0, 0}, {1, 0.25f}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0.5f}, {16, 2.75f}},
    };
    for (const Case& c : cases) {
        RectTransform* rt = Node(c.what, canvas->GetGameObject(), c.anchorMin, c.anchorMax, c.pivot, c.pos, c.size);
        ExpectCorners(*rt, c.lo * 100, c.hi * 100, c.what);
        // The transform sits on the pivot.
        const Vec3 p = rt->GetTransform().Position();
        // The pivot is a fraction of the way from the low corner to the high one. For the bottom
        // band that is x = 16 * 0.5 = 8 and y = 0.5 + 2.25 * 1 = 2.75, times 100 pixels.
        EXPECT_NEAR(p.x, (c.lo.x + (c.hi.x - c.lo.x) * c.pivot.x) * 100, EPS) << c.what;
        EXPECT_NEAR(p.y, (c.lo.y + (c.hi.y - c.lo.y) * c.pivot.y) * 100, EPS) << c.what;
    }
}

TEST_F(UiTest, OffsetsMoveOneEdgeAndTheTransformStaysInStep) {
    Start(1600, 900);
    Canvas* canvas = MakeCanvas("Canvas");
    // Stretched over 16 x 9 with a size delta of -2, the bar starts at 1 to 15 across and 1 to 8
    // up. Offsets are measured from the anchors: a left offset of 3 gives x = 3, and a right
    // offset of -4 gives 16 - 4 = 12.
    RectTransform* bar = Node("Bar", canvas->GetGameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2, -2});
    bar->SetOffsetMin({3, 1});  // left and bottom edges move, right and top stay
    ExpectCorners(*bar, {300, 100}, {1500, 800}, "offset min");
    EXPECT_NEAR(bar->OffsetMax().x, -1, EPS);
    bar->SetOffsetMax({-4, -1});
    ExpectCorners(*bar, {300, 100}, {1200, 800}, "offset max");

    // Moving the transform itself is a new anchored position.
    RectTransform* b = Node("Button", canvas->GetGameObject(), {1, 1}, {1, 1}, {0.5f, 0.5f}, {-1, -1}, {1, 1});
    // Only the difference from the present local position is used, so the check does not depend on
    // where the parent's local origin lies. Two units to the left turn the anchored x of -1 into
    // -3.
    Vec3 p = b->GetTransform().LocalPosition();
    b->GetTransform().SetLocalPosition({p.x - 2, p.y, 5});
    EXPECT_NEAR(b->AnchoredPosition().x, -3, EPS);
    EXPECT_NEAR(b->GetTransform().LocalPosition().z, 5, EPS) << "z is the transform's own";

    // A parent that changes size keeps its children's anchored positions.
    RectTransform* panel = Node("Panel", canvas->GetGameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {4, 4});
    // The child hangs from the panel's top-right corner. With a 4 x 4 panel its own top-right is
    // at 3.5, 3.5; with 6 x 5 it is at 5.5, 4.5, so it follows the corner while its anchored
    // position stays at -0.5.
    RectTransform* child = Node("Child", panel->GetGameObject(), {1, 1}, {1, 1}, {1, 1}, {-0.5f, -0.5f}, {1, 1});
    ExpectCorners(*child, {250, 250}, {350, 350}, "before");
    panel->SetSizeDelta({6, 5});
    ExpectCorners(*child, {450, 350}, {550, 450}, "after the parent grew");
    EXPECT_NEAR(child->AnchoredPosition().x, -0.5f, EPS);

    // A scaled button is W = width x scale wide on the canvas.
    child->GetTransform().SetLocalScale({2, 2, 1});
    Vec3 c[4];
    child->GetWorldCorners(c);
    EXPECT_NEAR(c[2].x - c[0].x, 200, EPS);
}

TEST_F(UiTest, CanvasScalesFromItsReferenceResolution) {
    struct Case {
        int w, h;
        float match;
        float scale;
    };
    // Match 0 scales by width (1024 / 16 = 64) and match 1 by height (768 / 9 = 85.33). Halfway is
    // the geometric mean, about 73.90; the arithmetic mean of 74.67 would fail the tolerance. At
    // 16:9 both axes give 120, so the match makes no difference.
    const Case cases[] = {{1920, 1080, 0.5f, 120}, {1024, 768, 0, 64}, {1024, 768, 1, 768.0f / 9},
                          {1024, 768, 0.5f, std::sqrt(64.0f * 768.0f / 9)}};
    for (const Case& c : cases) {
        // Starting again shuts the running engine down, so nothing from the previous case is used
        // after this.
        Start(c.w, c.h);
        Canvas* canvas = MakeCanvas("Canvas");
        canvas->SetMatchWidthOrHeight(c.match);
        // MakeCanvas laid the canvas out before the match was set, so it is laid out again before
        // the scale is read.
        canvas->UpdateLayout();
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-2f) << c.w << "x" << c.h << " match " << c.match;
        // The canvas takes the screen's shape rather than staying 16 units wide: at 1024 x 768
        // with match 1 it is 1024 / 85.33 = 12 units wide, and only the product with the scale
        // gives the screen width.
        EXPECT_NEAR(canvas->GetRectTransform()->Size().x * c.scale, static_cast<float>(c.w), 0.05f);
    }
}

TEST_F(UiTest, CameraCanvasFillsTheCameraView) {
    // Orthographic into a 16:9 texture, and perspective onto the screen.
    Camera* ortho = TextureCamera(800, 450);
    GameObject* pgo = GameObject::Create("Perspective");
    pgo->GetTransform().SetLocalPosition({0, 10, 0});
    pgo->GetTransform().SetLocalEulerAngles({90, 0, 0});  // looking down onto the x-z plane
    Camera* persp = pgo->AddComponent<Camera>();
    persp->SetFieldOfView(30);
    // The same checks hold for both cameras because they compare with each camera's own pixel
    // size. No Start is called here, so the screen is the 320 x 180 one from SetUp.
    for (Camera* cam : {ortho, persp}) {
        Canvas* canvas = MakeCanvas("Canvas", cam);
        RectTransform* rt = canvas->GetRectTransform();
        Vec3 c[4];
        rt->GetWorldCorners(c);
        const Vec3 lo = cam->WorldToScreenPoint(c[0]), hi = cam->WorldToScreenPoint(c[2]);
        EXPECT_NEAR(lo.x, 0, 0.05f);
        EXPECT_NEAR(lo.y, 0, 0.05f);
        EXPECT_NEAR(hi.x, static_cast<float>(cam->PixelWidth()), 0.05f);
        EXPECT_NEAR(hi.y, static_cast<float>(cam->PixelHeight()), 0.05f);
        // The z of a screen point is its distance in front of the camera, which for a corner of
        // the canvas must be the plane distance.
        EXPECT_NEAR(lo.z, canvas->PlaneDistance(), 1e-3f);
        // And back: a screen point lands on the matching layout point (the
        // button's pivot, its top-right corner, is at 15.7, 8.7).
        RectTransform* corner = Node("TopRight", canvas->GetGameObject(), {1, 1}, {1, 1}, {-0.3f, -0.3f}, {1, 1});
        Vec2 local;
        // This pixel is the layout point (15, 8) of the 16 x 9 canvas. The local point is measured
        // from the pivot, so both coordinates come out as 15 - 15.7 = 8 - 8.7 = -0.7.
        const Vec2 target{cam->PixelWidth() * (15.0f / 16), cam->PixelHeight() * (8.0f / 9)};
        // The utility takes a screen point. A pixel of the camera that draws into a texture is
        // therefore turned into one first, while the other camera's pixels are passed as they are.
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *corner, cam->TargetTexture() ? CameraDisplay::CameraPixelToScreen(*cam, target) : target, cam, local));
        EXPECT_NEAR(local.x, -0.7f, 1e-3f);
        EXPECT_NEAR(local.y, -0.7f, 1e-3f);
    }
}

TEST_F(UiTest, SceneDataDescribesRectanglesAndCanvases) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the scene is loaded.
    std::ofstream(root / "scenes" / "Ui.json") << R"({"objects": [
      {"id": "canvas", "name": "Canvas", "rect": {},
       "components": [{"type": "Canvas", "fields": {"m_ReferenceResolution": [16, 9], "m_iSortingOrder": 2}}],
       "children": [
         {"id": "bar", "name": "Bar", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                              "offsetMin": [1, 0.5], "offsetMax": [-1, 1.5]},
          "components": [{"type": "Image", "fields": {"m_Color": "#ff8000", "m_bRaycastTarget": false}}]},
         {"name": "Label", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, -1],
                                   "sizeDelta": [6, 1]},
          "components": [{"type": "Text", "fields": {"m_Text": "<color=#345adc>Hi</color> there",
                                                     "m_eAlignment": "MIDDLE_CENTER", "m_fFontSize": 0.6}},
                         {"type": "DropShadow", "fields": {"m_EffectDistance": [0.1, -0.1]}}]}
       ]}]})";
    ASSERT_TRUE(SceneManager::LoadScene("Ui", LoadSceneMode::Single));
    Frame(2);
    // Start cleared the log, so whatever is in it now came from loading the scene or from these
    // two frames, and each line counts as a failure.
    for (auto& l : Debug::Lines()) ADD_FAILURE() << l.text;
    GameObject* bar = nullptr;
    Canvas* canvas = nullptr;
    // The scene holds one canvas, so the last one kept is that one; the pointer stays null if none
    // is enabled.
    for (Canvas* c : Canvas::Enabled()) canvas = c;
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->SortingOrder(), 2);
    bar = canvas->GetTransform().Find("Bar")->GetGameObject();
    // The left and bottom offsets give (1, 0.5) and the right and top ones (16 - 1, 1.5), each
    // times 320 / 16 = 20 pixels.
    ExpectCorners(*bar->GetComponent<RectTransform>(), {20, 10}, {300, 30}, "bar from offsets");  // 20 px a unit
    EXPECT_FALSE(bar->GetComponent<UIImage>()->IsRaycastTarget());
    EXPECT_EQ(Color::ToByte(bar->GetComponent<UIImage>()->GetColor().g), 0x80);
}

TEST_F(UiTest, BadUiDataIsReportedWithFileAndPlace) {
    // Each mistake is of another kind: a string where a number belongs, an unknown rect key, an
    // unknown enum name, a missing font file and an event target that is not in the scene.
    std::ofstream(root / "scenes" / "Bad.json") << R"({"objects": [
      {"name": "Canvas", "rect": {"anchorMin": [0, "x"], "size": [1, 1]},
       "components": [{"type": "Canvas", "fields": {"m_eRenderMode": "SIDEWAYS"}},
                      {"type": "Text", "fields": {"m_Font": "fonts/missing.ttf"}},
                      {"type": "EventTrigger", "fields": {"m_OnDrag": [{"target": "#nobody", "method": "Drag"}]}}]}]})";
    SceneManager::LoadScene("Bad", LoadSceneMode::Single);
    Frame(2);
    // The lines are joined so that a wanted piece is found whichever line holds it, in whatever
    // order the faults were logged.
    std::string all;
    for (auto& l : Debug::Lines()) all += l.text + "\n";
    for (const char* want : {"scenes/Bad.json: /objects/0/rect/anchorMin", "/objects/0/rect/size",
                             "/objects/0/components/0/fields/m_eRenderMode", "SIDEWAYS",
                             "/objects/0/components/1/fields/m_Font", "fonts/missing.ttf",
                             "/objects/0/components/2/fields/m_OnDrag"})
        EXPECT_NE(all.find(want), std::string::npos) << want << " in\n" << all;
}

} // namespace
} // namespace pb
