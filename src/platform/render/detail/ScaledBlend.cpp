#include "platform/render/detail/ScaledBlend.h"

#include "platform/render/detail/RenderDevice.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pb {

void ScaledBlend::TextureDeleter::operator()(SDL_Texture* t) const {
    if (t) SDL_DestroyTexture(t);
}

PixelRect ScaledBlend::Covered(const float dst[4], int targetW, int targetH) {
    const PixelRect r{static_cast<int>(std::lround(dst[0])), static_cast<int>(std::lround(dst[1])),
                      static_cast<int>(std::lround(dst[0] + dst[2])), static_cast<int>(std::lround(dst[1] + dst[3]))};
    return r.Intersect({0, 0, targetW, targetH});
}

bool ScaledBlend::IsWorth(const float dst[4], int targetW, int targetH) {
    return Covered(dst, targetW, targetH).Area() >= MIN_PIXELS;
}

const Image* ScaledBlend::Texels(RenderDevice& device, const Texture& texture, uint64_t frame) {
    if (int64_t(texture.Width()) * int64_t(texture.Height()) > MAX_SOURCE_TEXELS) return nullptr;
    m_uLastDraw = frame;
    Source* slot = nullptr;
    for (Source& s : m_Sources)
        if (s.id == texture.m_uId && s.version == texture.m_uVersion && !s.texels.Empty()) slot = &s;
    if (!slot) {
        slot = &m_Sources[0];
        for (Source& s : m_Sources)
            if (s.lastUse < slot->lastUse) slot = &s;
        slot->texels = device.ReadTexture(texture);
        slot->id = texture.m_uId;
        slot->version = texture.m_uVersion;
        if (slot->texels.Empty()) {
            slot->id = 0;
            return nullptr;
        }
    }
    slot->lastUse = frame;
    return &slot->texels;
}

const ScaledBlend::Prepared& ScaledBlend::Prepare(const Image& texels, uint64_t id, uint32_t version, const int src[4],
                                                  Rgba tint, Rgba fill) {
    const SDL_Surface* from = texels.Surface();
    const int x0 = std::clamp(src[0], 0, texels.Width()), y0 = std::clamp(src[1], 0, texels.Height());
    const int w = std::clamp(src[2], 0, texels.Width() - x0), h = std::clamp(src[3], 0, texels.Height() - y0);
    const Look look{id, version, {x0, y0, w, h}, tint, fill};
    ++m_uPrepareClock;
    Prepared* slot = &m_Prepared[0];
    for (Prepared& p : m_Prepared) {
        if (p.look == look) {
            p.lastUse = m_uPrepareClock;
            return p;
        }
        if (p.lastUse < slot->lastUse) slot = &p;
    }
    slot->look = look;
    slot->lastUse = m_uPrepareClock;
    slot->texels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // The picture over the fill, as one colour over what lies beneath:
    // coverage 1-(1-a)(1-f), colour the two weighted by what each shows,
    // kept premultiplied by the coverage (the blend then adds the pixel
    // beneath times 1 - coverage). By the picture's alpha, the coverage and
    // the two weights (16-bit fixed point) of each.
    std::array<uint32_t, 256> cover, overWeight, underWeight;
    for (uint32_t a = 0; a < 256; ++a) {
        const uint32_t den = a * 255 + uint32_t(fill.a) * (255 - a); // coverage x 255 x 255
        cover[a] = (den + 127) / 255;
        overWeight[a] = (a * 65536 + 127) / 255;
        underWeight[a] = (uint32_t(fill.a) * (255 - a) * 65536 + 32512) / 65025;
    }
    // Tinted as SDL's blitters tint: each channel times the tint's, over 255.
    std::array<uint8_t, 256> ta, tr, tg, tb;
    for (uint32_t v = 0; v < 256; ++v) {
        ta[v] = static_cast<uint8_t>(v * tint.a / 255), tr[v] = static_cast<uint8_t>(v * tint.r / 255);
        tg[v] = static_cast<uint8_t>(v * tint.g / 255), tb[v] = static_cast<uint8_t>(v * tint.b / 255);
    }
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(from->pixels) + (y0 + y) * from->pitch) + x0;
        uint32_t* out = slot->texels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = ta[p >> 24], r = tr[(p >> 16) & 0xFF], g = tg[(p >> 8) & 0xFF], b = tb[p & 0xFF];
            const uint32_t wo = overWeight[a], wu = underWeight[a], k = cover[a];
            // Never above the coverage, or the blend's sum would carry into
            // the next channel where the pixel beneath is full.
            const auto mix = [&](uint32_t c, uint32_t f) { return std::min(k, (c * wo + f * wu + 32768) >> 16); };
            out[x] = k << 24 | mix(r, fill.r) << 16 | mix(g, fill.g) << 8 | mix(b, fill.b);
        }
    }
    return *slot;
}

void ScaledBlend::Draw(SDL_Renderer* renderer, const Prepared& prepared, const float dst[4], PixelRect area,
                       int targetW, int targetH) {
    area = area.Intersect(Covered(dst, targetW, targetH));
    const int sw = prepared.look.src[2], sh = prepared.look.src[3];
    if (area.Empty() || dst[2] <= 0 || dst[3] <= 0 || sw <= 0 || sh <= 0) return;
    if (!m_Scratch || m_iScratchW < targetW || m_iScratchH < targetH) {
        m_Scratch.reset(
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, targetW, targetH));
        m_iScratchW = m_iScratchH = 0;
        if (!m_Scratch) return;
        m_iScratchW = targetW, m_iScratchH = targetH;
        SDL_SetTextureBlendMode(m_Scratch.get(), SDL_BLENDMODE_NONE);
    }
    const int w = area.x1 - area.x0, h = area.y1 - area.y0;
    // The texel under each pixel's centre, as the renderer's own scaled blit
    // takes it, but from the whole drawing's rectangle whatever the area, so
    // that a picture drawn in pieces matches one drawn whole.
    const double kx = double(sw) / double(dst[2]), ky = double(sh) / double(dst[3]);
    m_Columns.resize(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i) {
        const int t = static_cast<int>(std::floor((area.x0 + i + 0.5 - dst[0]) * kx));
        m_Columns[static_cast<size_t>(i)] = std::clamp(t, 0, sw - 1);
    }
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect lock{0, 0, w, h}, to{area.x0, area.y0, w, h};
    if (SDL_LockTexture(m_Scratch.get(), &lock, &pixels, &pitch) != 0) return;
    // The pixels beneath are read into the scratch, blended there and copied
    // back: SDL's own fast blend would do it in one step, but it wears the
    // target's alpha down by a level or two, which a page texture shown over
    // the screen would show as a darker page.
    if (SDL_RenderReadPixels(renderer, &to, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) != 0) {
        SDL_UnlockTexture(m_Scratch.get());
        return;
    }
    const int* columns = m_Columns.data();
    for (int y = 0; y < h; ++y) {
        const int t = std::clamp(static_cast<int>(std::floor((area.y0 + y + 0.5 - dst[1]) * ky)), 0, sh - 1);
        const uint32_t* row = prepared.texels.data() + static_cast<size_t>(t) * static_cast<size_t>(sw);
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        int i = 0;
#if defined(__SSE2__)
        // Four pixels at a time, each channel a 16-bit lane: the same
        // arithmetic as below.
        const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(255);
        for (; i + 4 <= w; i += 4) {
            const __m128i p =
                _mm_set_epi32(static_cast<int>(row[columns[i + 3]]), static_cast<int>(row[columns[i + 2]]),
                              static_cast<int>(row[columns[i + 1]]), static_cast<int>(row[columns[i]]));
            const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
            __m128i a = _mm_srli_epi32(p, 24);
            a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
            const __m128i keepLo = _mm_sub_epi16(full, _mm_unpacklo_epi32(a, a));
            const __m128i keepHi = _mm_sub_epi16(full, _mm_unpackhi_epi32(a, a));
            __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), keepLo), half);
            __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), keepHi), half);
            lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(p, _mm_packus_epi16(lo, hi)));
        }
#endif
        for (; i < w; ++i) {
            // Premultiplied over: the texel plus the pixel beneath times
            // (255 - its coverage) / 255, rounded, two channels at a time.
            // Opaque beneath stays opaque.
            const uint32_t p = row[columns[i]], q = out[i], keep = 255 - (p >> 24);
            uint32_t rb = (q & 0x00FF00FFu) * keep + 0x00800080u;
            rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
            uint32_t ag = ((q >> 8) & 0x00FF00FFu) * keep + 0x00800080u;
            ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
            out[i] = p + rb + ag;
        }
    }
    SDL_UnlockTexture(m_Scratch.get());
    SDL_RenderCopy(renderer, m_Scratch.get(), &lock, &to);
}

void ScaledBlend::EndFrame(uint64_t frame) {
    if (frame < m_uLastDraw + DROP_AFTER_FRAMES) return;
    m_Scratch.reset();
    m_iScratchW = m_iScratchH = 0;
    for (Source& s : m_Sources) s = Source{};
    for (Prepared& p : m_Prepared) p = Prepared{};
    std::vector<int>().swap(m_Columns);
}

} // namespace pb
