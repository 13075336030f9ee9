#pragma once
// Screen points and layout rectangles. A screen point (pixels, origin at the
// bottom-left) becomes a ray: through the camera given, after mapping the
// point onto that camera's picture when the camera draws into a texture
// (CameraDisplay), or straight into the screen when there is no camera (a
// screen overlay, whose world units are screen pixels).
#include "platform/math/Vec.h"

namespace pb {

class Camera;
class RectTransform;

class RectTransformUtility {
public:
    static void ScreenPointToRay(const Camera* camera, Vec2 screen, Vec3& origin, Vec3& direction);
    // Where the ray meets the rectangle's plane, in the rectangle's local
    // coordinates (those of GetRect()); false when it misses the plane.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera,
                                                   Vec2& local);
    // A world point to screen pixels as the reader sees it.
    static Vec2 WorldToScreenPoint(const Camera* camera, Vec3 world);
    // The ray against the plane of `rect`: false when parallel or behind.
    static bool RayToLocalPoint(const RectTransform& rect, Vec3 origin, Vec3 direction, Vec2& local);
};

} // namespace pb
