/*
 * Converts between screen pixels, world rays and points in a rectangle's plane. A screen point
 * becomes a ray, which is then cut with the plane through the rectangle's position, square to its
 * rotated z axis. The result is not clipped to the rectangle, so a caller that wants a hit must
 * compare it with GetRect().
 */
#include "platform/ui/RectTransformUtility.h"

#include "platform/render/Camera.h"
#include "platform/ui/CameraDisplay.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace pb {

void RectTransformUtility::ScreenPointToRay(const Camera* camera, Vec2 screen, Vec3& origin, Vec3& direction) {
    if (!camera) {
        origin = {screen.x, screen.y, -1};
        direction = {0, 0, 1};
        return;
    }
    Vec2 px;
    CameraDisplay::ScreenToCameraPixel(*camera, screen, px);
    const float nearZ = camera->NearClipPlane();
    origin = camera->ScreenToWorldPoint({px.x, px.y, nearZ});
    // Two points under the same pixel, one unit of depth apart, give the direction for perspective
    // and orthographic cameras alike.
    direction = (camera->ScreenToWorldPoint({px.x, px.y, nearZ + 1.0f}) - origin).Normalized();
}

bool RectTransformUtility::RayToLocalPoint(const RectTransform& rect, Vec3 origin, Vec3 direction, Vec2& local) {
    rect.Sync();
    const Transform& t = rect.GetTransform();
    const Vec3 n = t.Rotation() * Vec3{0, 0, 1};
    const float denom = Vec3::Dot(direction, n);
    if (std::fabs(denom) < 1e-8f) return false;
    // A ray from z = -1 along +z meets a plane at z = 0 after (0 + 1) / 1 = 1 unit.
    const float dist = Vec3::Dot(t.Position() - origin, n) / denom;
    if (dist < 0) return false;
    local = t.InverseTransformPoint(origin + direction * dist).XY();
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen,
                                                              const Camera* camera, Vec2& local) {
    Vec3 o, d;
    ScreenPointToRay(camera, screen, o, d);
    return RayToLocalPoint(rect, o, d, local);
}

Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vec3 world) {
    if (!camera) return world.XY();
    const Vec3 px = camera->WorldToScreenPoint(world);
    return CameraDisplay::CameraPixelToScreen(*camera, px.XY());
}

} // namespace pb
