#include "platform/render/SpriteRenderer.h"

#include "platform/data/Reflect.h"
#include "platform/render/RenderDevice.h"

#include <array>

namespace pb {

void SpriteRenderer::Corners(float left, float bottom, float right, float top, Vec3 out[4]) const {
    const Vec2 pv = m_Sprite->pivotPixels();
    const float k = 1.0f / m_Sprite->pixelsPerUnit();
    const Mat4 m = transform().localToWorldMatrix();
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

Bounds SpriteRenderer::bounds() const {
    if (!m_Sprite) return Bounds(transform().position(), {});
    Vec3 c[4];
    const Rect r = m_Sprite->rect();
    Corners(0, 0, r.width, r.height, c);
    Bounds b(c[0], {});
    for (int i = 1; i < 4; ++i) b.Encapsulate(c[i]);
    return b;
}

void SpriteRenderer::Draw(RenderContext& ctx) {
    if (!m_Sprite || !m_Sprite->texture()) return;
    TextureAsset& asset = *m_Sprite->texture();
    const Color tint = m_Color * materialColor();
    if (tint.a <= 0) return;
    const Rect r = m_Sprite->rect();
    const float texH = static_cast<float>(asset.height());

    Vec3 world[4];
    const MeshSprite* cut = nullptr;
    if (m_Sprite->hasOverriddenGeometry()) {
        cut = m_Sprite->Cut(ctx.device);
        if (!cut) return;
        // The cut's box, from texels (y down) back to the rectangle's space.
        const Rect b = cut->Bounds();
        const float left = b.x - r.x, top = texH - b.y - r.y;
        Corners(left, top - b.height, left + b.width, top, world);
    } else {
        Corners(0, 0, r.width, r.height, world);
    }
    std::array<Vec2, 4> screen;
    float depth = 0;
    for (int i = 0; i < 4; ++i)
        if (!ctx.Project(world[i], screen[i], depth)) return;
    if (cut) {
        cut->Draw(ctx.device, screen, tint);
        return;
    }
    Texture* tex = asset.GetTexture(ctx.device);
    if (!tex) return;
    ctx.device.DrawQuad(*tex, screen, Rect(r.x, texH - r.y - r.height, r.width, r.height), tint);
}

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    t.Base<Renderer>()
        .Field("m_Sprite", &SpriteRenderer::m_Sprite)
        .Field("m_Color", &SpriteRenderer::m_Color)
        .Field("m_bFlipX", &SpriteRenderer::m_bFlipX)
        .Field("m_bFlipY", &SpriteRenderer::m_bFlipY);
}

PB_REGISTER_TYPE(SpriteRenderer)

} // namespace pb
