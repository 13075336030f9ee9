#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class Camera;
class RectTransform;

// Eyes that look at the pointer: every frame the object stands a fixed
// distance from its reference point, towards where the pointer is.
class FollowMouse : public Behaviour {
public:
    static void Reflect(TypeBuilder<FollowMouse>& t);
    void Update() override;

    // Authored.
    Ref<RectTransform> m_EyeRefPoint;
    float m_MaxMovement = 1.0f;

private:
    // The camera the reader sees the reference's canvas through (none for an
    // overlay): screen points reach the rectangle through it.
    const Camera* ViewCamera(const RectTransform& ref) const;
};

} // namespace pb
