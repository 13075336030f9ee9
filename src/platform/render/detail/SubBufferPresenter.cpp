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
    // From the X library SDL has loaded: the window's size as the server
    // has it now, and a trap for the errors of one copy.
    using Handler = int (*)(Display*, XErrorEvent*);
    using Geometry = int (*)(Display*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                             unsigned*);
    std::unique_ptr<void, Close> x11;
    Geometry geometry = nullptr;
    int (*sync)(Display*, int) = nullptr;
    Handler (*setErrorHandler)(Handler) = nullptr;
    // Once a copy has failed the window is shown by swaps for good.
    mutable bool failed = false;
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

// Xlib's default answer to an error is to end the process; a copy the
// server refuses (a window resized under it) must cost a swap, not the book.
bool g_bXError = false;
int TrapXError(Display*, XErrorEvent*) {
    g_bXError = true;
    return 0;
}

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
    glx->x11.reset(dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD));
    if (!glx->x11) return nullptr;
    glx->geometry = Symbol<Glx::Geometry>(glx->x11.get(), "XGetGeometry");
    glx->sync = Symbol<int (*)(Display*, int)>(glx->x11.get(), "XSync");
    glx->setErrorHandler = Symbol<Glx::Handler (*)(Glx::Handler)>(glx->x11.get(), "XSetErrorHandler");
    if (!glx->geometry || !glx->sync || !glx->setErrorHandler) return nullptr;
    return std::unique_ptr<SubBufferPresenter>(new SubBufferPresenter(std::move(glx)));
}

bool SubBufferPresenter::Show(std::span<const PixelRect> rects, int backBufferWidth, int backBufferHeight) const {
    Glx& g = *m_Glx;
    if (g.failed || g.currentDrawable() != g.drawable) return false;
    // The window may have been resized since the frame began (the server's
    // size is news to SDL until its next event): the back buffer then no
    // longer matches the window, and only a swap shows the frame right.
    unsigned long root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!g.geometry(g.display, g.drawable, &root, &x, &y, &w, &h, &border, &depth) ||
        int(w) != backBufferWidth || int(h) != backBufferHeight)
        return false;
    g.sync(g.display, 0);
    g_bXError = false;
    const Glx::Handler before = g.setErrorHandler(TrapXError);
    // GL counts rows from the bottom.
    for (const PixelRect& r : rects)
        if (!r.Empty())
            g.copySubBuffer(g.display, g.drawable, r.x0, backBufferHeight - r.y1, r.x1 - r.x0, r.y1 - r.y0);
    g.sync(g.display, 0);
    g.setErrorHandler(before);
    if (g_bXError) g.failed = true;
    return !g.failed;
}

#else

struct SubBufferPresenter::Glx {};

std::unique_ptr<SubBufferPresenter> SubBufferPresenter::Find(SDL_Window*) { return nullptr; }

bool SubBufferPresenter::Show(std::span<const PixelRect>, int, int) const { return false; }

#endif

SubBufferPresenter::SubBufferPresenter(std::unique_ptr<Glx> glx) : m_Glx(std::move(glx)) {}
SubBufferPresenter::~SubBufferPresenter() = default;

} // namespace pb
