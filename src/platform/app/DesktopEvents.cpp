// The window's events on the desktop (and on the phone): mouse, touch, keys,
// size, quit. Headless runs have no window; their input comes from the script.
// F11 switches between full screen and a window, in both.
#include "Application.h"
#include "EngineConfig.h"
#include "platform/input/Input.h"
#include "platform/render/detail/RenderDevice.h"
#include "platform/render/detail/RenderSystem.h"
#include <SDL.h>

namespace pb {
namespace {

class DesktopEvents final : public EngineSystem {
public:
    void Init(const EngineConfig& cfg) override {
        m_bActive = !cfg.headless;
        if (m_bActive) SDL_InitSubSystem(SDL_INIT_EVENTS);
    }
    void Shutdown() override {
        if (m_bActive) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    void PollEvents() override {
        if (!m_bActive) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e);
    }
    void BeforeUpdate() override {
        if (Input::GetKeyDown(Key::F11)) Application::SetFullScreen(!Application::IsFullScreen());
    }

private:
    // Window coordinates (top-left origin, logical size) to screen pixels
    // with the origin at the bottom-left.
    static Vec2 ToScreen(int x, int y) {
        SDL_Window* w = SDL_GetMouseFocus();
        if (!w) w = SDL_GetKeyboardFocus();
        float sx = 1, sy = 1;
        if (w) {
            int lw = 0, lh = 0;
            SDL_GetWindowSize(w, &lw, &lh);
            if (lw > 0 && lh > 0) {
                sx = static_cast<float>(Screen::Width()) / static_cast<float>(lw);
                sy = static_cast<float>(Screen::Height()) / static_cast<float>(lh);
            }
        }
        return {static_cast<float>(x) * sx, static_cast<float>(Screen::Height()) - static_cast<float>(y) * sy};
    }
    static int Button(uint8_t b) {
        switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
        }
    }
    void Translate(const SDL_Event& e) {
        InputEvent ev{};
        switch (e.type) {
        case SDL_QUIT: Application::Quit(); return;
        case SDL_WINDOWEVENT:
            // At once, so that the pointer events after it in this poll map
            // onto the new size.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID)) {
                    int pw = 0, ph = 0;
                    SDL_GetWindowSizeInPixels(w, &pw, &ph);
                    if (pw > 0 && ph > 0) Screen::SetSize(pw, ph);
                }
            // A book at rest presents nothing, and the window system need not
            // keep what another window hid: show the last frame again.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                if (RenderDevice* device = RenderSystem::Device()) device->RequestPresent();
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The GPU dropped what the render targets held (a phone's context
            // lost, a driver reset): every picture cached in one is redrawn.
            if (RenderDevice* device = RenderSystem::Device()) device->NotifyTargetsReset();
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
            ev.button = Button(e.button.button);
            ev.position = ToScreen(e.button.x, e.button.y);
            if (ev.button >= 0) Input::Queue(ev);
            return;
        case SDL_MOUSEMOTION:
            ev.type = InputEvent::Type::PointerMove;
            ev.position = ToScreen(e.motion.x, e.motion.y);
            Input::Queue(ev);
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            switch (e.key.keysym.scancode) {
            case SDL_SCANCODE_ESCAPE: ev.key = Key::Escape; break;
            case SDL_SCANCODE_AC_BACK: ev.key = Key::Back; break;
            case SDL_SCANCODE_SPACE: ev.key = Key::Space; break;
            case SDL_SCANCODE_RETURN: ev.key = Key::Enter; break;
            case SDL_SCANCODE_LEFT: ev.key = Key::Left; break;
            case SDL_SCANCODE_RIGHT: ev.key = Key::Right; break;
            case SDL_SCANCODE_PAGEUP: ev.key = Key::PageUp; break;
            case SDL_SCANCODE_PAGEDOWN: ev.key = Key::PageDown; break;
            case SDL_SCANCODE_BACKSPACE: ev.key = Key::Backspace; break;
            case SDL_SCANCODE_HOME: ev.key = Key::Home; break;
            case SDL_SCANCODE_F11: ev.key = Key::F11; break;
            case SDL_SCANCODE_F12: ev.key = Key::F12; break;
            default: return;
            }
            if (e.key.repeat) return;
            Input::Queue(ev);
            return;
        }
        default: return;
        }
    }
    bool m_bActive = false;
};

} // namespace
PB_REGISTER_SYSTEM(DesktopEvents, 0)
} // namespace pb
