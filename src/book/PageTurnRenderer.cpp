#include "book/PageTurnRenderer.h"
#include "platform/anim/Animator.h"
#include "platform/data/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/detail/RenderDevice.h"
#include "platform/render/Image.h"
#include "platform/render/TextureAsset.h"
#include <algorithm>
#include <cmath>

namespace pb {
namespace {
constexpr float SHADOW_WIDTH = 0.16f;      // book units beside the lifted leaf
constexpr float SHADOW_ALPHA = 0.45f;
constexpr int SHADOW_RAMP = 64; // texels of the shadow's fall-off
constexpr float LEAD = 0.6f;               // how far the free edge runs ahead of the spine
} // namespace

void PageTurnRenderer::Reflect(TypeBuilder<PageTurnRenderer>& t) {
    t.Describe("Draws the two page textures as a leaf of a book turning")
        .Base<Renderer>()
        .Field("m_Front", &PageTurnRenderer::m_Front, "The texture of the turning leaf (the page at rest)")
        .Field("m_Back", &PageTurnRenderer::m_Back, "The texture beneath the leaf")
        .Field("m_PageCamera", &PageTurnRenderer::m_PageCamera, "The camera the pages are drawn for")
        .Field("m_Animator", &PageTurnRenderer::m_Animator,
               "The book's animator, whose state says which way the leaf turns")
        .Field("m_fTurn", &PageTurnRenderer::m_fTurn, "How far the leaf has turned, 0 to 1 (the animation drives it)")
        .Field("m_fHalfWidth", &PageTurnRenderer::m_fHalfWidth, "Half the book area's width in world units")
        .Field("m_fHalfHeight", &PageTurnRenderer::m_fHalfHeight, "Half the book area's height in world units")
        .Field("m_PaperColour", &PageTurnRenderer::m_PaperColour, "The colour of the paper behind the pages");
}
PB_REGISTER_TYPE(PageTurnRenderer)

PageTurnRenderer::PageTurnRenderer() : m_iIdleHash(Animator::StringToHash("Idle")) {}
PageTurnRenderer::~PageTurnRenderer() = default;

void PageTurnRenderer::Awake() {
    if (!m_Animator) m_Animator = GetComponentInChildren<Animator>(true);
}

Bounds PageTurnRenderer::GetBounds() const {
    const Vec3 c = GetTransform().Position();
    return Bounds(c + Vec3{0, m_fHalfWidth, 0}, {4 * m_fHalfWidth, 2 * m_fHalfWidth, 2 * m_fHalfHeight});
}

// Page coordinates: x from the left edge, y from the bottom edge, h the
// height above the book plane; the page lies in the world's x-z plane.
Vec3 PageTurnRenderer::World(float x, float y, float h) const {
    return GetTransform().TransformPoint({x - m_fHalfWidth, h, y - m_fHalfHeight});
}

void PageTurnRenderer::DrawFlat(RenderContext& ctx, TextureAsset* tex, float x0, float x1, float h) {
    if (!tex || x1 - x0 <= 1e-5f) return;
    Texture* t = tex->GetTexture(ctx.device);
    Vec2 tl, br;
    float depth = 0;
    if (!t || !ctx.Project(World(x0, 2 * m_fHalfHeight, h), tl, depth) || !ctx.Project(World(x1, 0, h), br, depth)) return;
    // From two corners, so that the quad is exactly axis-aligned and drawn as a copy.
    const std::array<Vec2, 4> q{tl, Vec2{br.x, tl.y}, br, Vec2{tl.x, br.y}};
    const float W = 2 * m_fHalfWidth, tw = static_cast<float>(tex->Width());
    ctx.device.DrawQuad(*t, q, Rect(tw * x0 / W, 0, tw * (x1 - x0) / W, static_cast<float>(tex->Height())), Color::White());
}

// One copy of a small ramp texture (dark to clear), stretched over the band.
void PageTurnRenderer::DrawShadow(RenderContext& ctx, float x0, float x1, float a0, float a1, float h) {
    const float W = 2 * m_fHalfWidth, H = 2 * m_fHalfHeight;
    const float c0 = std::clamp(x0, 0.0f, W), c1 = std::clamp(x1, 0.0f, W);
    if (c1 - c0 <= 1e-5f || (a0 <= 0 && a1 <= 0)) return;
    if (!ctx.device.Owns(m_ShadowRamp)) {
        Image ramp = Image::Create(SHADOW_RAMP, 1);
        for (int i = 0; i < SHADOW_RAMP; ++i) {
            const float f = static_cast<float>(i) / (SHADOW_RAMP - 1);
            ramp.SetPixel(i, 0, {0, 0, 0, static_cast<uint8_t>(255.0f * (1 - f) * (1 - f))});
        }
        ramp.RecomputeOpaque();
        std::string error;
        if (!ctx.device.Upload(ramp, m_ShadowRamp, error)) return;
    }
    Vec2 tl, br;
    float depth = 0;
    if (!ctx.Project(World(c0, H, h), tl, depth) || !ctx.Project(World(c1, 0, h), br, depth)) return;
    const std::array<Vec2, 4> q{tl, Vec2{br.x, tl.y}, br, Vec2{tl.x, br.y}};
    // The part of the ramp the clamped band keeps.
    const float f0 = (c0 - x0) / (x1 - x0), f1 = (c1 - x0) / (x1 - x0);
    ctx.device.DrawQuad(m_ShadowRamp, q, Rect(f0 * SHADOW_RAMP, 0, (f1 - f0) * SHADOW_RAMP, 1),
                        {1, 1, 1, std::max(a0, a1)});
}

void PageTurnRenderer::Draw(RenderContext& ctx) {
    const float W = 2 * m_fHalfWidth, H = 2 * m_fHalfHeight;
    const Animator* anim = m_Animator.Get();
    const bool resting = !anim || anim->GetCurrentStateShortNameHash(0) == m_iIdleHash;
    if (resting) {
        // The page the page camera draws now, so that a page at rest is live.
        const Camera* cam = m_PageCamera.Get();
        TextureAsset* live = cam && cam->TargetTexture() ? static_cast<TextureAsset*>(cam->TargetTexture().get())
                                                         : static_cast<TextureAsset*>(m_Front.get());
        DrawFlat(ctx, live, 0, W, 0);
        return;
    }
    const float t = Mathf::Clamp01(m_fTurn);
    DrawFlat(ctx, m_Back.get(), 0, W, 0);

    // The leaf turns about the spine (the page's left edge). Its free edge
    // leads: each column's angle runs ahead of the spine's by its distance
    // out, so the paper bends up from the right and lies over to the left at
    // the end. Positions are integrated along the paper, so it never stretches.
    const float pi = Mathf::PI;
    float x = 0, h = 0;
    float maxX = 0;
    for (int i = 0; i <= LEAF_COLUMNS; ++i) {
        const float d = W * static_cast<float>(i) / LEAF_COLUMNS;
        const float phi = std::clamp(pi * (t * (1 + LEAD) - LEAD * (1 - d / W)), 0.0f, pi);
        if (i > 0) {
            const float seg = W / LEAF_COLUMNS;
            const float mid = std::clamp(pi * (t * (1 + LEAD) - LEAD * (1 - (d - seg / 2) / W)), 0.0f, pi);
            x += seg * std::cos(mid);
            h += seg * std::sin(mid);
        }
        m_Column[static_cast<size_t>(i)] = {x, h, phi};
        maxX = std::max(maxX, x);
    }
    // Shade the uncovered page beside the lifted leaf, strongest mid-turn.
    const float lift = std::sin(pi * t);
    DrawShadow(ctx, maxX, maxX + SHADOW_WIDTH * (0.5f + lift), SHADOW_ALPHA * lift, 0, 0.0005f);

    // Strips far from the camera first (painter's order by height).
    for (int i = 0; i < LEAF_COLUMNS; ++i) m_Order[static_cast<size_t>(i)] = i;
    auto height = [&](int i) { return m_Column[static_cast<size_t>(i)].h + m_Column[static_cast<size_t>(i) + 1].h; };
    for (int i = 1; i < LEAF_COLUMNS; ++i)
        for (int j = i; j > 0 && height(m_Order[static_cast<size_t>(j - 1)]) > height(m_Order[static_cast<size_t>(j)]); --j)
            std::swap(m_Order[static_cast<size_t>(j - 1)], m_Order[static_cast<size_t>(j)]);

    // Each strip is drawn as an axis-aligned copy at its mean height: the
    // camera looks straight down, so only the small perspective difference
    // between a strip's two edges is given up, and copies cost a fraction of
    // textured triangles in the software renderer.
    TextureAsset* leaf = m_Front.get();
    Texture* leafTex = leaf ? leaf->GetTexture(ctx.device) : nullptr;
    const float texW = leaf ? static_cast<float>(leaf->Width()) : 0, texH = leaf ? static_cast<float>(leaf->Height()) : 0;
    for (int k = 0; k < LEAF_COLUMNS; ++k) {
        const int i = m_Order[static_cast<size_t>(k)];
        const Column& a = m_Column[static_cast<size_t>(i)];
        const Column& b = m_Column[static_cast<size_t>(i) + 1];
        const float phi = 0.5f * (a.phi + b.phi);
        const float hMid = 0.5f * (a.h + b.h);
        Vec2 pa, pb, top, bottom;
        float depth = 0;
        if (!ctx.Project(World(a.x, H * 0.5f, a.h), pa, depth) || !ctx.Project(World(b.x, H * 0.5f, b.h), pb, depth) ||
            !ctx.Project(World(0.5f * (a.x + b.x), H, hMid), top, depth) ||
            !ctx.Project(World(0.5f * (a.x + b.x), 0, hMid), bottom, depth))
            continue;
        // Whole pixels: neighbouring strips share their rounded edge exactly,
        // so the leaf shows no seams.
        const float x0 = std::round(std::min(pa.x, pb.x)), x1 = std::round(std::max(pa.x, pb.x));
        top.y = std::round(top.y);
        bottom.y = std::round(bottom.y);
        if (x1 - x0 < 1.0f) continue; // standing on edge: nothing to see
        const float c = std::fabs(std::cos(phi));
        if (std::cos(phi) >= 0 && leafTex) {
            const float shade = 0.62f + 0.38f * c;
            const std::array<Vec2, 4> q{Vec2{x0, top.y}, Vec2{x1, top.y}, Vec2{x1, bottom.y}, Vec2{x0, bottom.y}};
            const float sx = texW * static_cast<float>(i) / LEAF_COLUMNS;
            ctx.device.DrawQuad(*leafTex, q, Rect(sx, 0, texW / LEAF_COLUMNS, texH), {shade, shade, shade, 1});
        } else {
            // The paper's back, shaded by how far it faces away from the light.
            const float shade = 0.72f + 0.28f * c;
            ctx.device.FillRect(Rect(x0, top.y, x1 - x0, bottom.y - top.y),
                                {m_PaperColour.r * shade, m_PaperColour.g * shade, m_PaperColour.b * shade, 1});
        }
    }
}

} // namespace pb
