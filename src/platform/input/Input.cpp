/*
 * Gathers input events in a queue and turns them into per-frame state when BeginFrame runs. Queue
 * only appends, so an event that arrives during a frame changes no query until the next
 * BeginFrame. Held flags last from press to release, while down flags live for one frame.
 * Everything sits in one static state, which Reset replaces whole, queued events included.
 */
#include "Input.h"

namespace pb {

static bool InRange(int b) { return b >= 0 && b < 3; }
static bool InRange(Key k) { return static_cast<int>(k) >= 0 && static_cast<int>(k) < KEY_COUNT; }

namespace {
// In the order of Key, whose value is the index; a key added there without a name here would leave
// a null pointer for KeyFromName to compare.
constexpr const char* KEY_NAMES[KEY_COUNT] = {"escape", "back",     "space",     "enter", "left", "right",
                                              "pageup", "pagedown", "backspace", "home",  "f11",  "f12"};
} // namespace

const char* Input::KeyName(Key k) { return InRange(k) ? KEY_NAMES[static_cast<int>(k)] : "?"; }

// The match is exact, case included; `out` is untouched when no name fits.
bool Input::KeyFromName(std::string_view name, Key& out) {
    for (int i = 0; i < KEY_COUNT; ++i)
        if (name == KEY_NAMES[i]) {
            out = static_cast<Key>(i);
            return true;
        }
    return false;
}

bool Input::GetMouseButton(int b) { return InRange(b) && s.held[b]; }
bool Input::GetMouseButtonDown(int b) { return InRange(b) && s.down[b]; }
bool Input::GetKeyDown(Key k) { return InRange(k) && s.keyDown[static_cast<int>(k)]; }

void Input::Queue(const InputEvent& e) { s.queue.push_back(e); }

void Input::BeginFrame() {
    for (int i = 0; i < 3; ++i) s.down[i] = false;
    for (bool& k : s.keyDown) k = false;
    s.frameEvents.swap(s.queue);
    // After the swap this holds the previous frame's events, which must not be applied again.
    s.queue.clear();
    for (const InputEvent& e : s.frameEvents) {
        switch (e.type) {
        case InputEvent::Type::PointerDown:
            s.pointer = e.position;
            if (InRange(e.button)) {
                s.held[e.button] = true;
                s.down[e.button] = true;
            }
            break;
        case InputEvent::Type::PointerUp:
            s.pointer = e.position;
            // Only held is cleared: a press and release in one batch still leave down true, so a
            // quick click is seen.
            if (InRange(e.button)) s.held[e.button] = false;
            break;
        case InputEvent::Type::PointerMove:
            s.pointer = e.position;
            break;
        case InputEvent::Type::KeyDown:
            if (!InRange(e.key)) break;
            // Only a change from up to down counts, so repeated KeyDown events from a held key do
            // not raise keyDown again.
            if (!s.keyHeld[static_cast<int>(e.key)]) s.keyDown[static_cast<int>(e.key)] = true;
            s.keyHeld[static_cast<int>(e.key)] = true;
            break;
        case InputEvent::Type::KeyUp:
            if (!InRange(e.key)) break;
            s.keyHeld[static_cast<int>(e.key)] = false;
            break;
        }
    }
}

void Input::Reset() { s = detail::InputState{}; }

} // namespace pb
