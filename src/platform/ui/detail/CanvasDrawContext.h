#pragma once
// Internal implementation header: book code includes the public headers of
// platform/ui/ instead (see src/platform/README.md).
// What a graphic needs to draw itself on one canvas: the device and how a
// world point lands on the target (through the canvas's camera, or straight
// from screen pixels for an overlay).
#include "platform/math/Vec.h"

#include <array>

namespace pb {

class RenderDevice;
struct RenderContext;

struct CanvasDrawContext {
    RenderDevice& device;
    RenderContext* camera = nullptr;  // null: world units are screen pixels
    float targetHeight = 0;

    // Target pixels, x right and y down; false behind the camera.
    bool Project(Vec3 world, Vec2& target) const;
    // World corners bottom-left, top-left, top-right, bottom-right (a
    // rectangle's order) to the device's quad order: top-left, top-right,
    // bottom-right, bottom-left.
    bool ProjectQuad(const Vec3 world[4], std::array<Vec2, 4>& quad) const;
};

} // namespace pb
