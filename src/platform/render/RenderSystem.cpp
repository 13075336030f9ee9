/*
 * Owns the render device and draws each frame: the enabled cameras in order, then the overlay hook
 * on top, then the present. Init has to succeed in making a device before Render does anything.
 * The device is also published through a plain pointer for code outside this class, which is valid
 * only between Init and Shutdown. The hooks are kept apart from the device, so they survive a
 * shutdown.
 */
#include "platform/render/RenderSystem.h"

#include "platform/app/Application.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/core/Debug.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

#include <algorithm>

namespace pb {

namespace {
RenderDevice* g_Device = nullptr;
// A static inside a function is built on first use, so a hook can be set even while other globals
// are still being initialised.
RenderSystem::CameraHook& CameraHookSlot() {
    static RenderSystem::CameraHook hook;
    return hook;
}
RenderSystem::OverlayHook& OverlayHookSlot() {
    static RenderSystem::OverlayHook hook;
    return hook;
}
} // namespace

RenderDevice* RenderSystem::Device() { return g_Device; }
void RenderSystem::SetCameraHook(CameraHook hook) { CameraHookSlot() = std::move(hook); }
void RenderSystem::SetOverlayHook(OverlayHook hook) { OverlayHookSlot() = std::move(hook); }
void RenderSystem::RunCameraHook(Camera& camera, RenderContext& ctx) {
    if (CameraHookSlot()) CameraHookSlot()(camera, ctx);
}

void RenderSystem::Init(const EngineConfig& cfg) {
    std::string error;
    if (!cfg.headless) {
        WindowSettings w;
        w.fullscreen = cfg.fullscreen;
        w.width = cfg.width;
        w.height = cfg.height;
        m_Device = RenderDevice::CreateWindowed(w, error);
        if (!m_Device) Debug::LogWarning("no window (" + error + "); drawing headless");
    }
    // Reached both when headless was asked for and when the window could not be made. The sizes
    // are raised to at least 1.
    if (!m_Device) {
        m_Device = RenderDevice::CreateHeadless(std::max(1, Screen::Width()), std::max(1, Screen::Height()), error);
        if (!m_Device) {
            Debug::LogError("cannot draw: " + error);
            return;
        }
    }
    g_Device = m_Device.get();
    Screen::SetSize(m_Device->Width(), m_Device->Height());
    // Reads g_Device at each call instead of capturing it. Resetting the target makes the capture
    // come from the screen and not from a texture a camera last drew into.
    ScriptHooks::screenshot = [](const std::string& file, std::string& err) {
        if (!g_Device) {
            err = "no renderer";
            return false;
        }
        g_Device->SetTarget(nullptr);
        return g_Device->SaveScreenshot(file, err);
    };
}

void RenderSystem::Shutdown() {
    // The hook and the pointer go first, so neither can lead to a device that is being destroyed.
    ScriptHooks::screenshot = nullptr;
    g_Device = nullptr;
    m_Device.reset();
}

void RenderSystem::Render() {
    if (!m_Device) return;
    RenderDevice& d = *m_Device;
    if (!d.IsHeadless()) Screen::SetSize(d.Width(), d.Height());
    d.BeginFrame(Color::Black());
    // Cameras drawing into textures first, so that the screen's cameras show
    // this frame's pictures; then by depth, then in the order they came.
    m_Cameras.assign(Camera::Enabled().begin(), Camera::Enabled().end());
    // An insertion sort: stable like std::stable_sort, without its buffer.
    auto before = [](const Camera* a, const Camera* b) {
        // The target decides before depth: a texture camera at depth 5 still runs before a screen
        // camera at depth 0.
        const bool ta = a->TargetTexture() != nullptr, tb = b->TargetTexture() != nullptr;
        if (ta != tb) return ta;
        return a->Depth() < b->Depth();
    };
    for (size_t i = 1; i < m_Cameras.size(); ++i)
        for (size_t j = i; j > 0 && before(m_Cameras[j], m_Cameras[j - 1]); --j) std::swap(m_Cameras[j], m_Cameras[j - 1]);
    for (Camera* c : m_Cameras)
        if (c->IsActiveAndEnabled()) c->RenderWith(d);
    // A camera may have left its own texture as the target; the overlay belongs on the screen.
    d.SetTarget(nullptr);
    if (OverlayHookSlot()) OverlayHookSlot()(d);
    d.Present();
}

PB_REGISTER_SYSTEM(RenderSystem, 50)

} // namespace pb
