#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// A large picture shown scaled and blended over a flat fill of the whole
// target, on the software renderer (a glow grown over the page as it fades
// to white, at a new size every frame, so that no copy at its shown size
// would be made twice). SDL would blend the target twice, the fill and then
// the picture by its generic scaled, tinted blit, several times the cost of
// a plain blended copy. Here the picture's texels are tinted and merged with
// the fill once per look (a few hundred thousand texels, not the screen's
// two million pixels), and our own loop blends the nearest of them into each
// pixel, in a streaming texture that holds the pixels beneath (read back)
// and is copied over them: one pass and two plain copies. Only the
// pictures drawn this way are read back, once per version; others are left
// to SDL, whose scaled blit costs no read-back (animation frames change
// texture every few frames).
//
//   const Image* texels = blend.Texels(device, texture, frame);   // null: not this way
//   const auto& look = blend.Prepare(*texels, id, version, src, tint, fill);
//   blend.Draw(renderer, look, dst, area, targetW, targetH);
//   blend.EndFrame(frame);   // lets go of what has not been drawn for a while
#include "platform/render/detail/DamageTracker.h"
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace pb {

class RenderDevice;

class ScaledBlend {
public:
    // Below this many pixels on the target SDL's own blit is cheap enough,
    // and a small picture is better served by a copy at its size.
    static constexpr int64_t MIN_PIXELS = 256 * 256;
    // A picture kept in main memory for this is at most this many texels.
    static constexpr int64_t MAX_SOURCE_TEXELS = 1024 * 1024;
    // Frames without a draw before the texels and the scratch are let go.
    static constexpr uint64_t DROP_AFTER_FRAMES = 60;

    struct Rgba {
        uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Rgba&) const = default;
    };
    // The pixels a blit to `dst` writes on the software renderer (whose
    // blits land on whole pixels), within the target.
    static PixelRect Covered(const float dst[4], int targetW, int targetH);
    // Whether a blit to `dst` goes this way.
    static bool IsWorth(const float dst[4], int targetW, int targetH);
    // The texture's texels in main memory, read back once per version of
    // it; null for a texture too large to keep or that cannot be read.
    const Image* Texels(RenderDevice& device, const Texture& texture, uint64_t frame);
    struct Look {
        uint64_t id = 0;
        uint32_t version = 0;
        std::array<int, 4> src{};
        Rgba tint, fill;
        bool operator==(const Look&) const = default;
    };
    struct Prepared {
        Look look;
        uint64_t lastUse = 0;
        std::vector<uint32_t> texels; // ARGB, the size of look.src
    };
    // The texel rectangle `src` ({x, y, w, h}) of `texels` tinted, and with
    // `fill` blended under it (alpha 0 for none); made again only when one
    // of them changed.
    const Prepared& Prepare(const Image& texels, uint64_t id, uint32_t version, const int src[4], Rgba tint, Rgba fill);
    // Blends what was prepared, grown to `dst`, into the renderer's current
    // target, only within `area`.
    void Draw(SDL_Renderer* renderer, const Prepared& prepared, const float dst[4], PixelRect area, int targetW,
              int targetH);
    void EndFrame(uint64_t frame);
    bool HasScratch() const { return m_Scratch != nullptr; }

private:
    struct Source {
        uint64_t id = 0;
        uint32_t version = 0;
        uint64_t lastUse = 0;
        Image texels;
    };
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const;
    };
    std::array<Source, 2> m_Sources;
    std::array<Prepared, 2> m_Prepared;
    uint64_t m_uPrepareClock = 0;
    std::unique_ptr<SDL_Texture, TextureDeleter> m_Scratch; // streaming, the size of the largest target it served
    int m_iScratchW = 0, m_iScratchH = 0;
    uint64_t m_uLastDraw = 0;
    std::vector<int> m_Columns; // the prepared texel column of each pixel column of the area
};

} // namespace pb
