#include "platform/render/detail/SubBufferPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

#include <cstring>
#include <string_view>

namespace pb {

#if defined(SDL_VIDEO_DRIVER_X11)

// GLX is taken from the GL library SDL has already loaded, by its own
// symbols: SDL_GL_GetProcAddress answers for any name, and where SDL draws
// through EGL its answers for GLX names are not GLX's. A real
// glXGetCurrentDrawable safely says 0 when no GLX context is current.
struct SubBufferPresenter::Glx {
    using CopySubBuffer = void (*)(Display*, unsigned long, int, int, int, int);
    using CurrentDrawable = unsigned long (*)();
    struct Close {
        void operator()(void* library) const { dlclose(library); }
    };
    std::unique_ptr<void, Close> library;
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

template <class F> F Symbol(void* library, const char* name) { return reinterpret_cast<F>(dlsym(library, name)); }

} // namespace

std::unique_ptr<SubBufferPresenter> SubBufferPresenter::Find(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return nullptr;
    auto glx = std::make_unique<Glx>();
    // Only a library that is loaded already: SDL's, as SDL names it.
    const char* name = SDL_getenv("SDL_OPENGL_LIBRARY");
    glx->library.reset(dlopen(name && *name ? name : "libGL.so.1", RTLD_LAZY | RTLD_NOLOAD));
    if (!glx->library) return nullptr;
    glx->display = wm.info.x11.display;
    glx->drawable = wm.info.x11.window;
    glx->currentDrawable = Symbol<Glx::CurrentDrawable>(glx->library.get(), "glXGetCurrentDrawable");
    // The renderer's context must be GLX's on this very window.
    if (!glx->currentDrawable || glx->currentDrawable() != glx->drawable) return nullptr;
    using QueryExtensions = const char* (*)(Display*, int);
    using ProcAddress = void (*(*)(const unsigned char*))();
    const auto query = Symbol<QueryExtensions>(glx->library.get(), "glXQueryExtensionsString");
    const auto proc = Symbol<ProcAddress>(glx->library.get(), "glXGetProcAddressARB");
    if (!query || !proc) return nullptr;
    // glXGetProcAddress answers for any name too, so the extension string decides.
    if (!HasWord(query(glx->display, DefaultScreen(glx->display)), "GLX_MESA_copy_sub_buffer")) return nullptr;
    glx->copySubBuffer =
        reinterpret_cast<Glx::CopySubBuffer>(proc(reinterpret_cast<const unsigned char*>("glXCopySubBufferMESA")));
    if (!glx->copySubBuffer) return nullptr;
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
