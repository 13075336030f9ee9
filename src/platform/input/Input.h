#pragma once
#include "platform/math/Vec.h"
#include <cstdint>
#include <string_view>
#include <vector>

namespace pb {

// The keys the book answers. Their names (KeyName) are the script's.
enum class Key { Escape, Back, Space, Enter, Left, Right, PageUp, PageDown, Backspace, Home, F11, F12, COUNT };
constexpr int KEY_COUNT = static_cast<int>(Key::COUNT);

// One event from the device or from the headless player's script; both go
// through the same queue, applied at the start of the next frame.
struct InputEvent {
    enum class Type : uint8_t { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp };
    Type type;
    int button = 0; // 0 primary, 1 secondary, 2 middle
    Vec2 position;  // pixels, origin at the bottom-left of the screen
    Key key = Key::Escape;
};

namespace detail {
struct InputState {
    Vec2 pointer;
    bool held[3] = {false, false, false};
    bool down[3] = {false, false, false};
    bool keyHeld[KEY_COUNT] = {};
    bool keyDown[KEY_COUNT] = {};
    std::vector<InputEvent> queue;
    std::vector<InputEvent> frameEvents;
};
} // namespace detail

// Pointer and key state for the current frame. Screen positions are in
// pixels with the origin at the bottom-left, y up, like the world.
class Input {
public:
    static Vec2 MousePosition() { return s.pointer; }
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetKeyDown(Key k);
    // The Escape key or the device's back key went down this frame.
    static bool BackPressed() { return GetKeyDown(Key::Escape) || GetKeyDown(Key::Back); }
    // "escape", "pagedown", "f11", ...: lower case, as a script writes them.
    static const char* KeyName(Key k);
    static bool KeyFromName(std::string_view name, Key& out);

    // Engine side.
    static void Queue(const InputEvent& e);
    static void BeginFrame();
    static void Reset();
    static const InputEvent* FrameEventsBegin() { return s.frameEvents.data(); }
    static size_t FrameEventCount() { return s.frameEvents.size(); }

private:
    static inline detail::InputState s;
};

} // namespace pb
