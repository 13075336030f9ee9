#pragma once
// The layout rectangle of a user-interface object, placed inside its parent's
// rectangle: anchors (fractions of the parent, min and max corner), a pivot
// (fraction of this rectangle), the pivot's position relative to the anchors'
// reference point, and the size relative to the anchors. The object's
// transform follows the layout: its local x and y are the pivot's place in the
// parent's local space, while z, rotation and scale stay the transform's own.
// Moving the transform directly is honoured too: the anchored position is
// whatever the transform's position is relative to the anchors.
#include "platform/core/Behaviour.h"
#include "platform/math/Rect.h"
#include "platform/math/Vec.h"

#include <limits>

namespace pb {

class Canvas;

class RectTransform final : public Behaviour {
public:
    Vec2 AnchorMin() const { return m_AnchorMin; }
    Vec2 AnchorMax() const { return m_AnchorMax; }
    Vec2 Pivot() const { return m_Pivot; }
    Vec2 SizeDelta() const { return m_SizeDelta; }
    Vec2 AnchoredPosition() const;
    // Edges of the rectangle relative to the anchors: lower-left and upper-right.
    Vec2 OffsetMin() const;
    Vec2 OffsetMax() const;

    void SetAnchorMin(Vec2 a);
    void SetAnchorMax(Vec2 a);
    // Both anchors to one point.
    void SetAnchors(Vec2 a);
    // The rectangle moves about the anchored position, which stays.
    void SetPivot(Vec2 p);
    void SetAnchoredPosition(Vec2 p);
    void SetSizeDelta(Vec2 s);
    // Moves one edge pair, keeping the opposite edges where they are.
    void SetOffsetMin(Vec2 o);
    void SetOffsetMax(Vec2 o);

    // The rectangle in its own local space: the pivot is at the origin.
    Rect GetRect() const;
    Vec2 Size() const;
    // World corners: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec3 out[4]) const;
    void GetLocalCorners(Vec3 out[4]) const;
    // A world point into this rectangle's local plane (the point's own
    // distance from the plane is dropped).
    Vec2 WorldToLocal(Vec3 world) const;

    // Brings the transform to where the layout puts it now, after the parent's
    // size, the anchors or the transform itself changed. Setters do this at
    // once; the UI does it for every canvas each frame.
    void Sync() const;
    // Sync of this rectangle and everything below it, parents first.
    void SyncTree() const;

    // The canvas that sizes and places this rectangle (a root canvas on the
    // same object): layout then leaves the transform to it.
    void SetDriver(const Canvas* canvas) { m_Driver = canvas; }

    // The parent's rectangle (in the parent's local space); zero without a
    // parent rectangle.
    Rect ParentRect() const;

    void Awake() override;

    static void Reflect(TypeBuilder<RectTransform>& t);

private:
    void FoldDataOffsets() const;

    // Authored.
    Vec2 m_AnchorMin{0.5f, 0.5f};
    Vec2 m_AnchorMax{0.5f, 0.5f};
    Vec2 m_Pivot{0.5f, 0.5f};
    mutable Vec2 m_AnchoredPosition{};
    Vec2 m_SizeDelta{1, 1};
    // Offsets given in scene data, applied once the other fields are read;
    // NaN when not given.
    mutable Vec2 m_DataOffsetMin{std::numeric_limits<float>::quiet_NaN(), 0};
    mutable Vec2 m_DataOffsetMax{std::numeric_limits<float>::quiet_NaN(), 0};

    // Runtime state.
    mutable Vec2 m_AnchorRef{};  // the reference point the transform was last placed from
    mutable Vec2 m_Written{};    // the local x, y last written to the transform
    mutable bool m_bPlaced = false;
    const Canvas* m_Driver = nullptr;
};

} // namespace pb
