#include "platform/render/detail/RenderSystem.h"

#include "platform/app/Application.h"
#include "platform/app/FrameLog.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/core/Debug.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace pb {

namespace {
RenderDevice* g_Device = nullptr;
RenderSystem::CameraHook& CameraHookSlot() {
    static RenderSystem::CameraHook hook;
    return hook;
}
RenderSystem::OverlayHook& OverlayHookSlot() {
    static RenderSystem::OverlayHook hook;
    return hook;
}

} // namespace

// Every texel translucent, so that the blitter's short cuts for clear and
// solid texels never apply.
double RenderSystem::BlendedScreenCopyMs(RenderDevice& d) {
    const int w = d.Width(), h = d.Height();
    Image picture = Image::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.SetPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(128 + (x + y) % 100)});
    picture.RecomputeOpaque();
    std::string error;
    Texture source = d.Upload(picture, error);
    Texture target = d.CreateTexture(w, h, Texture::Kind::Target);
    if (source.Empty() || target.Empty()) return 0;
    constexpr int RUNS = 15;
    double ms[RUNS];
    for (double& m : ms) {
        const auto a = std::chrono::steady_clock::now();
        {
            RenderDevice::TargetScope into(d, target);
            d.DrawTexture(source, Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
            d.Flush();
        }
        m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
    }
    std::sort(ms, ms + RUNS);
    return ms[RUNS / 2];
}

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
        if (!m_Device) Debug::LogWarning("no window (" + error + "); the book is read headless");
    }
    if (!m_Device) {
        m_Device = RenderDevice::CreateHeadless(std::max(1, Screen::Width()), std::max(1, Screen::Height()), error);
        if (!m_Device) {
            Debug::LogError("cannot draw: " + error);
            return;
        }
    }
    g_Device = m_Device.get();
    m_Device->SetDrawOnlyWhatChanged(!cfg.drawEveryFrame);
    m_Device->SetFullScreen(!cfg.headless && cfg.fullscreen);
    Application::SetFullScreenState(m_Device->IsFullScreen());
    Screen::SetSize(m_Device->Width(), m_Device->Height());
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
    if (m_Device && FrameLog::IsOpen()) {
        char line[128];
        std::snprintf(line, sizeof line, "reference blended_copy_ms %.3f size %dx%d", BlendedScreenCopyMs(*m_Device),
                      m_Device->Width(), m_Device->Height());
        FrameLog::Comment(line);
    }
    ScriptHooks::screenshot = nullptr;
    g_Device = nullptr;
    m_Device.reset();
}

void RenderSystem::BeforeUpdate() { SyncScreen(); }

// Every resize reaches the book through here, at the start of a frame, so
// that the whole frame (fitting, layout, hit tests, drawing) sees one size: a
// window's size is what SDL says it is now (after a resize, a change of full
// screen, or a move to a display of another shape); a headless screen takes
// the size the player asked for.
void RenderSystem::SyncScreen() {
    if (!m_Device) return;
    RenderDevice& d = *m_Device;
    if (const int request = Application::TakeFullScreenRequest(); request >= 0) d.SetFullScreen(request == 1);
    Application::SetFullScreenState(d.IsFullScreen());
    if (!d.IsHeadless()) {
        if (Screen::Width() != d.Width() || Screen::Height() != d.Height()) d.DamageAll();
        Screen::SetSize(d.Width(), d.Height());
        return;
    }
    if (Screen::Width() == d.Width() && Screen::Height() == d.Height()) return;
    d.DamageAll();
    std::string error;
    if (!d.ResizeHeadless(Screen::Width(), Screen::Height(), error)) {
        Debug::LogWarning("cannot resize the screen: " + error);
        Screen::SetSize(d.Width(), d.Height());
    }
}

void RenderSystem::Render() {
    if (!m_Device) return;
    RenderDevice& d = *m_Device;
    // Cameras drawing into textures first, so that the screen's cameras show
    // this frame's pictures; then by depth, then in the order they came.
    m_Cameras.assign(Camera::Enabled().begin(), Camera::Enabled().end());
    // An insertion sort: stable like std::stable_sort, without its buffer.
    auto before = [](const Camera* a, const Camera* b) {
        const bool ta = a->TargetTexture() != nullptr, tb = b->TargetTexture() != nullptr;
        if (ta != tb) return ta;
        return a->Depth() < b->Depth();
    };
    for (size_t i = 1; i < m_Cameras.size(); ++i)
        for (size_t j = i; j > 0 && before(m_Cameras[j], m_Cameras[j - 1]); --j) std::swap(m_Cameras[j], m_Cameras[j - 1]);
    // Drawn once to find what changed, then again where it did (RenderDevice.h).
    d.StartFrame();
    do {
        d.SetTarget(nullptr);
        d.Clear(Color::Black());
        for (Camera* c : m_Cameras)
            if (c->IsActiveAndEnabled()) c->RenderWith(d);
        d.SetTarget(nullptr);
        if (OverlayHookSlot()) OverlayHookSlot()(d);
    } while (d.NextPass());
    d.FinishFrame();
    FrameLog::NoteDrawn(static_cast<uint64_t>(d.LastFramePixels()), d.LastFramePresented());
}

PB_REGISTER_SYSTEM(RenderSystem, 50)

} // namespace pb
