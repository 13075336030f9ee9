#pragma once
#include "platform/core/Ref.h"
#include "platform/math/Bounds.h"
#include "platform/math/Vec.h"

#include <memory>

namespace pb {

class Material;
class Renderer;
class Transform;

// One piece of a puzzle: its object's transform and renderer, its home (the
// local position it had in the assembled picture) and its smoothed movement.
class PuzzlePiece {
public:
    // Takes startPosition from the transform's local position now.
    PuzzlePiece(Transform* _transform, std::shared_ptr<Material> _materialAssembled);

    // velocity carries over from the previous movement.
    void StartMovement(Vec3 _targetPosition, bool _inLocalSpace, float _movementTime);
    // One frame of the movement (Time::DeltaTime()); true while still
    // travelling. A piece that arrives at its home sinks 0.1 behind the loose
    // pieces, takes materialAssembled and gives up its place above them.
    bool Move();

    // The renderer's world box (the sprite's whole rectangle, knobs included);
    // an empty box at the piece's position when it has no renderer.
    Bounds bounds() const;
    // Whether the piece as drawn covers the point of the plane: its outline's
    // triangles, or its whole rectangle when its sprite has no outline.
    bool Covers(Vec2 _world) const;

    Ref<Transform> transform;
    Vec3 startPosition;
    Vec3 targetPosition;
    Ref<Renderer> renderer;
    float movementTime = 0.0f;
    Vec3 velocity;
    bool useLocalSpace = false;
    std::shared_ptr<Material> materialAssembled;
    int m_iPosInArray = -1;
};

} // namespace pb
