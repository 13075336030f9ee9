/*
 * Keeps layer cameras drawing into the same texture as the page camera they belong to. LateUpdate
 * follows the page camera's target frame by frame, while RenderOver draws the layers at once for a
 * single picture of the page.
 */
#include "activities/PageLayerCamera.h"
#include "platform/data/Reflect.h"
#include "platform/render/Camera.h"
#include <utility>
#include <vector>

namespace pb {

void PageLayerCamera::Reflect(TypeBuilder<PageLayerCamera>& t) {
    t.Describe("A camera that draws a layer over the page into the page textures (the stamping heroes)")
        .Field("m_PageCamera", &PageLayerCamera::m_PageCamera, "The book's page camera, whose target it draws into");
}
PB_REGISTER_TYPE(PageLayerCamera)

void PageLayerCamera::Awake() { m_Camera = GetComponent<Camera>(); }

void PageLayerCamera::LateUpdate() {
    Camera* cam = m_Camera.Get();
    const Camera* page = m_PageCamera.Get();
    if (cam && page && cam->TargetTexture() != page->TargetTexture()) cam->SetTargetTexture(page->TargetTexture());
}

void PageLayerCamera::RenderOver(const Camera& pageCamera) {
    static std::vector<Camera*> layers; // reused: a page is drawn once per turn
    layers.clear();
    for (Camera* c : Camera::Enabled()) {
        // Both the camera and its layer component must be active, and the layer must name this
        // very page camera.
        const PageLayerCamera* l = c->IsActiveAndEnabled() ? c->GetComponent<PageLayerCamera>() : nullptr;
        if (l && l->IsActiveAndEnabled() && l->m_PageCamera.Get() == &pageCamera) layers.push_back(c);
    }
    // By depth, keeping the order they came in otherwise, as the frame's drawing does.
    for (size_t i = 1; i < layers.size(); ++i)
        for (size_t j = i; j > 0 && layers[j]->Depth() < layers[j - 1]->Depth(); --j) std::swap(layers[j], layers[j - 1]);
    for (Camera* c : layers) {
        // Set here as well because the page camera's target may have changed since the last
        // LateUpdate.
        c->SetTargetTexture(pageCamera.TargetTexture());
        c->Render();
    }
}

} // namespace pb
