#pragma once
// A camera that draws over the page camera's picture, into whichever texture
// the page camera draws into: the stamping pages' heroes live in a world of
// their own whose up is world z, seen by such cameras. Each frame it takes
// the page camera's target before drawing (it must not clear, and should have
// a higher depth than the page camera); and when the book draws a page once
// into a texture, RenderOver draws every layer after it, so the heroes are in
// every picture of their page, the ones turned in a page turn included.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class Camera;

class PageLayerCamera : public Behaviour {
public:
    static void Reflect(TypeBuilder<PageLayerCamera>& t);
    void Awake() override;
    void LateUpdate() override;

    // Draws, now, every active layer of that page camera into its target, by depth.
    static void RenderOver(const Camera& pageCamera);

    // Authored.
    Ref<Camera> m_PageCamera;

private:
    // Runtime state.
    Ref<Camera> m_Camera;
};

} // namespace pb
