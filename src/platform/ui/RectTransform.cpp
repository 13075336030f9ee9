/*
 * Works out a rectangle's size and local position from its anchors, pivot and offsets. Size is
 * computed on demand from the parent's size, while Sync writes the position into the transform
 * after taking in any move made from outside. Setters sync before a change, to settle such a move
 * against the old layout, and again after it, to place the object. Offsets from scene data wait
 * until the first Size or Sync folds them into position and size.
 */
#include "platform/ui/RectTransform.h"

#include "platform/data/Reflect.h"

#include <cmath>
#include <limits>

namespace pb {

namespace {
constexpr float NOT_GIVEN = std::numeric_limits<float>::quiet_NaN();
Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
// Looks one level up only: under a plain transform the parent rectangle counts as zero and the
// size is just m_SizeDelta.
const RectTransform* ParentRectTransform(const Transform& t) {
    Transform* p = t.Parent();
    return p ? p->GetGameObject()->GetComponent<RectTransform>() : nullptr;
}
} // namespace

void RectTransform::Awake() { Sync(); }

Rect RectTransform::ParentRect() const {
    const RectTransform* p = ParentRectTransform(GetTransform());
    return p ? p->GetRect() : Rect{};
}

Vec2 RectTransform::Size() const {
    FoldDataOffsets();
    const RectTransform* p = ParentRectTransform(GetTransform());
    const Vec2 ps = p ? p->Size() : Vec2{};
    // With a parent 800 wide, anchors at 0.25 and 0.75 and a size delta of -20, the width is 800 *
    // 0.5 - 20 = 380.
    return Vec2::Scale(ps, m_AnchorMax - m_AnchorMin) + m_SizeDelta;
}

Rect RectTransform::GetRect() const {
    const Vec2 s = Size();
    return {-m_Pivot.x * s.x, -m_Pivot.y * s.y, s.x, s.y};
}

void RectTransform::GetLocalCorners(Vec3 out[4]) const {
    const Rect r = GetRect();
    out[0] = {r.XMin(), r.YMin(), 0};
    out[1] = {r.XMin(), r.YMax(), 0};
    out[2] = {r.XMax(), r.YMax(), 0};
    out[3] = {r.XMax(), r.YMin(), 0};
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    // Places this object only; its ancestors must be synced already for the matrix to show their
    // layout.
    Sync();
    GetLocalCorners(out);
    const Mat4 m = GetTransform().LocalToWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint(out[i]);
}

Vec2 RectTransform::WorldToLocal(Vec3 world) const {
    Sync();
    return GetTransform().InverseTransformPoint(world).XY();
}

void RectTransform::FoldDataOffsets() const {
    if (!std::isnan(m_DataOffsetMin.x) || !std::isnan(m_DataOffsetMax.x)) {
        auto* self = const_cast<RectTransform*>(this);
        const Vec2 mn = m_DataOffsetMin, mx = m_DataOffsetMax;
        // Cleared before use, so that each offset is applied once.
        m_DataOffsetMin = m_DataOffsetMax = {NOT_GIVEN, NOT_GIVEN};
        if (!std::isnan(mn.x)) {
            // With pivot 0.5, position 0 and width 100 the left edge is at -50. An offset of -30
            // gives d = 20, width 80 and position 10: the left edge lands on -30 and the right one
            // stays at 50.
            const Vec2 d = mn - (m_AnchoredPosition - Vec2::Scale(m_SizeDelta, m_Pivot));
            self->m_SizeDelta -= d;
            m_AnchoredPosition += Vec2::Scale(d, Vec2{1, 1} - m_Pivot);
        }
        if (!std::isnan(mx.x)) {
            const Vec2 d = mx - (m_AnchoredPosition + Vec2::Scale(m_SizeDelta, Vec2{1, 1} - m_Pivot));
            self->m_SizeDelta += d;
            m_AnchoredPosition += Vec2::Scale(d, m_Pivot);
        }
    }
}

void RectTransform::Sync() const {
    FoldDataOffsets();
    if (m_Driver) return;
    const Rect pr = ParentRect();
    const Vec2 ref = pr.Min() + Vec2::Scale(pr.Size(), Lerp(m_AnchorMin, m_AnchorMax, m_Pivot));
    Transform& t = GetTransform();
    const Vec3 lp = t.LocalPosition();
    // Someone moved the transform itself: that is the new anchored position.
    if (m_bPlaced && (lp.x != m_Written.x || lp.y != m_Written.y)) m_AnchoredPosition = lp.XY() - m_AnchorRef;
    // Replaced only now, since the check above needs the reference the transform was last placed
    // from. That check compares with m_Written, so a parent that changed size does not pass for a
    // direct move.
    m_AnchorRef = ref;
    const Vec3 want{ref + m_AnchoredPosition, lp.z};
    if (!(want == lp)) t.SetLocalPosition(want);
    m_Written = want.XY();
    m_bPlaced = true;
}

void RectTransform::SyncTree() const {
    Sync();
    const Transform& t = GetTransform();
    // A child without a RectTransform ends the descent: rectangles below it are not synced here.
    for (int i = 0; i < t.ChildCount(); ++i)
        if (const RectTransform* c = t.GetChild(i)->GetGameObject()->GetComponent<RectTransform>()) c->SyncTree();
}

Vec2 RectTransform::AnchoredPosition() const {
    Sync();
    return m_AnchoredPosition;
}

Vec2 RectTransform::OffsetMin() const { return AnchoredPosition() - Vec2::Scale(m_SizeDelta, m_Pivot); }
Vec2 RectTransform::OffsetMax() const {
    return AnchoredPosition() + Vec2::Scale(m_SizeDelta, Vec2{1, 1} - m_Pivot);
}

void RectTransform::SetAnchorMin(Vec2 a) {
    Sync();
    m_AnchorMin = a;
    Sync();
}

void RectTransform::SetAnchorMax(Vec2 a) {
    Sync();
    m_AnchorMax = a;
    Sync();
}

void RectTransform::SetAnchors(Vec2 a) {
    Sync();
    m_AnchorMin = m_AnchorMax = a;
    Sync();
}

void RectTransform::SetPivot(Vec2 p) {
    // Between spread anchors the reference point shifts as well: with anchors 0 and 1 in a parent
    // 800 wide, a pivot going from 0 to 0.5 moves it by 400.
    Sync();
    m_Pivot = p;
    Sync();
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    // Without this first Sync, the second would find a pending direct move and overwrite p with
    // it.
    Sync();
    m_AnchoredPosition = p;
    Sync();
}

void RectTransform::SetSizeDelta(Vec2 s) {
    Sync();
    m_SizeDelta = s;
    Sync();
}

void RectTransform::SetOffsetMin(Vec2 o) {
    Sync();
    const Vec2 d = o - OffsetMin();
    m_SizeDelta -= d;
    m_AnchoredPosition += Vec2::Scale(d, Vec2{1, 1} - m_Pivot);
    Sync();
}

void RectTransform::SetOffsetMax(Vec2 o) {
    Sync();
    const Vec2 d = o - OffsetMax();
    m_SizeDelta += d;
    m_AnchoredPosition += Vec2::Scale(d, m_Pivot);
    Sync();
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Describe("A layout rectangle: anchors in the parent, pivot, position and size")
        .Field("anchorMin", &RectTransform::m_AnchorMin, "The lower-left anchor as fractions of the parent, [x, y]")
        .Field("anchorMax", &RectTransform::m_AnchorMax, "The upper-right anchor as fractions of the parent")
        .Field("pivot", &RectTransform::m_Pivot, "The point it turns and scales about, as fractions of itself")
        .Field("anchoredPosition", &RectTransform::m_AnchoredPosition,
               "The pivot's place from the anchors, in layout units")
        .Field("sizeDelta", &RectTransform::m_SizeDelta, "Its size beyond the anchors' span, in layout units")
        .Field("offsetMin", &RectTransform::m_DataOffsetMin, "The lower-left corner's offset from its anchor")
        .Field("offsetMax", &RectTransform::m_DataOffsetMax, "The upper-right corner's offset from its anchor");
}

PB_REGISTER_TYPE(RectTransform)

} // namespace pb
