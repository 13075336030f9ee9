/*
 * Cuts the part of a picture that lies under a triangle mesh into an image on the CPU, uploads it
 * as one texture and shows that texture as a single quad. The mesh has to be set before a cut can
 * be built, and nothing is drawn until a build has succeeded. Setting a new mesh changes the
 * bounds at once but leaves the uploaded texture alone, so build again before drawing.
 */
#include "platform/render/MeshSprite.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace pb {

void MeshSprite::SetMesh(std::span<const Vec2> texels, std::span<const uint16_t> indices) {
    m_Texels.assign(texels.begin(), texels.end());
    m_Indices.clear();
    // Stepping while i + 2 is in range also drops an incomplete triangle at the end.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] < texels.size() && indices[i + 1] < texels.size() && indices[i + 2] < texels.size())
            m_Indices.insert(m_Indices.end(), {indices[i], indices[i + 1], indices[i + 2]});
    }
    m_Bounds = {};
    if (m_Indices.empty()) return;
    Vec2 lo = texels[m_Indices[0]], hi = lo;
    for (uint16_t i : m_Indices) {
        lo = {std::min(lo.x, texels[i].x), std::min(lo.y, texels[i].y)};
        hi = {std::max(hi.x, texels[i].x), std::max(hi.y, texels[i].y)};
    }
    // Whole texels keep the cut aligned with the picture: x from 2.3 to 5.1 becomes 2 to 6, width
    // 4. The minimum of 1 gives a flat mesh a drawable size.
    lo = {std::floor(lo.x), std::floor(lo.y)};
    hi = {std::ceil(hi.x), std::ceil(hi.y)};
    m_Bounds = {lo.x, lo.y, std::max(1.0f, hi.x - lo.x), std::max(1.0f, hi.y - lo.y)};
}

Image MeshSprite::Cut(const Image& picture, float scale) const {
    if (!HasMesh() || picture.Empty() || !(scale > 0)) return {};
    // The small subtraction stops float error from adding a pixel: 110.0001 gives 110 rather than
    // 111, while 110.4 still gives 111.
    const int w = std::max(1, static_cast<int>(std::ceil(m_Bounds.width * scale - 1e-3f)));
    const int h = std::max(1, static_cast<int>(std::ceil(m_Bounds.height * scale - 1e-3f)));
    const int ox = static_cast<int>(m_Bounds.x), oy = static_cast<int>(m_Bounds.y);
    Image out = Image::Create(w, h);
    if (out.Empty()) return out;
    std::vector<Vec2> local(m_Texels.size());
    for (size_t i = 0; i < m_Texels.size(); ++i) local[i] = (m_Texels[i] - m_Bounds.Min()) * scale;

    const SDL_Surface* src = picture.Surface();
    SDL_Surface* dst = out.Surface();
    const float inv = 1.0f / scale;
    RasterizeTriangles(local, m_Indices, w, h, [&](int y, int x0, int x1) {
        // The picture's texel under each pixel's centre.
        const int sy = oy + static_cast<int>(std::floor((static_cast<float>(y) + 0.5f) * inv));
        if (sy < 0 || sy >= src->h) return;
        const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                             static_cast<ptrdiff_t>(sy) * src->pitch);
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + static_cast<ptrdiff_t>(y) * dst->pitch);
        // At scale 1 a run is copied whole, clipped to the picture's sides. With ox = -2 the run
        // [0, 5) reads texels 0 to 2 and writes them from pixel 2 on.
        if (scale == 1.0f) {
            const int sx0 = std::max(x0 + ox, 0), sx1 = std::min(x1 + ox, src->w);
            if (sx0 < sx1) std::copy(from + sx0, from + sx1, to + (sx0 - ox));
            return;
        }
        for (int x = x0; x < x1; ++x) {
            const int sx = ox + static_cast<int>(std::floor((static_cast<float>(x) + 0.5f) * inv));
            if (sx >= 0 && sx < src->w) to[x] = from[sx];
        }
    });
    out.RecomputeOpaque();
    return out;
}

bool MeshSprite::Build(RenderDevice& device, const Image& picture, std::string& error, float scale) {
    if (!HasMesh()) {
        error = "mesh sprite has no triangles";
        return false;
    }
    const Image cut = Cut(picture, scale);
    if (cut.Empty()) {
        error = "mesh sprite: nothing to cut from an empty picture";
        return false;
    }
    if (!device.Upload(cut, m_Cache, error)) return false;
    // Recorded only after a successful upload, so a failed build keeps the previous scale.
    m_fBuiltScale = scale;
    return true;
}

void MeshSprite::Draw(RenderDevice& device, const std::array<Vec2, 4>& corners, Color tint) const {
    if (m_Cache.Empty()) return;
    device.DrawQuad(m_Cache, corners, Rect(0, 0, m_Bounds.width, m_Bounds.height), tint);
}

void MeshSprite::Draw(RenderDevice& device, Rect dst, Color tint) const {
    if (m_Cache.Empty()) return;
    device.DrawTexture(m_Cache, dst, tint);
}

void MeshSprite::Release(RenderDevice& device) {
    if (!m_Cache.Empty()) device.Recycle(std::move(m_Cache));
}

} // namespace pb
