#pragma once
// Internal implementation header: book code includes the public headers of
// platform/ui/ instead (see src/platform/README.md).
// Draws the canvases through the render system's hooks: those drawn by a
// camera after that camera's renderers (into its target texture when it has
// one), screen overlays after every camera. Canvases by sorting order, then in
// the order they came; inside a canvas, objects in hierarchy order, parents
// before children. A renderer inside a camera's canvas is drawn there too, in
// that order; keep it on a layer its camera's culling mask leaves out, or the
// camera draws it a second time. Nothing is allocated in a steady frame.
#include "platform/app/EngineConfig.h"

#include <vector>

namespace pb {

class Camera;
class Canvas;
class RenderDevice;
struct RenderContext;

class CanvasRenderSystem final : public EngineSystem {
public:
    void Init(const EngineConfig& cfg) override;
    void Shutdown() override;

    // Draws the canvases of a camera (or the overlays for none) now.
    static void DrawCanvases(RenderDevice& device, const Camera* camera, RenderContext* ctx);
};

} // namespace pb
