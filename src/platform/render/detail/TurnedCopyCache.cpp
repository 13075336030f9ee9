#include "platform/render/detail/TurnedCopyCache.h"

#include "platform/render/detail/RenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <type_traits>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace pb {
namespace {

template <class Surface> auto Row(Surface* s, int y) {
    using Texel = std::conditional_t<std::is_const_v<Surface>, const uint32_t, uint32_t>;
    using Byte = std::conditional_t<std::is_const_v<Surface>, const uint8_t, uint8_t>;
    return reinterpret_cast<Texel*>(static_cast<Byte*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
}

int64_t CopyBytes(int w, int h) { return int64_t{w} * h * 4; }

} // namespace

void TurnedCopyCache::TurnedSize(int w, int h, int step, int scale, int& W, int& H) {
    scale = std::max(scale, 1);
    const double angle = 2.0 * std::numbers::pi * step / STEPS;
    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    // The turned rectangle's bounds, and a texel of margin for the fading edge.
    const float sw = static_cast<float>(w * scale), sh = static_cast<float>(h * scale);
    W = static_cast<int>(std::ceil(std::abs(sw * c) + std::abs(sh * s) - 1e-4f)) + 2;
    H = static_cast<int>(std::ceil(std::abs(sw * s) + std::abs(sh * c) - 1e-4f)) + 2;
}

Image TurnedCopyCache::Turn(const Image& source, int x, int y, int w, int h, int step, int scale) {
    scale = std::max(scale, 1);
    const double angle = 2.0 * std::numbers::pi * step / STEPS;
    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    const float inv = 1.0f / scale;
    int W = 0, H = 0;
    TurnedSize(w, h, step, scale, W, H);
    Image out = Image::Create(W, H);
    if (out.Empty()) return out;
    // The rectangle premultiplied, with a transparent border so that every
    // tap lands inside: (w + 2) x (h + 2) texels of r, g, b, a.
    const int pw = w + 2, ph = h + 2;
    std::vector<std::array<float, 4>> pre(static_cast<size_t>(pw) * static_cast<size_t>(ph), {0, 0, 0, 0});
    // Texels are read and written through the rows themselves: copies are
    // made while a frame is drawn (up to eight in one), and a call per texel,
    // each checking its bounds, made the title's tumbling letters miss their
    // frames. Texels of the rectangle outside the source stay transparent.
    const SDL_Surface* from = source.Surface();
    for (int v = std::max(0, -y); from && v < h && y + v < from->h; ++v) {
        const uint32_t* row = Row(from, y + v);
        for (int u = std::max(0, -x); u < w && x + u < from->w; ++u) {
            const uint32_t t = row[x + u];
            const float a = static_cast<float>(t >> 24);
            pre[static_cast<size_t>(v + 1) * static_cast<size_t>(pw) + static_cast<size_t>(u + 1)] = {
                static_cast<float>((t >> 16) & 0xff) * a, static_cast<float>((t >> 8) & 0xff) * a,
                static_cast<float>(t & 0xff) * a, a};
        }
    }
    const float cx = W / 2.0f, cy = H / 2.0f, hw = w / 2.0f, hh = h / 2.0f;
    // Enlarged, each texel stays a sharp square, as the renderer draws it
    // enlarged; at its own size, bilinear weights keep the turned edges smooth.
    const bool nearest = scale > 1;
    // A premultiplied texel written back as it is stored. The copy starts
    // transparent, so it is not opaque whatever is written.
    SDL_Surface* to = out.Surface();
    uint32_t* row = nullptr;
    auto put = [&row](int X, float r, float g, float b, float a) {
        auto byte = [](float v) { return static_cast<uint32_t>(static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f))); };
        const float unmul = 1.0f / a;
        row[X] = (byte(a) << 24) | (byte(r * unmul) << 16) | (byte(g * unmul) << 8) | byte(b * unmul);
    };
    for (int Y = 0; Y < H; ++Y) {
        row = Row(to, Y);
        for (int X = 0; X < W; ++X) {
            // Back from the copy's texel centre into the source rectangle (y down,
            // so a positive step turns clockwise on screen); +1 for the border.
            const float dx = static_cast<float>(X) + 0.5f - cx, dy = static_cast<float>(Y) + 0.5f - cy;
            const float u = (c * dx + s * dy) * inv + hw + 0.5f, v = (-s * dx + c * dy) * inv + hh + 0.5f;
            if (u < 0 || v < 0 || u >= static_cast<float>(pw - 1) || v >= static_cast<float>(ph - 1)) continue;
            const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
            if (nearest) {
                // The texel whose square holds the point: u and v count from a
                // texel's centre, so the square reaches half a texel further.
                const int un = static_cast<int>(u + 0.5f), vn = static_cast<int>(v + 0.5f);
                if (un < 1 || vn < 1 || un >= pw - 1 || vn >= ph - 1) continue;
                const auto& t = pre[static_cast<size_t>(vn) * static_cast<size_t>(pw) + static_cast<size_t>(un)];
                if (t[3] > 0) put(X, t[0], t[1], t[2], t[3]);
                continue;
            }
            const float fu = u - static_cast<float>(u0), fv = v - static_cast<float>(v0);
            const auto* row0 = &pre[static_cast<size_t>(v0) * static_cast<size_t>(pw) + static_cast<size_t>(u0)];
            const auto* row1 = row0 + pw;
            const float k00 = (1 - fu) * (1 - fv), k10 = fu * (1 - fv), k01 = (1 - fu) * fv, k11 = fu * fv;
            float px[4];
            for (int ch = 0; ch < 4; ++ch)
                px[ch] = k00 * row0[0][ch] + k10 * row0[1][ch] + k01 * row1[0][ch] + k11 * row1[1][ch];
            if (px[3] > 0.5f) put(X, px[0], px[1], px[2], px[3]);
        }
    }
    return out;
}

TurnedCopyCache::Box TurnedCopyCache::Inked(const Image& image) {
    if (image.Empty()) return {};
    const SDL_Surface* s = image.Surface();
    int x0 = s->w, y0 = s->h, x1 = 0, y1 = 0;
    for (int y = 0; y < s->h; ++y) {
        const uint32_t* row = Row(s, y);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
    }
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

const Image* TurnedCopyCache::SourcePixels(RenderDevice& device, const Texture& texture) {
    Source* slot = nullptr;
    for (Source& s : m_Sources)
        if (s.id == texture.m_uId && !s.pixels.Empty()) slot = &s;
    if (slot && slot->version == texture.m_uVersion) {
        slot->lastUse = m_uClock;
        return &slot->pixels;
    }
    if (!slot)
        slot = &*std::min_element(m_Sources.begin(), m_Sources.end(),
                                  [](const Source& a, const Source& b) { return a.lastUse < b.lastUse; });
    slot->pixels = device.ReadTexture(texture);
    if (slot->pixels.Empty()) return nullptr;
    slot->id = texture.m_uId;
    slot->version = texture.m_uVersion;
    slot->lastUse = m_uClock;
    return &slot->pixels;
}

TurnedCopyCache::Entry* TurnedCopyCache::Find(RenderDevice& device, const Texture& texture, const Key& key,
                                               Entry*& replace) {
    const auto u = [](int v) { return static_cast<uint64_t>(static_cast<uint32_t>(v)); };
    const uint64_t hash = (texture.m_uId * 0x9E3779B97F4A7C15ull) ^ (u(key.step * 8 + key.scale) * 0xC2B2AE3D27D4EB4Full) ^
                          (u(key.x) * 73856093u) ^ (u(key.y) * 19349663u) ^ (u(key.w) * 83492791u) ^
                          (u(key.h) * 2654435761u);
    const size_t set = static_cast<size_t>((hash >> 29) % (m_Entries.size() / WAYS)) * WAYS;
    replace = &m_Entries[set];
    for (int k = 0; k < WAYS; ++k) {
        Entry& e = m_Entries[set + static_cast<size_t>(k)];
        if (e.id == texture.m_uId && e.key == key && device.Owns(e.texture)) {
            if (e.version == texture.m_uVersion) return &e;
            replace = &e; // the same picture, changed: made again in its place
            return nullptr;
        }
        if (e.lastUse < replace->lastUse) replace = &e;
    }
    return nullptr;
}

const Texture* TurnedCopyCache::Make(RenderDevice& device, const Texture& texture, const Key& key, Entry& into,
                                     bool asked) {
    if (m_iMadeThisFrame >= MAX_MADE_PER_FRAME) return nullptr;
    // A copy drawn from in this frame stays: the frame is drawn twice (once
    // to find what changed), and the second time must find the same copies.
    if (!into.texture.Empty() && into.frameUsed == m_uFrame) return nullptr;
    int W = 0, H = 0;
    TurnedSize(key.w, key.h, key.step, key.scale, W, H);
    const int64_t texels = int64_t{W} * H;
    if (m_iMadeThisFrame > 0 && m_iTexelsThisFrame + texels > MAX_TEXELS_PER_FRAME) return nullptr;
    // Over the budget nothing is turned, so it costs the frame nothing.
    if (!MakeRoom(CopyBytes(W, H), into, asked)) return nullptr;
    ++m_iMadeThisFrame;
    m_iTexelsThisFrame += texels;
    const Image* pixels = SourcePixels(device, texture);
    if (!pixels) return nullptr;
    const Image turned = Turn(*pixels, key.x, key.y, key.w, key.h, key.step, key.scale);
    std::string error;
    if (turned.Empty() || !device.Upload(turned, into.texture, error)) return nullptr;
    into.inked = Inked(turned);
    into.id = texture.m_uId;
    into.version = texture.m_uVersion;
    into.key = key;
    into.lastUse = m_uClock;
    into.frameUsed = m_uFrame;
    return &into.texture;
}

int64_t TurnedCopyCache::Bytes() const {
    int64_t n = 0;
    for (const Entry& e : m_Entries)
        if (!e.texture.Empty()) n += CopyBytes(e.texture.Width(), e.texture.Height());
    return n;
}

bool TurnedCopyCache::MakeRoom(int64_t bytes, const Entry& into, bool asked) {
    const int64_t replaced = into.texture.Empty() ? 0 : CopyBytes(into.texture.Width(), into.texture.Height());
    int64_t held = Bytes() - replaced;
    if (!asked) return held + bytes <= m_iMaxBytes;
    while (held + bytes > m_iMaxBytes) {
        Entry* oldest = nullptr;
        for (Entry& e : m_Entries)
            if (!e.texture.Empty() && &e != &into && e.frameUsed != m_uFrame &&
                (!oldest || e.lastUse < oldest->lastUse))
                oldest = &e;
        // Everything left was drawn from in this frame: the second pass must
        // find those copies again, so this one is drawn exactly instead.
        if (!oldest) return false;
        held -= CopyBytes(oldest->texture.Width(), oldest->texture.Height());
        oldest->texture = Texture();
        oldest->id = 0;
    }
    return true;
}

const Texture* TurnedCopyCache::Get(RenderDevice& device, const Texture& texture, int x, int y, int w, int h,
                                    int step, int scale, Box* inked) {
    if (texture.Empty() || w <= 0 || h <= 0) return nullptr;
    const Key key{x, y, w, h, ((step % STEPS) + STEPS) % STEPS, std::max(scale, 1)};
    Entry* replace = nullptr;
    if (Entry* hit = Find(device, texture, key, replace)) {
        // Only the first use in a frame counts: the frame's second pass, run
        // only where something changed, must leave the cache as it found it,
        // or which copy goes next would depend on what changed, and a frame
        // drawn only where it changed would come out unlike one drawn whole.
        if (hit->frameUsed != m_uFrame) hit->lastUse = ++m_uClock;
        hit->frameUsed = m_uFrame;
        if (inked) *inked = hit->inked;
        return &hit->texture;
    }
    ++m_uClock;
    const Texture* made = Make(device, texture, key, *replace, true);
    if (made && inked) *inked = replace->inked;
    // While the frame allows, the neighbouring turns too: particles ask for
    // turns at random, and the last few of them would otherwise go on being
    // made, one now and then, for seconds.
    for (int d = 1; made && d <= NEIGHBOURS && m_iMadeThisFrame < MAX_MADE_PER_FRAME; ++d)
        for (int sign : {1, -1}) {
            Key near = key;
            near.step = (key.step + sign * d + STEPS) % STEPS;
            Entry* slot = nullptr;
            if (!Find(device, texture, near, slot) && slot != nullptr && slot->texture.Sdl() != made->Sdl())
                Make(device, texture, near, *slot, false);
        }
    return made;
}

} // namespace pb
