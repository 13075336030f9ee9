#include "platform/ui/Graphic.h"

#include "platform/data/Reflect.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/detail/CanvasDrawContext.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace pb {

namespace {
// Layout that falls on whole pixels but for rounding is drawn on them, so that
// edges do not wander by a pixel with the float error of the transforms.
float Snap(float v) {
    const float r = std::round(v);
    return std::fabs(v - r) < 0.01f ? r : v;
}
} // namespace

bool CanvasDrawContext::Project(Vec3 world, Vec2& target) const {
    if (!camera) {
        target = {Snap(world.x), Snap(targetHeight - world.y)};
        return true;
    }
    float depth = 0;
    if (!camera->Project(world, target, depth)) return false;
    target = {Snap(target.x), Snap(target.y)};
    return true;
}

bool CanvasDrawContext::ProjectQuad(const Vec3 w[4], std::array<Vec2, 4>& q) const {
    return Project(w[1], q[0]) && Project(w[2], q[1]) && Project(w[3], q[2]) && Project(w[0], q[3]);
}

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::GetCanvas() const {
    Canvas* found = nullptr;
    for (Transform* t = &GetTransform(); t; t = t->Parent()) {
        Canvas* c = t->GetGameObject()->GetComponent<Canvas>();
        if (c && c->IsEnabled()) found = c;
    }
    return found;
}

bool Graphic::Raycast(Vec2 p) const {
    const RectTransform* rt = GetRectTransform();
    return rt && rt->GetRect().Contains(p);
}

bool Graphic::TargetQuad(CanvasDrawContext& ctx, std::array<Vec2, 4>& quad) const {
    const RectTransform* rt = GetRectTransform();
    if (!rt) return false;
    Vec3 w[4];
    rt->GetWorldCorners(w);
    return ctx.ProjectQuad(w, quad);
}

void Graphic::Draw(CanvasDrawContext& ctx) {
    const Color c = m_Color * m_Tint;
    if (const DropShadow* s = GetComponent<DropShadow>(); s && s->IsActiveAndEnabled()) {
        // The shadow's distance is in the graphic's own units; on the target
        // it is the difference of two projected points.
        const Transform& t = GetTransform();
        Vec2 a, b;
        if (ctx.Project(t.TransformPoint({0, 0, 0}), a) &&
            ctx.Project(t.TransformPoint(Vec3{s->EffectDistance(), 0}), b)) {
            Color sc = s->EffectColor();
            if (s->IsUsingGraphicAlpha()) sc.a *= c.a;
            if (sc.a > 0) DrawGraphic(ctx, sc, b - a, true);
        }
    }
    if (c.a > 0) DrawGraphic(ctx, c, {}, false);
}

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Field("m_Color", &Graphic::m_Color, "A colour multiplying it")
        .Field("m_bRaycastTarget", &Graphic::m_bRaycastTarget, "Takes touches");
}

PB_REGISTER_TYPE(Graphic)

} // namespace pb
