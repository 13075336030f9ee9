/*
 * Places a sprite's rectangle in the world, projects its four corners and draws them as a textured
 * quad, or as a cut piece when the sprite has its own triangles. The corners keep one order from
 * Corners through Draw to DrawCut, which relies on it to tell an upright picture. Sprite space has
 * y up and texels have y down, so Draw converts between them with the texture's height.
 */
#include "platform/render/SpriteRenderer.h"

#include <cstring>

#include "platform/data/Reflect.h"
#include "platform/render/detail/RenderDevice.h"

#include <array>
#include <cmath>
#include <cstring>

namespace pb {

// Needs a sprite, so callers check m_Sprite first. The pivot is subtracted before the flips, which
// is what makes them mirror about it: with a pivot at 100 pixels and 100 pixels per unit, x = 0
// lands at -1, or at 1 when flipped.
void SpriteRenderer::Corners(float left, float bottom, float right, float top, Vec3 out[4]) const {
    const Vec2 pv = m_Sprite->PivotPixels();
    const float k = 1.0f / m_Sprite->PixelsPerUnit();
    const Mat4 m = GetTransform().LocalToWorldMatrix();
    auto at = [&](float x, float y) {
        float lx = (x - pv.x) * k, ly = (y - pv.y) * k;
        if (m_bFlipX) lx = -lx;
        if (m_bFlipY) ly = -ly;
        return m.MultiplyPoint({lx, ly, 0});
    };
    out[0] = at(left, top);
    out[1] = at(right, top);
    out[2] = at(right, bottom);
    out[3] = at(left, bottom);
}

Bounds SpriteRenderer::GetBounds() const {
    if (!m_Sprite) return Bounds(GetTransform().Position(), {});
    Vec3 c[4];
    const Rect r = m_Sprite->GetRect();
    Corners(0, 0, r.width, r.height, c);
    Bounds b(c[0], {});
    for (int i = 1; i < 4; ++i) b.Encapsulate(c[i]);
    return b;
}

uint64_t SpriteRenderer::DrawSignature() const {
    // A picture a camera keeps drawing (a render texture) changes by itself.
    if (m_Sprite && dynamic_cast<const RenderTexture*>(m_Sprite->GetTexture().get())) return Renderer::DrawSignature();
    // The sprite counts by its address and the two flips as bits 0 and 1, so both together give 3.
    uint64_t h = PlacementSignature();
    const Sprite* sp = m_Sprite.get();
    const uint64_t parts[] = {reinterpret_cast<uintptr_t>(sp), static_cast<uint64_t>(m_bFlipX) | (static_cast<uint64_t>(m_bFlipY) << 1)};
    for (uint64_t v : parts) h = (h ^ v) * 1099511628211ull;
    uint32_t col[4];
    static_assert(sizeof col == sizeof m_Color);
    std::memcpy(col, &m_Color, sizeof col);
    for (uint32_t v : col) h = (h ^ v) * 1099511628211ull;
    return h;
}

void SpriteRenderer::Draw(RenderContext& ctx) {
    if (!m_Sprite || !m_Sprite->GetTexture()) return;
    TextureAsset& asset = *m_Sprite->GetTexture();
    const Color tint = m_Color * MaterialColor();
    if (tint.a <= 0) return;
    const Rect r = m_Sprite->GetRect();
    const float texH = static_cast<float>(asset.Height());

    Vec3 world[4];
    const bool cut = m_Sprite->HasOverriddenGeometry();
    if (cut) {
        // The cut's box, from texels (y down) back to the rectangle's space.
        const Rect b = m_Sprite->CutBounds();
        // With a texture 1000 high, a rectangle at y 300 and a box at texel row 500, top is 1000 -
        // 500 - 300 = 200 above the rectangle's lower edge.
        const float left = b.x - r.x, top = texH - b.y - r.y;
        Corners(left, top - b.height, left + b.width, top, world);
    } else {
        Corners(0, 0, r.width, r.height, world);
    }
    std::array<Vec2, 4> screen;
    float depth = 0;
    // One corner that cannot be projected drops the whole sprite.
    for (int i = 0; i < 4; ++i)
        if (!ctx.Project(world[i], screen[i], depth)) return;
    if (cut) {
        DrawCut(ctx, screen, tint);
        return;
    }
    Texture* tex = asset.GetTexture(ctx.device);
    if (!tex) return;
    ctx.device.DrawQuad(*tex, screen, Rect(r.x, texH - r.y - r.height, r.width, r.height), tint);
}

void SpriteRenderer::DrawCut(RenderContext& ctx, const std::array<Vec2, 4>& screen, Color tint) {
    const Rect b = m_Sprite->CutBounds();
    // Upright and unmirrored on the target (a jigsaw piece): cut at the size
    // it shows at, and show it with a plain copy.
    const Vec2 tl = screen[0], br = screen[2];
    constexpr float EPS = 0.01f;
    // The strict comparisons at the end turn away mirrored and half-turned pictures as well as
    // empty ones.
    const bool upright = std::fabs(screen[0].y - screen[1].y) < EPS && std::fabs(screen[2].y - screen[3].y) < EPS &&
                         std::fabs(screen[0].x - screen[3].x) < EPS && std::fabs(screen[1].x - screen[2].x) < EPS &&
                         br.x > tl.x && br.y > tl.y;
    float scale = 1.0f;
    if (upright) {
        const float sx = (br.x - tl.x) / b.width, sy = (br.y - tl.y) / b.height;
        // The two scales must agree within a thousandth: 1.5 and 1.501 pass, 1.5 and 1.502 do not
        // and leave the scale at 1.
        if (std::fabs(sx - sy) <= 1e-3f * sx) scale = sx;
    }
    const MeshSprite* piece = m_Sprite->Cut(ctx.device, scale);
    if (!piece) return;
    // Cut may return a piece built at an earlier scale. Both sides are quantised, so they can be
    // compared exactly.
    if (upright && piece->BuiltScale() == Sprite::QuantizeScale(scale)) {
        const Texture& t = piece->Cache();
        ctx.device.DrawTexture(t, Rect(std::round(tl.x), std::round(tl.y), static_cast<float>(t.Width()),
                                       static_cast<float>(t.Height())),
                               tint);
        return;
    }
    piece->Draw(ctx.device, screen, tint);
}

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    t.Describe("Draws a sprite in the world")
        .Base<Renderer>()
        .Field("m_Sprite", &SpriteRenderer::m_Sprite, "The sprite")
        .Field("m_Color", &SpriteRenderer::m_Color, "A colour multiplying it")
        .Field("m_bFlipX", &SpriteRenderer::m_bFlipX, "Mirrored left to right")
        .Field("m_bFlipY", &SpriteRenderer::m_bFlipY, "Mirrored top to bottom");
}

PB_REGISTER_TYPE(SpriteRenderer)

} // namespace pb
