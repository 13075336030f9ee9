#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// Shows parts of an OpenGL window's back buffer without swapping it, where
// the window's GL driver can copy a rectangle of the back buffer to the
// window (GLX_MESA_copy_sub_buffer). A swap shows the whole window and
// leaves the back buffer undefined, so a frame that changed a button's worth
// of pixels costs a whole screen's copy and swap; on a software rasteriser
// that is most of a core at 30 frames a second.
//
//   auto present = SubBufferPresenter::Find(window);   // after the GL renderer exists
//   if (present) {
//       ...draw the changed rectangles into the back buffer...
//       present->Show(rects, backBufferWidth, backBufferHeight);
//   }
#include "platform/render/detail/DamageTracker.h"

#include <memory>
#include <span>

struct SDL_Window;

namespace pb {

class SubBufferPresenter {
public:
    // Null where the window is not drawn through GLX with the extension
    // (another display system, EGL, another driver): then a frame is shown by
    // a swap as before. Call with the window's GL context current.
    static std::unique_ptr<SubBufferPresenter> Find(SDL_Window* window);
    ~SubBufferPresenter();
    SubBufferPresenter(const SubBufferPresenter&) = delete;
    SubBufferPresenter& operator=(const SubBufferPresenter&) = delete;

    // Copies the rectangles (pixels, origin top-left) of the back buffer to
    // the window; the GL commands drawn so far are flushed first. False when
    // the window's context is no longer current, when the window is no longer
    // the size the frame was drawn at, or when the server refused a copy
    // (after which every call answers false): the caller swaps instead.
    bool Show(std::span<const PixelRect> rects, int backBufferWidth, int backBufferHeight) const;

private:
    struct Glx;
    explicit SubBufferPresenter(std::unique_ptr<Glx> glx);
    std::unique_ptr<Glx> m_Glx;
};

} // namespace pb
