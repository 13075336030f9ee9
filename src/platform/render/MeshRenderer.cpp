#include "platform/render/MeshRenderer.h"

#include "platform/data/Reflect.h"
#include "platform/render/RenderDevice.h"

namespace pb {

Bounds MeshRenderer::bounds() const {
    const Mat4 m = transform().localToWorldMatrix();
    if (m_Mesh.vertices.empty()) return Bounds(transform().position(), {});
    Bounds b(m.MultiplyPoint(m_Mesh.vertices[0]), {});
    for (const Vec3& v : m_Mesh.vertices) b.Encapsulate(m.MultiplyPoint(v));
    return b;
}

void MeshRenderer::Draw(RenderContext& ctx) {
    const size_t n = m_Mesh.vertices.size();
    if (n == 0 || m_Mesh.triangles.size() < 3) return;
    const Color tint = materialColor();
    Texture* tex = nullptr;
    if (m_Material && m_Material->mainTexture) tex = m_Material->mainTexture->GetTexture(ctx.device);
    const Mat4 m = transform().localToWorldMatrix();
    m_Projected.resize(n);
    m_Visible.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vertex& v = m_Projected[i];
        float depth = 0;
        m_Visible[i] = ctx.Project(m.MultiplyPoint(m_Mesh.vertices[i]), v.position, depth) ? 1 : 0;
        // Texture rows are stored top first.
        const Vec2 uv = i < m_Mesh.uv.size() ? m_Mesh.uv[i] : Vec2{};
        v.uv = {uv.x, 1.0f - uv.y};
        v.color = (i < m_Mesh.colors.size() ? m_Mesh.colors[i] : Color::White()) * tint;
    }
    m_Drawn.clear();
    const auto& t = m_Mesh.triangles;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        if (t[i] >= n || t[i + 1] >= n || t[i + 2] >= n) continue;
        if (!m_Visible[t[i]] || !m_Visible[t[i + 1]] || !m_Visible[t[i + 2]]) continue;
        if (m_bCullBackFaces) {
            const Vec2 a = m_Projected[t[i]].position, b = m_Projected[t[i + 1]].position,
                       c = m_Projected[t[i + 2]].position;
            // Front faces wind clockwise as seen (y up): a positive cross product on the target (y down).
            if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) continue;
        }
        m_Drawn.insert(m_Drawn.end(), {t[i], t[i + 1], t[i + 2]});
    }
    ctx.device.DrawTriangles(tex, m_Projected, m_Drawn);
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Base<Renderer>().Field("m_bCullBackFaces", &MeshRenderer::m_bCullBackFaces);
}

PB_REGISTER_TYPE(MeshRenderer)

} // namespace pb
