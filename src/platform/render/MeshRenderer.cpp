/*
 * Projects a mesh to the target and draws it as triangles, or as textured quads where a pair of
 * triangles allows it. Draw fills m_Projected and m_Visible, then walks the triangles in order and
 * gathers the drawable ones in m_Drawn. DrawAsBlit only tests a pair and leaves its findings in
 * m_Blit, which BlitPair then draws, so the two must be called in that order for the same pair.
 * The member buffers are scratch space that each draw overwrites.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/data/Reflect.h"
#include "platform/render/detail/RenderDevice.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pb {

Bounds MeshRenderer::GetBounds() const {
    const Mat4 m = GetTransform().LocalToWorldMatrix();
    // An empty mesh still has a place: a box of no size at the object's position.
    if (m_Mesh.vertices.empty()) return Bounds(GetTransform().Position(), {});
    // Starts from a real vertex, since a box begun at the origin would always take in the world
    // origin as well.
    Bounds b(m.MultiplyPoint(m_Mesh.vertices[0]), {});
    for (const Vec3& v : m_Mesh.vertices) b.Encapsulate(m.MultiplyPoint(v));
    return b;
}

void MeshRenderer::Draw(RenderContext& ctx) {
    const size_t n = m_Mesh.vertices.size();
    if (n == 0 || m_Mesh.triangles.size() < 3) return;
    const Color tint = MaterialColor();
    Texture* tex = nullptr;
    if (m_Material && m_Material->mainTexture) tex = m_Material->mainTexture->GetTexture(ctx.device);
    const Mat4 m = GetTransform().LocalToWorldMatrix();
    // Both buffers run parallel to the mesh's vertices, so the triangle indices fit them
    // unchanged.
    m_Projected.resize(n);
    m_Visible.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vertex& v = m_Projected[i];
        float depth = 0;
        // A vertex that fails to project takes its whole triangles with it; they are left out, not
        // clipped.
        m_Visible[i] = ctx.Project(m.MultiplyPoint(m_Mesh.vertices[i]), v.position, depth) ? 1 : 0;
        // Texture rows are stored top first.
        const Vec2 uv = i < m_Mesh.uv.size() ? m_Mesh.uv[i] : Vec2{};
        // A mesh v of 0.25, measured from the bottom, becomes 0.75 from the top.
        v.uv = {uv.x, 1.0f - uv.y};
        // Vertices beyond the end of a short colour list count as white and so show the plain
        // tint.
        v.color = (i < m_Mesh.colors.size() ? m_Mesh.colors[i] : Color::White()) * tint;
    }
    m_Drawn.clear();
    const auto& t = m_Mesh.triangles;
    auto drawable = [&](size_t i) {
        // Must come before the lookups below, which use these indices without checking them.
        if (t[i] >= n || t[i + 1] >= n || t[i + 2] >= n) return false;
        if (!m_Visible[t[i]] || !m_Visible[t[i + 1]] || !m_Visible[t[i + 2]]) return false;
        // For corners (0,0), (10,0), (0,10) on the target the product is 10 * 10 - 0 = 100 and the
        // triangle stays; with the last two swapped it is -100 and the triangle goes. A product of
        // 0 is kept.
        if (m_bCullBackFaces) {
            const Vec2 a = m_Projected[t[i]].position, b = m_Projected[t[i + 1]].position,
                       c = m_Projected[t[i + 2]].position;
            // Front faces wind clockwise as seen (y up): a positive cross product on the target (y down).
            if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) return false;
        }
        return true;
    };
    // One or two indices left over at the end are ignored.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        if (!drawable(i)) continue;
        // A pair of triangles that lands on the target as an upright
        // rectangle of the texture (a page lying flat under the camera) is a
        // blit, many times cheaper in the software renderer than triangles.
        if (tex && i + 5 < t.size() && drawable(i + 3) && DrawAsBlit(ctx, *tex, i)) {
            // The triangles gathered so far come earlier in the mesh, so they are drawn before the
            // quad; otherwise they would cover it.
            DrawTriangles(ctx, tex);
            m_Drawn.clear();
            BlitPair(ctx, *tex, i);
            // Together with the loop's own step this passes over both triangles of the pair.
            i += 3;
            continue;
        }
        m_Drawn.insert(m_Drawn.end(), {t[i], t[i + 1], t[i + 2]});
    }
    DrawTriangles(ctx, tex);
}

void MeshRenderer::DrawTriangles(RenderContext& ctx, const Texture* tex) {
    if (m_Drawn.empty()) return;
    // Without colours in the mesh each vertex carries the same tint, so the triangles are already
    // flat and go out as they are.
    if (!ctx.device.IsSoftware() || m_Mesh.colors.empty()) {
        ctx.device.DrawTriangles(tex, m_Projected, m_Drawn);
        return;
    }
    // The software renderer blends colours across a triangle pixel by pixel,
    // three times slower than one colour for the whole triangle: shade each
    // triangle flat with the mean of its corners.
    m_Flat.clear();
    // Corners are no longer shared: each triangle gets three vertices of its own, because a vertex
    // used by two triangles would need two different mean colours.
    m_FlatIndices.clear();
    for (size_t i = 0; i + 2 < m_Drawn.size(); i += 3) {
        const Vertex& a = m_Projected[m_Drawn[i]];
        const Vertex& b = m_Projected[m_Drawn[i + 1]];
        const Vertex& c = m_Projected[m_Drawn[i + 2]];
        Color mean((a.color.r + b.color.r + c.color.r) / 3, (a.color.g + b.color.g + c.color.g) / 3,
                   (a.color.b + b.color.b + c.color.b) / 3, (a.color.a + b.color.a + c.color.a) / 3);
        // Within a step of white is white, which takes the renderer's fast path.
        if (mean.r >= 0.99f && mean.g >= 0.99f && mean.b >= 0.99f) mean.r = mean.g = mean.b = 1;
        if (mean.a >= 0.99f) mean.a = 1;
        const auto base = static_cast<uint16_t>(m_Flat.size());
        m_Flat.push_back({a.position, a.uv, mean});
        m_Flat.push_back({b.position, b.uv, mean});
        m_Flat.push_back({c.position, c.uv, mean});
        m_FlatIndices.insert(m_FlatIndices.end(), {base, uint16_t(base + 1), uint16_t(base + 2)});
        // Indices are 16 bits wide, so the batch is sent before base could wrap. That happens at
        // 65535 vertices, or 21845 triangles, where the highest index is 65534.
        if (m_Flat.size() + 3 > 0xFFFF) {
            ctx.device.DrawTriangles(tex, m_Flat, m_FlatIndices);
            m_Flat.clear();
            m_FlatIndices.clear();
        }
    }
    ctx.device.DrawTriangles(tex, m_Flat, m_FlatIndices);
}

namespace {
constexpr float SNAP = 0.02f;  // pixels
bool Near(float a, float b) { return std::fabs(a - b) <= SNAP; }
} // namespace

// Tells whether the two triangles starting at index i can be drawn as one upright quad, and if so
// fills m_Blit. It draws nothing. The caller has already checked that both triangles are drawable,
// so the indices are used here unchecked.
bool MeshRenderer::DrawAsBlit(RenderContext&, const Texture& tex, size_t i) {
    const auto& t = m_Mesh.triangles;
    // The four distinct corners of the two triangles.
    uint16_t c[4];
    int count = 0;
    for (size_t k = i; k < i + 6; ++k) {
        bool seen = false;
        for (int j = 0; j < count; ++j) seen = seen || c[j] == t[k];
        if (!seen) {
            // A fifth distinct corner means the triangles do not share an edge by index.
            if (count == 4) return false;
            c[count++] = t[k];
        }
    }
    // Fewer than four corners, such as the same triangle twice, cannot make a rectangle.
    if (count != 4) return false;
    const Vertex* v[4] = {&m_Projected[c[0]], &m_Projected[c[1]], &m_Projected[c[2]], &m_Projected[c[3]]};
    float x0 = v[0]->position.x, x1 = x0, y0 = v[0]->position.y, y1 = y0;
    for (const Vertex* p : v) {
        x0 = std::min(x0, p->position.x), x1 = std::max(x1, p->position.x);
        y0 = std::min(y0, p->position.y), y1 = std::max(y1, p->position.y);
        // The quad is drawn in a single colour, so all four corners have to match exactly.
        if (!(p->color == v[0]->color)) return false;
    }
    // Below one pixel the box is left to the triangle path; this also keeps its sides well over
    // SNAP, so a corner cannot be near both.
    if (x1 - x0 < 1 || y1 - y0 < 1) return false;
    // Each corner on a corner of the box, each texture coordinate following
    // the box's axes, and the two triangles covering it (not overlapping halves).
    Vec2 uvAt[2][2];
    bool have[2][2] = {{false, false}, {false, false}};
    for (const Vertex* p : v) {
        const int cx = Near(p->position.x, x0) ? 0 : Near(p->position.x, x1) ? 1 : -1;
        const int cy = Near(p->position.y, y0) ? 0 : Near(p->position.y, y1) ? 1 : -1;
        // Rejects a corner off the box, as in a rotated page, and two vertices that land on the
        // same corner.
        if (cx < 0 || cy < 0 || have[cx][cy]) return false;
        have[cx][cy] = true;
        uvAt[cx][cy] = p->uv;
    }
    const float tw = static_cast<float>(tex.Width()), th = static_cast<float>(tex.Height());
    // Compares in texels, so the tolerance follows the texture's size: a difference of 0.00002 is
    // 0.005 texels at a width of 256 and passes, but 0.041 at 2048 and fails.
    auto sameTexel = [&](float a, float b, float size) { return std::fabs(a - b) * size <= 0.01f; };
    if (!sameTexel(uvAt[0][0].x, uvAt[0][1].x, tw) || !sameTexel(uvAt[1][0].x, uvAt[1][1].x, tw) ||
        !sameTexel(uvAt[0][0].y, uvAt[1][0].y, th) || !sameTexel(uvAt[0][1].y, uvAt[1][1].y, th))
        return false;
    const float area0 = std::fabs((m_Projected[t[i + 1]].position.x - m_Projected[t[i]].position.x) *
                                      (m_Projected[t[i + 2]].position.y - m_Projected[t[i]].position.y) -
                                  (m_Projected[t[i + 1]].position.y - m_Projected[t[i]].position.y) *
                                      (m_Projected[t[i + 2]].position.x - m_Projected[t[i]].position.x));
    const float area1 = std::fabs((m_Projected[t[i + 4]].position.x - m_Projected[t[i + 3]].position.x) *
                                      (m_Projected[t[i + 5]].position.y - m_Projected[t[i + 3]].position.y) -
                                  (m_Projected[t[i + 4]].position.y - m_Projected[t[i + 3]].position.y) *
                                      (m_Projected[t[i + 5]].position.x - m_Projected[t[i + 3]].position.x));
    const float box = (x1 - x0) * (y1 - y0);
    if (std::fabs(area0 + area1 - 2 * box) > 0.01f * box) return false;
    // Clockwise on the target from the top left, with y down. BlitPair's swaps depend on this
    // order.
    m_Blit.corners = {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)};
    m_Blit.uvTopLeft = uvAt[0][0];
    m_Blit.uvBottomRight = uvAt[1][1];
    m_Blit.color = v[0]->color;
    return true;
}

void MeshRenderer::BlitPair(RenderContext& ctx, const Texture& tex, size_t) {
    // Texels of the box's corners; a mirrored mapping turns into mirrored corners.
    const float tw = static_cast<float>(tex.Width()), th = static_cast<float>(tex.Height());
    const Vec2 a{m_Blit.uvTopLeft.x * tw, m_Blit.uvTopLeft.y * th};
    const Vec2 b{m_Blit.uvBottomRight.x * tw, m_Blit.uvBottomRight.y * th};
    std::array<Vec2, 4> corners = m_Blit.corners;
    // The source rectangle needs a positive size, so mirroring moves into the corners. If u runs
    // from 1 to 0 over a texture 256 wide, a.x is 256 and b.x is 0: left and right corners trade
    // places and the source starts at 0 with width 256.
    if (b.x < a.x) std::swap(corners[0].x, corners[1].x), std::swap(corners[3].x, corners[2].x);
    if (b.y < a.y) std::swap(corners[0].y, corners[3].y), std::swap(corners[1].y, corners[2].y);
    const Rect src(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    // Rounds to 64ths of a pixel, so 10.01 becomes 641 / 64 = 10.015625. Corners that differ only
    // by tiny float errors then mostly fall on the same value.
    for (Vec2& p : corners) p = {std::round(p.x * 64.0f) / 64.0f, std::round(p.y * 64.0f) / 64.0f};
    ctx.device.DrawQuad(tex, corners, src, m_Blit.color);
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Describe("Draws a mesh")
        .Base<Renderer>()
        .Field("m_bCullBackFaces", &MeshRenderer::m_bCullBackFaces, "Leaves out triangles facing away");
}

PB_REGISTER_TYPE(MeshRenderer)

} // namespace pb
