#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// Drawing in the frame loop: owns the render device (a window, or headless
// memory), and each frame draws every enabled camera's view, cameras with a
// target texture first, then the screen's cameras by depth, then the hooks
// that draw over everything (screen-space user interface).
#include "platform/app/EngineConfig.h"
#include "platform/render/detail/RenderDevice.h"

#include <functional>
#include <memory>
#include <vector>

namespace pb {

class Camera;
struct RenderContext;

class RenderSystem final : public EngineSystem {
public:
    // The running device, or null (no engine, or the engine has shut down).
    static RenderDevice* Device();

    // Called for each camera after it has drawn its renderers (camera-space
    // canvases), and once a frame after all cameras (overlay canvases).
    using CameraHook = std::function<void(Camera&, RenderContext&)>;
    using OverlayHook = std::function<void(RenderDevice&)>;
    static void SetCameraHook(CameraHook hook);
    static void SetOverlayHook(OverlayHook hook);
    static void RunCameraHook(Camera& camera, RenderContext& ctx);
    // What frame times are measured against: one alpha-blended copy of a
    // screen-sized picture whose every texel is translucent, the median of
    // several, on this device (the frame log's reference, and the benchmarks').
    static double BlendedScreenCopyMs(RenderDevice& device);

    void Init(const EngineConfig& cfg) override;
    void Shutdown() override;
    // The screen's size and full-screen state for this frame (see SyncScreen).
    void BeforeUpdate() override;
    void Render() override;

private:
    void SyncScreen();
    std::unique_ptr<RenderDevice> m_Device;
    std::vector<Camera*> m_Cameras;
};

} // namespace pb
