/*
 * Places an object at a set distance from a reference point each frame, in a direction taken from
 * the pointer. Update converts the pointer's screen position through the camera that ViewCamera
 * finds, and moves nothing while the reference is unset.
 */
#include "activities/FollowMouse.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace pb {

void FollowMouse::Reflect(TypeBuilder<FollowMouse>& t) {
    t.Describe("Eyes that follow the pointer")
        .Field("m_EyeRefPoint", &FollowMouse::m_EyeRefPoint, "The point the eyes move around")
        .Field("m_MaxMovement", &FollowMouse::m_MaxMovement, "How far the eyes may move from it");
}
PB_REGISTER_TYPE(FollowMouse)

const Camera* FollowMouse::ViewCamera(const RectTransform& ref) const {
    // The walk goes on to the top of the hierarchy and overwrites root at each enabled canvas, so
    // the outermost one wins.
    const Canvas* root = nullptr;
    for (const Transform* t = &ref.GetTransform(); t; t = t->Parent())
        if (const Canvas* c = t->GetGameObject()->GetComponent<Canvas>(); c && c->IsEnabled()) root = c;
    return root ? root->EventCamera() : nullptr;
}

void FollowMouse::Update() {
    const RectTransform* ref = m_EyeRefPoint.Get();
    if (!ref) return;
    // A pointer whose ray misses the plane counts as at the rectangle's origin.
    Vec2 local;
    (void)RectTransformUtility::ScreenPointToLocalPointInRectangle(*ref, Input::MousePosition(), ViewCamera(*ref),
                                                                   local);
    const Vec3 r = ref->GetTransform().Position();
    const Vec2 d = Vec2{local.x - r.x, local.y - r.y}.Normalized() * m_MaxMovement;
    // The offset's second component goes to z and y stays at the reference's height: an offset of
    // (0.6, 0.8) adds 0.6 to x and 0.8 to z.
    GetTransform().SetPosition({r.x + d.x, r.y, r.z + d.y});
}

} // namespace pb
