#include "platform/ui/RectTransform.h"

#include "platform/data/Reflect.h"

#include <cmath>
#include <limits>

namespace pb {

namespace {
constexpr float NOT_GIVEN = std::numeric_limits<float>::quiet_NaN();
Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
const RectTransform* ParentRectTransform(const Transform& t) {
    Transform* p = t.parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}
} // namespace

void RectTransform::Awake() { Sync(); }

Rect RectTransform::parentRect() const {
    const RectTransform* p = ParentRectTransform(transform());
    return p ? p->rect() : Rect{};
}

Vec2 RectTransform::size() const {
    FoldDataOffsets();
    const RectTransform* p = ParentRectTransform(transform());
    const Vec2 ps = p ? p->size() : Vec2{};
    return Vec2::Scale(ps, m_AnchorMax - m_AnchorMin) + m_SizeDelta;
}

Rect RectTransform::rect() const {
    const Vec2 s = size();
    return {-m_Pivot.x * s.x, -m_Pivot.y * s.y, s.x, s.y};
}

void RectTransform::GetLocalCorners(Vec3 out[4]) const {
    const Rect r = rect();
    out[0] = {r.xMin(), r.yMin(), 0};
    out[1] = {r.xMin(), r.yMax(), 0};
    out[2] = {r.xMax(), r.yMax(), 0};
    out[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    Sync();
    GetLocalCorners(out);
    const Mat4 m = transform().localToWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint(out[i]);
}

Vec2 RectTransform::WorldToLocal(Vec3 world) const {
    Sync();
    return transform().InverseTransformPoint(world).xy();
}

void RectTransform::FoldDataOffsets() const {
    if (!std::isnan(m_DataOffsetMin.x) || !std::isnan(m_DataOffsetMax.x)) {
        auto* self = const_cast<RectTransform*>(this);
        const Vec2 mn = m_DataOffsetMin, mx = m_DataOffsetMax;
        m_DataOffsetMin = m_DataOffsetMax = {NOT_GIVEN, NOT_GIVEN};
        if (!std::isnan(mn.x)) {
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
    const Rect pr = parentRect();
    const Vec2 ref = pr.min() + Vec2::Scale(pr.size(), Lerp(m_AnchorMin, m_AnchorMax, m_Pivot));
    Transform& t = transform();
    const Vec3 lp = t.localPosition();
    // Someone moved the transform itself: that is the new anchored position.
    if (m_bPlaced && (lp.x != m_Written.x || lp.y != m_Written.y)) m_AnchoredPosition = lp.xy() - m_AnchorRef;
    m_AnchorRef = ref;
    const Vec3 want{ref + m_AnchoredPosition, lp.z};
    if (!(want == lp)) t.SetLocalPosition(want);
    m_Written = want.xy();
    m_bPlaced = true;
}

void RectTransform::SyncTree() const {
    Sync();
    const Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (const RectTransform* c = t.GetChild(i)->gameObject()->GetComponent<RectTransform>()) c->SyncTree();
}

Vec2 RectTransform::anchoredPosition() const {
    Sync();
    return m_AnchoredPosition;
}

Vec2 RectTransform::offsetMin() const { return anchoredPosition() - Vec2::Scale(m_SizeDelta, m_Pivot); }
Vec2 RectTransform::offsetMax() const {
    return anchoredPosition() + Vec2::Scale(m_SizeDelta, Vec2{1, 1} - m_Pivot);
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
    Sync();
    m_Pivot = p;
    Sync();
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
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
    const Vec2 d = o - offsetMin();
    m_SizeDelta -= d;
    m_AnchoredPosition += Vec2::Scale(d, Vec2{1, 1} - m_Pivot);
    Sync();
}

void RectTransform::SetOffsetMax(Vec2 o) {
    Sync();
    const Vec2 d = o - offsetMax();
    m_SizeDelta += d;
    m_AnchoredPosition += Vec2::Scale(d, m_Pivot);
    Sync();
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::m_AnchorMin)
        .Field("anchorMax", &RectTransform::m_AnchorMax)
        .Field("pivot", &RectTransform::m_Pivot)
        .Field("anchoredPosition", &RectTransform::m_AnchoredPosition)
        .Field("sizeDelta", &RectTransform::m_SizeDelta)
        .Field("offsetMin", &RectTransform::m_DataOffsetMin)
        .Field("offsetMax", &RectTransform::m_DataOffsetMax);
}

PB_REGISTER_TYPE(RectTransform)

} // namespace pb
