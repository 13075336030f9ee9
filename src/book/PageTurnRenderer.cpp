#include "book/PageTurnRenderer.h"
#include "platform/anim/Animator.h"
#include "platform/data/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/TextureAsset.h"
#include "platform/render/Vertex.h"
#include <algorithm>
#include <cmath>

namespace pb {
namespace {
constexpr float SHADOW_WIDTH = 0.16f;      // book units beside the lifted leaf
constexpr float SHADOW_ALPHA = 0.45f;
constexpr float PRINT_THROUGH = 0.14f;     // how much of the print shows on the back
constexpr float LEAD = 0.6f;               // how far the free edge runs ahead of the spine
} // namespace

void PageTurnRenderer::Reflect(TypeBuilder<PageTurnRenderer>& t) {
    t.Base<Renderer>()
        .Field("m_Front", &PageTurnRenderer::m_Front)
        .Field("m_Back", &PageTurnRenderer::m_Back)
        .Field("m_PageCamera", &PageTurnRenderer::m_PageCamera)
        .Field("m_Animator", &PageTurnRenderer::m_Animator)
        .Field("m_fTurn", &PageTurnRenderer::m_fTurn)
        .Field("m_fHalfWidth", &PageTurnRenderer::m_fHalfWidth)
        .Field("m_fHalfHeight", &PageTurnRenderer::m_fHalfHeight)
        .Field("m_PaperColour", &PageTurnRenderer::m_PaperColour);
}
PB_REGISTER_TYPE(PageTurnRenderer)

PageTurnRenderer::PageTurnRenderer() : m_iIdleHash(Animator::StringToHash("Idle")) {
    m_Vertices.reserve(8);
    m_Indices.reserve(12);
}
PageTurnRenderer::~PageTurnRenderer() = default;

void PageTurnRenderer::Awake() {
    if (!m_Animator) m_Animator = GetComponentInChildren<Animator>(true);
}

Bounds PageTurnRenderer::bounds() const {
    const Vec3 c = transform().position();
    return Bounds(c + Vec3{0, m_fHalfWidth, 0}, {4 * m_fHalfWidth, 2 * m_fHalfWidth, 2 * m_fHalfHeight});
}

// Page coordinates: x from the left edge, y from the bottom edge, h the
// height above the book plane; the page lies in the world's x-z plane.
Vec3 PageTurnRenderer::World(float x, float y, float h) const {
    return transform().TransformPoint({x - m_fHalfWidth, h, y - m_fHalfHeight});
}

bool PageTurnRenderer::Emit(RenderContext& ctx, float x, float y, float h, float u, float v, Color c) {
    Vertex vx;
    float depth = 0;
    if (!ctx.Project(World(x, y, h), vx.position, depth)) return false;
    vx.uv = {u, v};
    vx.color = c;
    m_Vertices.push_back(vx);
    return true;
}

void PageTurnRenderer::Flush(RenderContext& ctx, TextureAsset* tex) {
    if (!m_Indices.empty()) {
        Texture* t = tex ? tex->GetTexture(ctx.device) : nullptr;
        ctx.device.DrawTriangles(t, m_Vertices, m_Indices);
    }
    m_Vertices.clear();
    m_Indices.clear();
}

// Two vertices per column edge (bottom, top), quads between neighbours.
static void StripIndices(std::vector<uint16_t>& idx, uint16_t first, int columns) {
    for (int i = 0; i < columns; ++i) {
        const uint16_t a = static_cast<uint16_t>(first + 2 * i);
        idx.insert(idx.end(), {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3), a,
                               static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 2)});
    }
}

void PageTurnRenderer::DrawFlat(RenderContext& ctx, TextureAsset* tex, float x0, float x1, float h, bool mirrored,
                                Color tint) {
    const float W = 2 * m_fHalfWidth, H = 2 * m_fHalfHeight;
    if (x1 - x0 <= 1e-5f) return;
    // On the back of a flipped leaf the paper at page x = s lies at x0 + x1 - s.
    const float u0 = mirrored ? x1 / W : x0 / W, u1 = mirrored ? x0 / W : x1 / W;
    if (tex) {
        const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        Texture* t = tex->GetTexture(ctx.device);
        std::array<Vec2, 4> q;
        float depth = 0;
        if (!t || !ctx.Project(World(x0, H, h), q[0], depth) || !ctx.Project(World(x1, H, h), q[1], depth) ||
            !ctx.Project(World(x1, 0, h), q[2], depth) || !ctx.Project(World(x0, 0, h), q[3], depth))
            return;
        if (mirrored) {
            std::swap(q[0], q[1]);
            std::swap(q[2], q[3]);
        }
        const float sx = std::min(u0, u1) * tw, sw = std::fabs(u1 - u0) * tw;
        ctx.device.DrawQuad(*t, q, Rect(sx, 0, sw, th), tint);
        return;
    }
    const uint16_t first = static_cast<uint16_t>(m_Vertices.size());
    Emit(ctx, x0, 0, h, 0, 0, tint);
    Emit(ctx, x0, H, h, 0, 0, tint);
    Emit(ctx, x1, 0, h, 0, 0, tint);
    Emit(ctx, x1, H, h, 0, 0, tint);
    if (m_Vertices.size() == static_cast<size_t>(first) + 4) StripIndices(m_Indices, first, 1);
    Flush(ctx, nullptr);
}

void PageTurnRenderer::DrawShadow(RenderContext& ctx, float x0, float x1, float a0, float a1, float h) {
    const float W = 2 * m_fHalfWidth, H = 2 * m_fHalfHeight;
    x0 = std::clamp(x0, 0.0f, W);
    x1 = std::clamp(x1, 0.0f, W);
    if (std::fabs(x1 - x0) <= 1e-5f) return;
    const uint16_t first = static_cast<uint16_t>(m_Vertices.size());
    Emit(ctx, x0, 0, h, 0, 0, {0, 0, 0, a0});
    Emit(ctx, x0, H, h, 0, 0, {0, 0, 0, a0});
    Emit(ctx, x1, 0, h, 0, 0, {0, 0, 0, a1});
    Emit(ctx, x1, H, h, 0, 0, {0, 0, 0, a1});
    if (m_Vertices.size() == static_cast<size_t>(first) + 4) StripIndices(m_Indices, first, 1);
    Flush(ctx, nullptr);
}

void PageTurnRenderer::Draw(RenderContext& ctx) {
    const float W = 2 * m_fHalfWidth, H = 2 * m_fHalfHeight;
    const Animator* anim = m_Animator.Get();
    const bool resting = !anim || anim->GetCurrentStateShortNameHash(0) == m_iIdleHash;
    if (resting) {
        // The page the page camera draws now, so that a page at rest is live.
        const Camera* cam = m_PageCamera.Get();
        TextureAsset* live = cam && cam->targetTexture() ? static_cast<TextureAsset*>(cam->targetTexture().get())
                                                         : static_cast<TextureAsset*>(m_Front.get());
        if (live) DrawFlat(ctx, live, 0, W, 0, false, Color::White());
        return;
    }
    const float t = Mathf::Clamp01(m_fTurn);
    DrawFlat(ctx, m_Back.get(), 0, W, 0, false, Color::White());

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

    TextureAsset* leaf = m_Front.get();
    Texture* leafTex = leaf ? leaf->GetTexture(ctx.device) : nullptr;
    for (int k = 0; k < LEAF_COLUMNS; ++k) {
        const int i = m_Order[static_cast<size_t>(k)];
        const Column& a = m_Column[static_cast<size_t>(i)];
        const Column& b = m_Column[static_cast<size_t>(i) + 1];
        const float phi = 0.5f * (a.phi + b.phi);
        const bool front = std::cos(phi) >= 0;
        const float u0 = static_cast<float>(i) / LEAF_COLUMNS, u1 = static_cast<float>(i + 1) / LEAF_COLUMNS;
        auto strip = [&](const Texture* tex, Color c) {
            const uint16_t first = static_cast<uint16_t>(m_Vertices.size());
            Emit(ctx, a.x, 0, a.h, u0, 1, c);
            Emit(ctx, a.x, H, a.h, u0, 0, c);
            Emit(ctx, b.x, 0, b.h, u1, 1, c);
            Emit(ctx, b.x, H, b.h, u1, 0, c);
            if (m_Vertices.size() == static_cast<size_t>(first) + 4) StripIndices(m_Indices, first, 1);
            if (!m_Indices.empty()) ctx.device.DrawTriangles(tex, m_Vertices, m_Indices);
            m_Vertices.clear();
            m_Indices.clear();
        };
        const float c = std::fabs(std::cos(phi));
        if (front) {
            const float shade = 0.62f + 0.38f * c;
            strip(leafTex, {shade, shade, shade, 1});
        } else {
            const float shade = 0.7f + 0.3f * c;
            strip(nullptr, {m_PaperColour.r * shade, m_PaperColour.g * shade, m_PaperColour.b * shade, 1});
            strip(leafTex, {shade, shade, shade, PRINT_THROUGH});
        }
    }
}

} // namespace pb
