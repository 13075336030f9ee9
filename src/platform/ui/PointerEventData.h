#pragma once
// What a pointer event tells its handler. Positions are screen pixels with the
// origin at the bottom-left. The cameras are those of the canvases hit: none
// for a screen overlay. Objects are handles: they read as absent once gone.
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"
#include "platform/math/Vec.h"

namespace pb {

class Camera;
class GameObject;

struct PointerEventData {
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    // What a press of the primary button amounted to besides its click or
    // drag (EventSystem.h gives the rules): a long press once it has been
    // held still long enough, a swipe when it is let go. SwipeLeft moves from
    // right to left, SwipeUp from bottom to top.
    enum class Gesture { None, LongPress, SwipeLeft, SwipeRight, SwipeUp, SwipeDown };

    InputButton button = InputButton::Left;
    Vec2 position;       // where the pointer is now
    Vec2 pressPosition;  // where the press began
    Vec2 delta;          // movement since the last event of this press
    Ref<Camera> pressEventCamera;  // the camera of the canvas pressed
    Ref<Camera> enterEventCamera;  // the camera of the canvas under the pointer
    Ref<GameObject> pointerPress;     // the object that received the press
    Ref<GameObject> rawPointerPress;  // the raycast target pressed, whether or not it handled it
    Ref<GameObject> pointerCurrent;   // the raycast target under the pointer now
    Ref<GameObject> pointerDrag;      // the object receiving the drag
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    double pressTime = 0; // game time of the press, seconds
    float travel = 0;     // the farthest the pointer has been from the press position, pixels
    Gesture gesture = Gesture::None;
};

} // namespace pb
