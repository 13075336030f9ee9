#pragma once
// Pointer input to the user interface. Each frame, after input, every canvas
// is laid out and then the frame's pointer events, in the order they came,
// are sent to the top-most raycast target under the pointer: each kind of
// event goes to the nearest object, from the one hit upwards, that handles it
// (PointerHandlers.h). Inactive objects and graphics that are no raycast
// target are passed over; later siblings lie above earlier ones, canvases of a
// higher sorting order above lower ones, screen overlays above canvases drawn
// by cameras. A click is a press and a release on the same object; a drag
// starts once the pointer has moved DRAG_THRESHOLD pixels from the press.
//
// A press of the primary button is also told apart as a gesture, whatever it
// presses (the handlers see it in PointerEventData::gesture; FrameGesture
// gives it to anyone else on the frame it happens):
// - a long press: held LONG_PRESS_SECONDS without straying DRAG_THRESHOLD
//   pixels from where it began; noted while still held;
// - a swipe: let go within SWIPE_MAX_SECONDS of the press, having moved along
//   one axis at least SWIPE_MIN_FRACTION of the screen's extent on that axis
//   (its width across, its height up and down) and off it no more than
//   SWIPE_MAX_SLANT times as far (about 30 degrees); noted at the release,
//   before its handlers hear of it.
// Gestures take nothing from the click or the drag: a handler that should not
// answer a swipe's release looks at the gesture.
#include "platform/app/EngineConfig.h"
#include "platform/ui/PointerEventData.h"

namespace pb {

class Canvas;
class Graphic;
struct InputEvent;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    Camera* camera = nullptr;  // the canvas's event camera; null for an overlay
    Vec2 localPoint;           // in the graphic's rectangle
};

class EventSystem final : public EngineSystem {
public:
    static constexpr float DRAG_THRESHOLD = 10.0f;  // pixels
    static constexpr double LONG_PRESS_SECONDS = 1.0;
    static constexpr double SWIPE_MAX_SECONDS = 0.5;
    static constexpr float SWIPE_MIN_FRACTION = 0.1f;
    static constexpr float SWIPE_MAX_SLANT = 0.58f; // tan 30 degrees

    // The top-most raycast target at a screen point.
    static bool Raycast(Vec2 screen, RaycastResult& hit);
    // Whether the pointer is over any raycast target of the user interface.
    static bool IsPointerOverGameObject();
    // Lays out every enabled root canvas for the screen as it is now.
    static void UpdateLayouts();
    // One input event, as the frame loop would send it (tests).
    static void Process(const InputEvent& e);
    // The state of the press of a button, while it is held.
    static const PointerEventData& PointerState(PointerEventData::InputButton b);
    // The primary button's press as it was when it became a gesture, on the
    // frame it did; nullptr on every other frame.
    static const PointerEventData* FrameGesture();
    static void ResetState();

    void Init(const EngineConfig& cfg) override;
    void Shutdown() override;
    void BeforeUpdate() override;
};

} // namespace pb
