#pragma once
// A textured triangle mesh in 3D (the book's turning page): vertices in the
// object's space, texture coordinates with (0, 0) at the texture's lower-left
// corner, optional vertex colours, 16-bit indices. Drawn with the material's
// texture and colour; triangles reaching behind the near plane are skipped.
// On the software renderer each triangle takes the mean of its corners'
// colours (flat shading).
#include "platform/render/Renderer.h"
#include "platform/render/Vertex.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pb {

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<Vec2> uv;         // one per vertex, or empty
    std::vector<Color> colors;    // one per vertex, or empty (white)
    std::vector<uint16_t> triangles;
};

class MeshRenderer final : public Renderer {
public:
    void SetMesh(Mesh m) { m_Mesh = std::move(m); }
    // Skip triangles seen from behind; front faces wind clockwise as seen.
    void SetCullBackFaces(bool b) { m_bCullBackFaces = b; }

    Bounds GetBounds() const override;
    void Draw(RenderContext& ctx) override;

    static void Reflect(TypeBuilder<MeshRenderer>& t);

private:
    bool DrawAsBlit(RenderContext& ctx, const Texture& tex, size_t firstIndex);
    void BlitPair(RenderContext& ctx, const Texture& tex, size_t firstIndex);
    void DrawTriangles(RenderContext& ctx, const Texture* tex);

    // Authored.
    bool m_bCullBackFaces = false;

    // Runtime state.
    Mesh m_Mesh;
    std::vector<Vertex> m_Projected;      // reused every frame
    std::vector<uint8_t> m_Visible;
    std::vector<uint16_t> m_Drawn;
    std::vector<Vertex> m_Flat;  // flat-shaded copies for the software renderer
    std::vector<uint16_t> m_FlatIndices;
    struct {
        std::array<Vec2, 4> corners;
        Vec2 uvTopLeft, uvBottomRight;
        Color color;
    } m_Blit;
};

} // namespace pb
