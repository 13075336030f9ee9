/*
 * Paints the canvases that belong to one camera, or to none in the case of overlays. Init installs
 * two render hooks that both end in DrawCanvases, which picks, sorts and lays out the canvases,
 * then lets DrawTree walk their objects. One CanvasDrawContext carries the device and camera
 * through the whole walk.
 */
#include "platform/ui/detail/CanvasRenderSystem.h"

#include "platform/render/Camera.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/detail/CanvasDrawContext.h"
#include "platform/ui/Graphic.h"

#include <algorithm>

namespace pb {

namespace {
// The one list is reused by each call, so DrawCanvases must not be entered again while it is still
// iterating.
std::vector<Canvas*>& Scratch() {
    static std::vector<Canvas*> v;
    return v;
}

// An inactive object ends the walk for its whole subtree.
void DrawTree(GameObject* go, CanvasDrawContext& ctx) {
    if (!go->IsActiveInHierarchy()) return;
    const auto& cs = go->Components();
    for (size_t i = 0; i < cs.size(); ++i) {
        Behaviour* b = cs[i].get();
        if (auto* g = dynamic_cast<Graphic*>(b); g && g->IsEnabled()) g->Draw(ctx);
        // A renderer among the graphics (sparkles over a picture) takes its
        // place in the hierarchy order, through the canvas's camera; an
        // overlay has no camera to draw it with.
        else if (auto* r = dynamic_cast<Renderer*>(b); r && r->IsEnabled() && ctx.camera) r->Draw(*ctx.camera);
    }
    const Transform& t = go->GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i) DrawTree(t.GetChild(i)->GetGameObject(), ctx);
}
} // namespace

void CanvasRenderSystem::DrawCanvases(RenderDevice& device, const Camera* camera, RenderContext* rc) {
    std::vector<Canvas*>& list = Scratch();
    list.clear();
    // Only root canvases are listed; one nested below a root is reached by DrawTree's walk and
    // would otherwise be drawn twice. For overlays both sides of the camera comparison are null.
    for (Canvas* c : Canvas::Enabled())
        if (c->IsActiveAndEnabled() && c->IsRootCanvas() && c->EventCamera() == camera) list.push_back(c);
    if (list.empty()) return;
    // An insertion sort: stable, and without std::stable_sort's buffer.
    for (size_t i = 1; i < list.size(); ++i)
        for (size_t j = i; j > 0 && list[j]->SortingOrder() < list[j - 1]->SortingOrder(); --j)
            std::swap(list[j], list[j - 1]);
    CanvasDrawContext ctx{device, rc, static_cast<float>(device.TargetHeight())};
    for (Canvas* c : list) {
        // Layout must precede the walk, so that graphics draw with this frame's placement.
        c->UpdateLayout();
        DrawTree(c->GetGameObject(), ctx);
    }
}

void CanvasRenderSystem::Init(const EngineConfig&) {
    RenderSystem::SetCameraHook([](Camera& cam, RenderContext& ctx) { DrawCanvases(ctx.device, &cam, &ctx); });
    RenderSystem::SetOverlayHook([](RenderDevice& d) { DrawCanvases(d, nullptr, nullptr); });
}

void CanvasRenderSystem::Shutdown() {
    RenderSystem::SetCameraHook(nullptr);
    RenderSystem::SetOverlayHook(nullptr);
}

PB_REGISTER_SYSTEM(CanvasRenderSystem, 55)

} // namespace pb
