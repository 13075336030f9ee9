/*
 * Moves a puzzle piece smoothly to a target, settles it when it stops at its home, and tells
 * whether a point lies on it. StartMovement sets the target, then Move is called once a frame
 * until it returns false. The home is the local position at construction, so a piece must be built
 * before it is scattered.
 */
#include "jigsaw/PuzzlePiece.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"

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

// A false result means the movement is over, also when the transform is gone. Calling again after
// a settled arrival would pull the piece back towards targetPosition, out of the depth it sank to.
bool PuzzlePiece::Move() {
    Transform* t = transform.Get();
    if (!t) return false;
    const Vec3 current = useLocalSpace ? t->LocalPosition() : t->Position();
    const Vec3 next =
        Mathf::SmoothDamp(current, targetPosition, velocity, std::max(movementTime, 0.0001f), Time::DeltaTime());
    if (useLocalSpace) t->SetLocalPosition(next);
    else t->SetPosition(next);
    if ((next - targetPosition).SqrLength() >= ARRIVED_SQR_DISTANCE) return true;

    // Home is judged in local space and without depth, whichever space the movement used: 0.05
    // away settles, 0.2 away stays loose.
    if ((t->LocalPosition().XY() - startPosition.XY()).Length() < HOME_DISTANCE) {
        Vec3 p = t->Position();
        p.z += HOME_DEPTH;
        t->SetPosition(p);
        if (Renderer* r = renderer.Get()) {
            r->SetSharedMaterial(materialAssembled);
            r->SetSortingOrder(0);
        }
    }
    return false;
}

namespace {
float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    const float d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    // Mixed signs mean outside, so either winding works and a point on an edge counts as inside.
    // For (0,0), (1,0), (0,1) the point (0.2,0.2) gives 0.2, 0.6, 0.2; (1,1) gives 1, -1, 1.
    return !(neg && pos);
}
} // namespace

bool PuzzlePiece::Covers(Vec2 _world) const {
    const Bounds box = bounds();
    // The cheap box test spares most points the walk over the triangles.
    if (_world.x < box.Min().x || _world.x > box.Max().x || _world.y < box.Min().y || _world.y > box.Max().y) return false;
    const auto* sr = dynamic_cast<const SpriteRenderer*>(renderer.Get());
    const Sprite* sprite = sr ? sr->GetSprite().get() : nullptr;
    const Transform* t = transform.Get();
    if (!sprite || !t || !sprite->HasOverriddenGeometry()) return true;
    // Into the sprite's pixel space, where its outline's triangles are.
    const Vec3 local = t->InverseTransformPoint({_world.x, _world.y, t->Position().z});
    // Local units become pixels from the pivot, then from the rectangle's corner: (0.5, -0.5) at
    // 200 pixels per unit with the pivot at (0, 200) gives (100, 100).
    const Vec2 px = local.XY() * sprite->PixelsPerUnit() + sprite->PivotPixels();
    const std::vector<Vec2>& v = sprite->GeometryVertices();
    const std::vector<uint16_t>& tri = sprite->Triangles();
    for (size_t i = 0; i + 2 < tri.size(); i += 3)
        if (InTriangle(px, v[tri[i]], v[tri[i + 1]], v[tri[i + 2]])) return true;
    return false;
}

Bounds PuzzlePiece::bounds() const {
    if (const Renderer* r = renderer.Get()) return r->GetBounds();
    const Transform* t = transform.Get();
    return Bounds(t ? t->Position() : Vec3{}, {});
}

} // namespace pb
