#pragma once
// Where a camera's picture appears on the screen, so that a point the reader
// touches reaches the canvases that camera draws. A camera that draws onto the
// screen covers all of it. A camera that draws into a texture is shown by
// someone else (the book's page leaf); unless told otherwise its texture is
// taken to fill as much of the screen as its aspect ratio allows, centred,
// which is how the book shows a page at rest.
#include "platform/math/Rect.h"
#include "platform/math/Vec.h"

namespace pb {

class Camera;

class CameraDisplay {
public:
    // Screen pixels, origin bottom-left.
    static Rect ScreenRect(const Camera& camera);
    static void SetScreenRect(const Camera& camera, Rect screen);
    static void ClearAll();

    // A screen point to the camera's own pixels (of its target texture, origin
    // bottom-left); false when the point falls outside the picture (it is
    // still converted).
    static bool ScreenToCameraPixel(const Camera& camera, Vec2 screen, Vec2& pixel);
    static Vec2 CameraPixelToScreen(const Camera& camera, Vec2 pixel);
};

} // namespace pb
