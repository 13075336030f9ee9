#pragma once
// A mesh cut out of a picture (a jigsaw piece: hundreds of thin triangles),
// kept as one texture of its bounding size and drawn as a single quad. The
// software renderer visits every pixel of each triangle's bounding box and
// leaves cracks along shared edges, so the cut is rasterised here, exactly:
// a pixel belongs to the piece when its centre lies in one of the triangles
// (shared edges counted once), and it then holds the picture's texel at the
// same place. Everything else is transparent.
#include "platform/math/Rect.h"
#include "platform/render/detail/RenderDevice.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pb {

class MeshSprite {
public:
    // Positions are texels of the picture (x right, y down); triangles naming
    // a missing position are dropped.
    void SetMesh(std::span<const Vec2> texels, std::span<const uint16_t> indices);
    bool HasMesh() const { return m_Indices.size() >= 3; }
    // The cut area in picture texels: the mesh's bounds widened to whole texels.
    Rect Bounds() const { return m_Bounds; }

    // The cut as an image of Bounds() size times `scale` (the size it shows
    // at on screen, so that showing it is a plain copy). Touches no renderer,
    // so a puzzle can cut its pieces on a worker thread.
    Image Cut(const Image& picture, float scale = 1.0f) const;
    // Cuts and uploads; the texture is reused when the size is unchanged.
    bool Build(RenderDevice& device, const Image& picture, std::string& error, float scale = 1.0f);
    bool Built() const { return !m_Cache.Empty(); }
    float BuiltScale() const { return m_fBuiltScale; }

    // `corners` are where the top-left, top-right, bottom-right and
    // bottom-left corners of Bounds() go.
    void Draw(RenderDevice& device, const std::array<Vec2, 4>& corners, Color tint = Color::White()) const;
    void Draw(RenderDevice& device, Rect dst, Color tint = Color::White()) const;

    const Texture& Cache() const { return m_Cache; }
    // Gives the texture back to the device's pool.
    void Release(RenderDevice& device);

private:
    std::vector<Vec2> m_Texels;
    std::vector<uint16_t> m_Indices;
    Rect m_Bounds;
    Texture m_Cache;
    float m_fBuiltScale = 1.0f;
};

// Calls `span(y, x0, x1)` for each run of pixels [x0, x1) in row y of a
// width x height grid whose centres lie inside one of the triangles, with
// positions given relative to the grid's top-left corner. Triangles that
// share an edge never both claim a pixel on it, and leave no gap.
template <class Span>
void RasterizeTriangles(std::span<const Vec2> points, std::span<const uint16_t> indices, int width, int height,
                        Span&& span);

} // namespace pb

#include "platform/render/MeshSprite.inl"
