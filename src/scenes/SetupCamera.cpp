#include "scenes/SetupCamera.h"
#include "platform/app/Application.h"
#include "platform/data/Reflect.h"
#include "platform/render/Camera.h"
#include <algorithm>
#include <cmath>

namespace pb {

void SetupCamera::Reflect(TypeBuilder<SetupCamera>& t) {
    t.Describe("On the main camera: sets its height and field of view so the book fills the screen");
}
PB_REGISTER_TYPE(SetupCamera)

float SetupCamera::FieldOfViewFor(int iWidth, int iHeight) {
    const float aspect = static_cast<float>(iWidth) / static_cast<float>(iHeight > 0 ? iHeight : 1);
    const float d = CAMERA_HEIGHT - 0.0f;
    // The width's angle is divided by the aspect directly, not through the
    // tangent: the fit this book was laid out with.
    const float byWidth = 2.0f * std::atan2(HALF_BOOK_WIDTH, d) * RAD_TO_DEG / aspect;
    const float byHeight = 2.0f * std::atan2(HALF_BOOK_HEIGHT, d) * RAD_TO_DEG;
    return std::max(byWidth, byHeight);
}

void SetupCamera::Start() {
    m_TheMainCamera = GetComponent<Camera>();
    Fit();
}

// Before anything draws in the frame of a resize (the screen takes its new
// size at the frame's start), also in the middle of a turn.
void SetupCamera::Update() {
    if (Screen::Generation() != m_uFittedGeneration) Fit();
}

void SetupCamera::Fit() {
    m_uFittedGeneration = Screen::Generation();
    Camera* cam = m_TheMainCamera.Get();
    if (!cam) return;
    Vec3 p = cam->GetTransform().Position();
    cam->GetTransform().SetPosition({p.x, CAMERA_HEIGHT, p.z});
    cam->SetFieldOfView(FieldOfViewFor(Screen::Width(), Screen::Height()));
}

} // namespace pb
