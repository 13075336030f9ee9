/*
 * Draws a sprite, or a flat colour when there is none, over the projected rectangle. ShownQuad
 * finds the corners on the target, and DrawOwn paints one image there. Two images linked by
 * SetDrawnOver are painted together: the lower one skips its own turn, and the upper one draws
 * both in a single call, or one after the other when that call cannot be used. Both sides decide
 * this through IsDrawnByOver, so they must agree within a frame or the fill would be lost or drawn
 * twice.
 */
#include "platform/ui/UIImage.h"

#include "platform/data/Reflect.h"
#include "platform/render/detail/RenderDevice.h"
#include "platform/ui/detail/CanvasDrawContext.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace pb {

bool UIImage::ShownQuad(CanvasDrawContext& ctx, Vec2 offset, std::array<Vec2, 4>& q) const {
    const RectTransform* rt = GetRectTransform();
    if (!rt) return false;
    Rect r = rt->GetRect();
    if (m_Sprite && m_bPreserveAspect && r.width > 0 && r.height > 0 && m_Sprite->GetRect().height > 0) {
        const float spriteAspect = m_Sprite->GetRect().width / m_Sprite->GetRect().height;
        const Vec2 p = rt->Pivot();
        // A sprite twice as wide as high in a 100 by 100 rectangle becomes 50 high. With a pivot y
        // of 0.5 it moves up by 25; with 0 it stays at the bottom edge.
        if (spriteAspect > r.width / r.height) {
            const float h = r.width / spriteAspect;
            r.y += (r.height - h) * p.y;
            r.height = h;
        } else {
            const float w = r.height * spriteAspect;
            r.x += (r.width - w) * p.x;
            r.width = w;
        }
    }
    const Mat4 m = GetTransform().LocalToWorldMatrix();
    const Vec3 w[4] = {m.MultiplyPoint({r.XMin(), r.YMin(), 0}), m.MultiplyPoint({r.XMin(), r.YMax(), 0}),
                       m.MultiplyPoint({r.XMax(), r.YMax(), 0}), m.MultiplyPoint({r.XMax(), r.YMin(), 0})};
    if (!ctx.ProjectQuad(w, q)) return false;
    // Added after projection, so the offset is in target pixels and does not scale or turn with
    // the image.
    for (Vec2& v : q) v += offset;
    return true;
}

void UIImage::SetDrawnOver(UIImage* under) {
    // The old partner is released only if it still points here, as another image may have claimed
    // it since.
    if (UIImage* old = m_Under.Get(); old && old->m_Over.Get() == this) old->m_Over = nullptr;
    m_Under = under;
    if (under) under->m_Over = this;
}

bool UIImage::IsDrawnByOver() const {
    const UIImage* over = m_Over.Get();
    // The link must hold in both directions: when a second image claims the same lower one, the
    // first still points down but no longer counts. An upper image that is disabled or fully
    // transparent leaves the lower one to draw itself.
    return !m_Sprite && over && over->m_Under.Get() == this && over->IsActiveAndEnabled() &&
           (over->GetColor() * over->TintColor()).a > 0;
}

void UIImage::DrawGraphic(CanvasDrawContext& ctx, Color color, Vec2 offset, bool shadow) {
    if (IsDrawnByOver()) return;
    UIImage* under = m_Under.Get();
    // The shadow pass draws this image alone; the fill belongs to the main pass and would
    // otherwise be painted twice.
    if (!under || under->m_Over.Get() != this || !under->IsDrawnByOver() || shadow) return DrawOwn(ctx, color, offset);
    const Color fill = under->GetColor() * under->TintColor();
    Texture* tex = m_Sprite && m_Sprite->GetTexture() ? m_Sprite->GetTexture()->GetTexture(ctx.device) : nullptr;
    std::array<Vec2, 4> q, u;
    // The combined call takes the fill as a plain rectangle, so a turned or skewed one must go the
    // other way.
    const bool uprightFill =
        under->ShownQuad(ctx, {}, u) && u[0].y == u[1].y && u[3].y == u[2].y && u[0].x == u[3].x && u[1].x == u[2].x;
    if (!tex || fill.a <= 0 || !uprightFill || !ShownQuad(ctx, offset, q)) {
        // The lower image has already skipped its turn, so it is drawn here, and first, to stay
        // underneath.
        if (fill.a > 0) under->DrawOwn(ctx, fill, {});
        return DrawOwn(ctx, color, offset);
    }
    const Rect sr = m_Sprite->GetRect();
    const float texH = static_cast<float>(m_Sprite->GetTexture()->Height());
    // Minimum and absolute difference keep the size positive when the projection mirrors the
    // corners.
    const float x0 = std::min(u[0].x, u[1].x), y0 = std::min(u[0].y, u[3].y);
    ctx.device.DrawQuadOverFill(*tex, q, Rect(sr.x, texH - sr.y - sr.height, sr.width, sr.height), color,
                                {x0, y0, std::abs(u[1].x - u[0].x), std::abs(u[3].y - u[0].y)}, fill);
}

void UIImage::DrawOwn(CanvasDrawContext& ctx, Color color, Vec2 offset) {
    std::array<Vec2, 4> q;
    if (!ShownQuad(ctx, offset, q)) return;

    Texture* tex = nullptr;
    if (m_Sprite && m_Sprite->GetTexture()) tex = m_Sprite->GetTexture()->GetTexture(ctx.device);
    if (!tex) {
        if (m_Sprite) return;  // a sprite whose texture cannot be made draws nothing
        // Flat colour fills a rectangle where the corners line up with the axes; other shapes need
        // two triangles, which share the diagonal from corner 0 to corner 2.
        const bool axisAligned = q[0].y == q[1].y && q[3].y == q[2].y && q[0].x == q[3].x && q[1].x == q[2].x;
        if (axisAligned) {
            const float x0 = std::min(q[0].x, q[1].x), y0 = std::min(q[0].y, q[3].y);
            ctx.device.FillRect({x0, y0, std::abs(q[1].x - q[0].x), std::abs(q[3].y - q[0].y)}, color);
        } else {
            const Vertex v[4] = {{q[0], {}, color}, {q[1], {}, color}, {q[2], {}, color}, {q[3], {}, color}};
            static const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
            ctx.device.DrawTriangles(nullptr, v, idx);
        }
        return;
    }
    const Rect sr = m_Sprite->GetRect();
    const float texH = static_cast<float>(m_Sprite->GetTexture()->Height());
    // Turns a y counted from the bottom into one counted from the top: in a texture 256 high, a
    // sprite at y 32 and 64 high starts at 256 - 32 - 64 = 160.
    const Rect src(sr.x, texH - sr.y - sr.height, sr.width, sr.height);
    // A shadow is the picture multiplied by the shadow's colour: with the
    // usual dark colour, its silhouette.
    ctx.device.DrawQuad(*tex, q, src, color);
}

void UIImage::Reflect(TypeBuilder<UIImage>& t) {
    t.Describe("An image on a canvas")
        .Base<Graphic>()
        .Field("m_Sprite", &UIImage::m_Sprite, "The picture")
        .Field("m_bPreserveAspect", &UIImage::m_bPreserveAspect, "Keeps the picture's shape inside its rectangle");
}

} // namespace pb

namespace {
// Registered by hand because the name in scene data differs from the class name; changing "Image"
// would stop scenes from finding the type. The comma expression runs Enqueue during static
// initialisation and then gives the constant its value.
const bool pb_registered_UIImage =
    (::pb::TypeRegistry::Enqueue([](::pb::TypeRegistry& r) { ::pb::RegisterBehaviourType<::pb::UIImage>(r, "Image"); }),
     true);
} // namespace
