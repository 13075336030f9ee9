#include "platform/render/detail/SubBufferPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <string_view>

namespace pb {

#if defined(SDL_VIDEO_DRIVER_X11)

// GLX is reached through SDL's loaded GL library: the engine links no GL of
// its own, so a machine without one still opens a software window.
struct SubBufferPresenter::Glx {
    using CopySubBuffer = void (*)(Display*, unsigned long, int, int, int, int);
    using CurrentDrawable = unsigned long (*)();
    Display* display = nullptr;
    unsigned long drawable = 0;
    CopySubBuffer copySubBuffer = nullptr;
    CurrentDrawable currentDrawable = nullptr;
};

namespace {

bool HasWord(const char* list, std::string_view word) {
    if (!list) return false;
    for (const char* p = list; (p = std::strstr(p, word.data())) != nullptr; p += word.size()) {
        const bool starts = p == list || p[-1] == ' ';
        const char end = p[word.size()];
        if (starts && (end == ' ' || end == '\0')) return true;
    }
    return false;
}

template <class F> F Proc(const char* name) { return reinterpret_cast<F>(SDL_GL_GetProcAddress(name)); }

} // namespace

std::unique_ptr<SubBufferPresenter> SubBufferPresenter::Find(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return nullptr;
    auto glx = std::make_unique<Glx>();
    glx->display = wm.info.x11.display;
    glx->drawable = wm.info.x11.window;
    using QueryExtensions = const char* (*)(Display*, int);
    const auto query = Proc<QueryExtensions>("glXQueryExtensionsString");
    glx->currentDrawable = Proc<Glx::CurrentDrawable>("glXGetCurrentDrawable");
    // glXGetProcAddress answers for any name, so the extension string decides.
    glx->copySubBuffer = Proc<Glx::CopySubBuffer>("glXCopySubBufferMESA");
    if (!query || !glx->currentDrawable || !glx->copySubBuffer) return nullptr;
    if (!HasWord(query(glx->display, DefaultScreen(glx->display)), "GLX_MESA_copy_sub_buffer")) return nullptr;
    // The renderer's context must be GLX's on this very window (SDL may
    // draw through EGL instead, which this cannot copy from).
    if (glx->currentDrawable() != glx->drawable) return nullptr;
    return std::unique_ptr<SubBufferPresenter>(new SubBufferPresenter(std::move(glx)));
}

bool SubBufferPresenter::Show(std::span<const PixelRect> rects, int backBufferHeight) const {
    if (m_Glx->currentDrawable() != m_Glx->drawable) return false;
    // GL counts rows from the bottom.
    for (const PixelRect& r : rects)
        if (!r.Empty())
            m_Glx->copySubBuffer(m_Glx->display, m_Glx->drawable, r.x0, backBufferHeight - r.y1, r.x1 - r.x0,
                                 r.y1 - r.y0);
    return true;
}

#else

struct SubBufferPresenter::Glx {};

std::unique_ptr<SubBufferPresenter> SubBufferPresenter::Find(SDL_Window*) { return nullptr; }

bool SubBufferPresenter::Show(std::span<const PixelRect>, int) const { return false; }

#endif

SubBufferPresenter::SubBufferPresenter(std::unique_ptr<Glx> glx) : m_Glx(std::move(glx)) {}
SubBufferPresenter::~SubBufferPresenter() = default;

} // namespace pb
