/*
 * Drives presses, moves and releases through the UI event system and checks which object receives
 * which event, in what order and with what data. Most tests build boxes on a canvas and compare a
 * log of strings, which is written by recording components or by listeners added in code. The last
 * test instead loads a scene from text, where the listeners are bound by name, and follows a touch
 * from the screen through a letterboxed camera texture to the page's own coordinates. Positions
 * are given in layout units and turned into pixels before they are sent, so the expected numbers
 * depend on the screen size in use.
 */
#include "ui/UiFixture.h"

#include "platform/app/ScriptPlayer.h"
#include "platform/core/SceneManager.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/RectTransformUtility.h"

#include <string>
#include <vector>

namespace pb {
namespace {

using test::UiTest;

// Writes down every pointer event its object receives.
class Recorder final : public Behaviour,
                       public PointerDownHandler,
                       public PointerUpHandler,
                       public PointerClickHandler {
public:
    void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(const PointerEventData& e) override { Note("click", e); }
    // Writes one entry as object, event and button number, such as "Back down 0", and keeps a copy
    // of the event so that a test can look at its fields after the dispatch is over.
    void Note(const char* what, const PointerEventData& e) {
        log.push_back(GetGameObject()->Name() + " " + what + " " + std::to_string(static_cast<int>(e.button)));
        last = e;
    }
    // Shared by all recorders, so that events on different objects land in one sequence and their
    // order can be compared. Being static it outlives a test, which is why SetUp clears it.
    static inline std::vector<std::string> log;
    PointerEventData last;
};

// Screen points of a 320 x 180 screen: 20 pixels a layout unit.
Vec2 Px(float ux, float uy) { return {ux * 20, uy * 20}; }

class EventTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Recorder::log.clear();
        canvas = MakeCanvas("Canvas");
    }
    // Anchor and pivot are both the bottom-left corner, so `pos` is the box's lower left corner
    // measured from that of its parent, and the box covers `pos` to `pos + size` in layout units.
    Recorder* Target(const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
        UIImage* img = Box(name, parent, {0, 0}, {0, 0}, pos, size, Color::White());
        return img->GetGameObject()->AddComponent<Recorder>();
    }
    Canvas* canvas = nullptr;
};

TEST_F(EventTest, TopMostTargetWinsAndEventsBubbleToTheirHandler) {
    // Back covers x 1 to 7 and y 1 to 5, Front x 3 to 9 and y 2 to 6. So (2, 2) is on Back alone,
    // while (5, 3) is on both and goes to Front, the later sibling.
    Target("Back", canvas->GetGameObject(), {1, 1}, {6, 4});
    Recorder* front = Target("Front", canvas->GetGameObject(), {3, 2}, {6, 4});
    // A label on the front one: hit, but it handles nothing, so its parent does.
    Box("Label", front->GetGameObject(), {0, 0}, {0, 0}, {1, 1}, {2, 1}, Color::Black());

    Tap(Px(2, 2));
    Tap(Px(5, 3));
    Tap(Px(4.5f, 3.5f));  // on the label
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"Back down 0", "Back up 0", "Back click 0", "Front down 0",
                                                       "Front up 0", "Front click 0", "Front down 0", "Front up 0",
                                                       "Front click 0"}));
    // The event keeps both ends of the bubbling: the raw press is the object that was hit, the
    // other is the ancestor that handled it.
    EXPECT_EQ(front->last.rawPointerPress.Get(), front->GetTransform().Find("Label")->GetGameObject());
    EXPECT_EQ(front->last.pointerPress.Get(), front->GetGameObject());

    // Not a raycast target, inactive, or on a lower canvas: passed over.
    Recorder::log.clear();
    front->GetComponent<UIImage>()->SetRaycastTarget(false);
    // The label has to go too: left active it could still be hit, and its events would bubble up
    // to Front.
    front->GetTransform().Find("Label")->GetGameObject()->SetActive(false);
    Tap(Px(5, 3));
    Canvas* over = MakeCanvas("Over", nullptr, 1);
    Canvas* under = MakeCanvas("Under", nullptr, -1);
    // High covers x 9 to 11 and y 1 to 3, Low x 9 to 13 and y 1 to 5. The tap at (10, 2) is on
    // both and the higher canvas wins; (12, 4) is on Low only.
    Target("High", over->GetGameObject(), {9, 1}, {2, 2});
    Target("Low", under->GetGameObject(), {9, 1}, {4, 4});
    Tap(Px(10, 2));
    Tap(Px(12, 4));
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"Back down 0", "Back up 0", "Back click 0", "High down 0",
                                                       "High up 0", "High click 0", "Low down 0", "Low up 0",
                                                       "Low click 0"}));
    Tap(Px(15.5f, 8.5f));
    EXPECT_EQ(Recorder::log.size(), 9u) << "a press on nothing goes nowhere";
}

TEST_F(EventTest, AnInputBlockerStopsPressesOnlyWhileActive) {
    GameObject* buttonGo = Box("Next", canvas->GetGameObject(), {1, 0}, {1, 0}, {-0.3f, 0.3f}, {1, 1}, Color::White())
                               ->GetGameObject();
    Button* button = buttonGo->AddComponent<Button>();
    int clicks = 0;
    button->OnClick().AddListener(button, [&](const void*) { ++clicks; });
    // The blocker: a see-through image over the whole canvas, drawn last.
    RectTransform* blocker = Node("InputBlocker", canvas->GetGameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Full transparency does not take an image out of the raycast, which is what lets an unseen
    // blocker swallow presses.
    blocker->GetGameObject()->AddComponent<UIImage>()->SetColor(Color::Clear());
    // The button's centre: its right edge is at 16 - 0.3 = 15.7 and its bottom at 0.3, and it is
    // one unit wide and high.
    const Vec2 at = Px(15.2f, 0.8f);

    blocker->GetGameObject()->SetActive(false);
    Tap(at);
    EXPECT_EQ(clicks, 1) << "inactive blocker";
    blocker->GetGameObject()->SetActive(true);
    Tap(at);
    EXPECT_EQ(clicks, 1) << "active blocker";
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    blocker->GetGameObject()->SetActive(false);
    Tap(at);
    EXPECT_EQ(clicks, 2);

    // Not interactable: drawn dimmed, no click; held down: the pressed tint.
    button->SetInteractable(false);
    Tap(at);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(buttonGo->GetComponent<UIImage>()->TintColor(), button->DisabledColor());
    button->SetInteractable(true);
    // Press and release are sent apart here, because the pressed tint can only be read between
    // them.
    Press(at);
    EXPECT_EQ(buttonGo->GetComponent<UIImage>()->TintColor(), button->PressedColor());
    Release(at);
    EXPECT_EQ(buttonGo->GetComponent<UIImage>()->TintColor(), button->NormalColor());
    EXPECT_EQ(clicks, 3);
    Tap(at, 1);
    EXPECT_EQ(clicks, 3) << "a button clicks for the primary button only";
}

TEST_F(EventTest, ClickNeedsPressAndReleaseOnTheSameObjectAndReportsTheButton) {
    Target("A", canvas->GetGameObject(), {1, 1}, {2, 2});
    Target("B", canvas->GetGameObject(), {5, 1}, {2, 2});
    Press(Px(2, 2));
    // A still gets the up event, since it took the press, but neither box gets a click.
    Release(Px(6, 2));  // released on the other one
    Press(Px(6, 2));
    MoveTo(Px(2, 2));  // out and back in before letting go
    // Only where the pointer is at the release counts, so having left B in between does not cost
    // it the click.
    MoveTo(Px(6, 2));
    Release(Px(6, 2));
    for (int button : {1, 2}) Tap(Px(2, 2), button);
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"A down 0", "A up 0", "B down 0", "B up 0", "B click 0",
                                                       "A down 1", "A up 1", "A click 1", "A down 2", "A up 2",
                                                       "A click 2"}));
}

TEST_F(EventTest, TriggerAddedByCodeReceivesDragAndEndOfDrag) {
    // The pivot is the centre here, so the item covers 2 to 4 units both ways. That decides below
    // which releases are over it.
    UIImage* item = Box("Hat", canvas->GetGameObject(), {0, 0}, {0.5f, 0.5f}, {3, 3}, {2, 2}, Color::White());
    EventTrigger* trigger = item->GetGameObject()->AddComponent<EventTrigger>();
    std::vector<std::string> log;
    std::vector<Vec2> deltas;
    trigger->Entry(EventTrigger::DRAG).AddListener(trigger, [&](const PointerEventData& e) {
        log.push_back("drag");
        deltas.push_back(e.delta);
    });
    Vec2 endedAt;
    trigger->Entry(EventTrigger::END_DRAG).AddListener(trigger, [&](const PointerEventData& e) {
        log.push_back("end");
        endedAt = e.position;
    });
    trigger->Entry(EventTrigger::POINTER_CLICK).AddListener(trigger, [&](const PointerEventData&) {
        log.push_back("click");
    });

    Press(Px(3, 3));
    MoveTo(Px(3, 3) + Vec2{4, 4});  // within the threshold: no drag yet
    EXPECT_TRUE(log.empty());
    MoveTo(Px(5, 3));
    MoveTo(Px(8, 4));
    Release(Px(8, 4));
    EXPECT_EQ(log, (std::vector<std::string>{"drag", "drag", "end"})) << "released away from it: no click";
    EXPECT_EQ(endedAt, Px(8, 4));
    ASSERT_EQ(deltas.size(), 2u);
    // The delta is the step since the previous move, from (5, 3) to (8, 4), and not the whole way
    // from the press, which would be (5, 1).
    EXPECT_EQ(deltas[1], Px(3, 1));

    // A drag released over the item itself is also a click, as the item took the press.
    log.clear();
    Press(Px(3, 3));
    MoveTo(Px(3.8f, 3));
    // Letting go at a new point moves the pointer as well, which gives the second drag. At x 3.5
    // it is still over the item, so a click follows, and it comes before the end of the drag.
    Release(Px(3.5f, 3));
    EXPECT_EQ(log, (std::vector<std::string>{"drag", "drag", "click", "end"}));
    // The listener dies with its owner.
    Destroy(trigger);
    Frame();
    Press(Px(3, 3));
    MoveTo(Px(6, 3));
    Release(Px(6, 3));
    // The log was not cleared, so these are the four entries of the stroke before; anything from
    // the destroyed trigger would add to them.
    EXPECT_EQ(log.size(), 4u);
}

// The book's page area: pointer-up bound in scene data to a method taking the event.
class PageArea final : public Behaviour {
public:
    // Copies what the test needs out of the event. The counter is shared with Count, so a touch
    // that reached both the page and the button would raise it by two.
    void OnPointerUpOnPage(const PointerEventData& e) {
        pressed = e.pointerPress;
        pressPosition = e.pressPosition;
        camera = e.pressEventCamera;
        ++calls;
    }
    void Count() { ++calls; }
    // Scene data binds listeners by these strings, so they must match the "method" values in the
    // scene text below.
    static void Reflect(TypeBuilder<PageArea>& t) {
        t.Method("OnPointerUpOnPage", &PageArea::OnPointerUpOnPage).Method("Count", &PageArea::Count);
    }
    Ref<GameObject> pressed;
    Vec2 pressPosition;
    Ref<Camera> camera;
    int calls = 0;
};
PB_REGISTER_TYPE(PageArea)

TEST_F(EventTest, CameraCanvasInATextureTakesTouchesWhereTheTextureIsShown) {
    // A 4:3 screen shows a 16:9 page letterboxed: 640 x 360 in the middle of 640 x 480.
    Start(640, 480);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before LoadScene reads it. "#cam" and "#book" refer to the objects with those ids.
    std::ofstream(root / "scenes" / "Page.json") << R"({"objects": [
      {"id": "cam", "name": "PageCamera", "transform": {"position": [500, 0, -10]},
       "components": [{"type": "Camera", "fields": {"m_bOrthographic": true, "m_fOrthographicSize": 4.5,
                                                     "m_TargetTexture": {"name": "RT0", "width": 1280, "height": 720}}}]},
      {"id": "book", "name": "Book", "components": [{"type": "PageArea"}]},
      {"name": "BasicPage", "rect": {},
       "components": [{"type": "Canvas", "fields": {"m_eRenderMode": "SCREEN_SPACE_CAMERA", "m_Camera": "#cam",
                                                    "m_ReferenceResolution": [16, 9]}}],
       "children": [
         {"name": "PageImage", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          "components": [{"type": "Image"},
                         {"type": "EventTrigger", "fields": {"m_OnPointerUp": [{"target": "#book", "method": "OnPointerUpOnPage"}]}}]},
         {"name": "Next", "rect": {"anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-0.8, 0.8]},
          "components": [{"type": "Image"}, {"type": "Button", "fields": {"m_OnClick": [{"target": "#book", "method": "Count"}]}}]}
       ]}]})";
    ASSERT_TRUE(SceneManager::LoadScene("Page", LoadSceneMode::Single));
    // Anything logged by now fails the test with its text, so a field or binding that the loader
    // complains about is not passed over.
    for (auto& l : Debug::Lines()) ADD_FAILURE() << l.text;
    Frame();
    std::string err;
    GameObject* bookGo = ScriptPlayer::ResolveObjectPath("Book", err);
    ASSERT_NE(bookGo, nullptr) << err;
    PageArea* book = bookGo->GetComponent<PageArea>();
    // 40 pixels a layout unit on screen; the page starts 60 pixels up.
    auto screenOf = [](float ux, float uy) { return Vec2{ux * 40, 60 + uy * 40}; };
    // A quarter of the way across the 16 x 9 page and a quarter up, which is (160, 150) in pixels;
    // the unit square check below expects 0.25 both ways.
    Tap(screenOf(4, 2.25f));
    ASSERT_EQ(book->calls, 1);
    EXPECT_EQ(book->pressed->Name(), "PageImage");
    ASSERT_TRUE(book->camera);
    // The book's hotspot step: the press in the pressed rectangle's unit square.
    const RectTransform* rt = book->pressed->GetComponent<RectTransform>();
    Vec2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, book->pressPosition, book->camera.Get(),
                                                                         local));
    const Rect r = rt->GetRect();
    // Subtracting the rectangle's minimum makes the result run from 0 to 1 wherever the local
    // origin lies.
    EXPECT_NEAR((local.x - r.XMin()) / r.width, 0.25f, 1e-4f);
    EXPECT_NEAR((local.y - r.YMin()) / r.height, 0.25f, 1e-4f);

    Tap(screenOf(15.2f, 0.8f));  // the button lies over the page area
    // One more call, from the button's Count. Had the page under it received the release too, this
    // would be 3.
    EXPECT_EQ(book->calls, 2);
    // The page fills y 60 to 420, so 30 and 470 fall in the bands below and above it.
    Tap({320, 30});  // in the band under the page
    Tap({320, 470});
    EXPECT_EQ(book->calls, 2);

    // The headless player's `click PATH`: the centre of the object on screen.
    ASSERT_TRUE(ScriptHooks::screenPointOf);
    Vec2 at;
    ASSERT_TRUE(ScriptHooks::screenPointOf(ScriptPlayer::ResolveObjectPath("BasicPage/Next", err), at, err)) << err;
    EXPECT_NEAR(at.x, 15.2f * 40, 1e-2f);
    EXPECT_NEAR(at.y, 60 + 0.8f * 40, 1e-2f);
    // Book has no rect in the scene text, so it has no point to click; the call must fail with an
    // error that names it.
    EXPECT_FALSE(ScriptHooks::screenPointOf(ScriptPlayer::ResolveObjectPath("Book", err), at, err));
    EXPECT_NE(err.find("Book"), std::string::npos);

    // Shown somewhere else (the book moved its leaf), the touches follow.
    CameraDisplay::SetScreenRect(*book->camera, Rect(0, 0, 320, 180));
    // The page now fills 320 x 180 from the bottom-left corner, 20 pixels a unit, so the button's
    // centre has gone from (608, 92) to (304, 16).
    Tap({15.2f * 20, 0.8f * 20});
    EXPECT_EQ(book->calls, 3);
}

} // namespace
} // namespace pb
