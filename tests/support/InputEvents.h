#pragma once
// Input as a device sends it, queued for the next frame: a pointer event at a
// screen point (pixels, origin at the bottom-left) and a key going down or up.
// The headless player's `press`, `release` and `key` queue the same events.
//
//   test::Pointer(InputEvent::Type::PointerMove, at);
//   test::Pointer(InputEvent::Type::PointerDown, at);   // held from the next frame
//   Frames(1);
//   test::Pointer(InputEvent::Type::PointerUp, at);
#include "platform/input/Input.h"

namespace pb::test {

// button: 0 primary, 1 secondary, 2 middle.
inline void Pointer(InputEvent::Type type, Vec2 screen, int button = 0) {
    InputEvent e{};
    e.type = type;
    e.position = screen;
    e.button = button;
    Input::Queue(e);
}

inline void KeyEvent(InputEvent::Type type, Key key) {
    InputEvent e{};
    e.type = type;
    e.key = key;
    Input::Queue(e);
}

} // namespace pb::test
