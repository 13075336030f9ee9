#include "jigsaw/PuzzlePiece.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/render/Renderer.h"

#include <algorithm>

namespace pb {

namespace {
// Closer than this (squared) counts as arrived, as the engine's vector equality does.
constexpr float ARRIVED_SQR_DISTANCE = 9.9999994e-11f;
// A piece that stops this close to its home is home.
constexpr float HOME_DISTANCE = 0.1f;
// Home pieces lie this far behind the loose ones (depth 0).
constexpr float HOME_DEPTH = 0.1f;
} // namespace

PuzzlePiece::PuzzlePiece(Transform* _transform, std::shared_ptr<Material> _materialAssembled)
    : transform(_transform), materialAssembled(std::move(_materialAssembled)) {
    if (_transform) {
        startPosition = _transform->LocalPosition();
        renderer = _transform->GetGameObject()->GetComponent<Renderer>();
    }
}

void PuzzlePiece::StartMovement(Vec3 _targetPosition, bool _inLocalSpace, float _movementTime) {
    targetPosition = _targetPosition;
    useLocalSpace = _inLocalSpace;
    movementTime = _movementTime;
}

bool PuzzlePiece::Move() {
    Transform* t = transform.Get();
    if (!t) return false;
    const Vec3 current = useLocalSpace ? t->LocalPosition() : t->Position();
    const Vec3 next =
        Mathf::SmoothDamp(current, targetPosition, velocity, std::max(movementTime, 0.0001f), Time::DeltaTime());
    if (useLocalSpace) t->SetLocalPosition(next);
    else t->SetPosition(next);
    if ((next - targetPosition).SqrLength() >= ARRIVED_SQR_DISTANCE) return true;

    if ((t->LocalPosition().XY() - startPosition.XY()).Length() < HOME_DISTANCE) {
        Vec3 p = t->Position();
        p.z += HOME_DEPTH;
        t->SetPosition(p);
        if (Renderer* r = renderer.Get()) r->SetSharedMaterial(materialAssembled);
    }
    return false;
}

Bounds PuzzlePiece::bounds() const {
    if (const Renderer* r = renderer.Get()) return r->GetBounds();
    const Transform* t = transform.Get();
    return Bounds(t ? t->Position() : Vec3{}, {});
}

} // namespace pb
