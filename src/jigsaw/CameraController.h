#pragma once
#include "platform/core/Behaviour.h"
#include "platform/math/Bounds.h"
#include "platform/math/Vec.h"
#include <cstdint>

namespace pb {

class Camera;

// The jigsaw camera's after-frame work. Under user control it keeps the
// orthographic size within zoomLimits of the reference size; after ZoomTo it
// glides to frame a box, covering 2 * dt of the remaining way each frame.
// Disabled (by the jigsaw screen) while a piece is held.
class CameraController : public Behaviour {
public:
    static void Reflect(TypeBuilder<CameraController>& t);
    void Awake() override;
    void LateUpdate() override;

    // The camera's current size becomes the reference; back under user control.
    void SetInitialZoom();
    // Glides to show the whole box on a screen of any shape, and keeps it
    // shown when the screen changes shape on the way or after.
    void ZoomTo(const Bounds& xBounds);
    // The orthographic size at which the box just fits the screen.
    static float OrthographicSizeToShow(const Bounds& xBounds);

    // Authored.
    Vec2 zoomLimits{1.0f, -6.0f};  // x: above the reference, y: below it (negative)

    // Runtime state.
    float initialZoom = 0.0f;
    Ref<Camera> m_TheCamera;
    bool m_bUnderUserControl = true;
    Vec3 m_DesiredCamPos;
    float m_fDesiredCamOrthoSize = 0.0f;

private:
    // Runtime state.
    Bounds m_ZoomBounds;
    uint32_t m_uZoomGeneration = 0;
};

} // namespace pb
