/*
 * Drives the jigsaw camera in one of two modes, chosen by m_bUnderUserControl. ZoomTo works out a
 * goal position and size and leaves user control; LateUpdate then closes in on that goal frame by
 * frame and refits it when the screen changes. SetInitialZoom hands control back, after which
 * LateUpdate only limits the size.
 */
#include "jigsaw/CameraController.h"

#include "platform/app/Application.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"

#include <algorithm>

namespace pb {

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
    t.Describe("The jigsaw camera: pan and pinch zoom within limits")
        .Field("zoomLimits", &CameraController::zoomLimits,
               "How far the zoom goes: x above the reference size, y below it (negative)")
        .Method("SetInitialZoom", &CameraController::SetInitialZoom, "Zooms to show the whole puzzle");
}
PB_REGISTER_TYPE(CameraController)

namespace {
// Positions this close (squared) count as equal, as the engine's vector equality does.
constexpr float SAME_POSITION_SQR = 9.9999994e-11f;
} // namespace

void CameraController::Awake() {
    m_TheCamera = GetComponent<Camera>();
    const Camera* cam = m_TheCamera.Get();
    initialZoom = cam ? cam->OrthographicSize() : 0.0f;
    m_bUnderUserControl = true;
    m_DesiredCamPos = GetTransform().Position();
    m_fDesiredCamOrthoSize = initialZoom;
}

void CameraController::SetInitialZoom() {
    if (const Camera* cam = m_TheCamera.Get()) initialZoom = cam->OrthographicSize();
    m_bUnderUserControl = true;
}

void CameraController::ZoomTo(const Bounds& xBounds) {
    m_bUnderUserControl = false;
    const Camera* cam = m_TheCamera.Get();
    // The camera keeps its own depth, so the glide moves it only in x and y.
    const float depth = cam ? cam->GetTransform().Position().z : m_DesiredCamPos.z;
    m_DesiredCamPos = {xBounds.center.x, xBounds.center.y, depth};
    m_ZoomBounds = xBounds;
    m_uZoomGeneration = Screen::Generation();
    m_fDesiredCamOrthoSize = OrthographicSizeToShow(xBounds);
}

// An orthographic size is half the visible height. For extents of 8 by 3 on a 16:9 screen, a size
// of 3 shows only 5.33 to each side, so the width decides: 8 / (16 / 9) = 4.5.
float CameraController::OrthographicSizeToShow(const Bounds& xBounds) {
    const float aspect = static_cast<float>(Screen::Width()) / static_cast<float>(std::max(1, Screen::Height()));
    float size = xBounds.extents.y;
    if (xBounds.extents.x > size * aspect) size = xBounds.extents.x / aspect;
    return size;
}

void CameraController::LateUpdate() {
    Camera* cam = m_TheCamera.Get();
    if (!cam) return;
    float size = cam->OrthographicSize();
    if (m_bUnderUserControl) {
        // With a reference of 8 and the default limits, the size stays between 2 and 9.
        if (size > initialZoom + zoomLimits.x) cam->SetOrthographicSize(initialZoom + zoomLimits.x);
        else if (size < initialZoom + zoomLimits.y) cam->SetOrthographicSize(initialZoom + zoomLimits.y);
        return;
    }
    if (Screen::Generation() != m_uZoomGeneration) {
        // The glide keeps its progress, and a finished one stays finished:
        // the size moves at once by the ratio between the old and new fits.
        m_uZoomGeneration = Screen::Generation();
        const float fit = OrthographicSizeToShow(m_ZoomBounds);
        // With an old fit of 4, a size of 5 and a new fit of 6, the size becomes 7.5, still 1.25
        // times the fit. The test avoids dividing by zero.
        if (m_fDesiredCamOrthoSize > 0) cam->SetOrthographicSize(size * fit / m_fDesiredCamOrthoSize);
        m_fDesiredCamOrthoSize = fit;
        size = cam->OrthographicSize();
    }
    // About 0.067 of the remaining way at 30 frames a second. The clamp makes a frame of half a
    // second or more land on the goal instead of overshooting it.
    const float t = Mathf::Clamp01(2.0f * Time::DeltaTime());
    Transform& ct = cam->GetTransform();
    const Vec3 pos = ct.Position();
    if ((m_DesiredCamPos - pos).SqrLength() >= SAME_POSITION_SQR) ct.SetPosition(pos + (m_DesiredCamPos - pos) * t);
    if (size != m_fDesiredCamOrthoSize) cam->SetOrthographicSize(size + (m_fDesiredCamOrthoSize - size) * t);
}

} // namespace pb
