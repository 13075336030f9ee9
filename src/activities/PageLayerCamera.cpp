#include "activities/PageLayerCamera.h"
#include "platform/data/Reflect.h"
#include "platform/render/Camera.h"
#include <utility>
#include <vector>

namespace pb {

void PageLayerCamera::Reflect(TypeBuilder<PageLayerCamera>& t) {
    t.Field("m_PageCamera", &PageLayerCamera::m_PageCamera);
}
PB_REGISTER_TYPE(PageLayerCamera)

void PageLayerCamera::Awake() { m_Camera = GetComponent<Camera>(); }

void PageLayerCamera::LateUpdate() {
    Camera* cam = m_Camera.Get();
    const Camera* page = m_PageCamera.Get();
    if (cam && page && cam->targetTexture() != page->targetTexture()) cam->SetTargetTexture(page->targetTexture());
}

void PageLayerCamera::RenderOver(const Camera& pageCamera) {
    static std::vector<Camera*> layers; // reused: a page is drawn once per turn
    layers.clear();
    for (Camera* c : Camera::Enabled()) {
        const PageLayerCamera* l = c->isActiveAndEnabled() ? c->GetComponent<PageLayerCamera>() : nullptr;
        if (l && l->isActiveAndEnabled() && l->m_PageCamera.Get() == &pageCamera) layers.push_back(c);
    }
    // By depth, keeping the order they came in otherwise, as the frame's drawing does.
    for (size_t i = 1; i < layers.size(); ++i)
        for (size_t j = i; j > 0 && layers[j]->depth() < layers[j - 1]->depth(); --j) std::swap(layers[j], layers[j - 1]);
    for (Camera* c : layers) {
        c->SetTargetTexture(pageCamera.targetTexture());
        c->Render();
    }
}

} // namespace pb
