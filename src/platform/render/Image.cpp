/*
 * Loads, decodes, edits and saves pictures held as SDL surfaces. Load reads a file into memory and
 * passes it to Decode, which checks the header, picks the codec and hands the surface to
 * FromSurface to be owned, converted and scanned for opacity. The pixel functions rely on every
 * stored surface being ARGB8888, which Create and FromSurface ensure. Failures come back as an
 * empty image, with a message where the function takes an error string.
 */
#include "platform/render/Image.h"
#include "platform/render/detail/ImageHeader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <mutex>

namespace pb {

namespace {

void InitCodecsOnce() {
    // IMG_Init loads codec state lazily and is not safe to race; every other
    // call below is reentrant, so decoding may run on several threads.
    static std::once_flag once;
    // Threads that arrive during the first call wait until it has finished, so none decodes with
    // the codecs half loaded.
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// The pitch is in bytes and may exceed width * 4, so the offset is added to a byte pointer before
// the cast. Nothing is checked here: the surface must exist and y must lie inside it.
uint32_t* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
}

} // namespace

void Image::SurfaceDeleter::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

Image Image::Create(int width, int height) {
    Image img;
    if (width <= 0 || height <= 0) return img;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return img;
    // SDL gives surfaces with alpha a blending mode by default; without this a blit from the image
    // would mix with its destination instead of copying the pixels.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    img.m_Surface.reset(s);
    img.Fill({0, 0, 0, 0});
    return img;
}

// The surface is used up on every path: adopted when the format already fits, otherwise freed
// after the conversion, even a failed one. The caller must not touch it afterwards.
Image Image::FromSurface(SDL_Surface* surface) {
    Image img;
    if (!surface) return img;
    if (surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        img.m_Surface.reset(surface);
    } else {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (!converted) return img;
        img.m_Surface.reset(converted);
    }
    SDL_SetSurfaceBlendMode(img.m_Surface.get(), SDL_BLENDMODE_NONE);
    img.RecomputeOpaque();
    return img;
}

Image Image::Decode(std::span<const std::byte> bytes, const std::string& sourceName, std::string& error) {
    InitCodecsOnce();
    if (bytes.empty()) {
        error = sourceName + ": empty image file";
        return {};
    }
    // SDL takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        error = sourceName + ": too large for an image file";
        return {};
    }
    ImageHeader header;
    std::string why;
    if (!ImageHeader::Read(bytes, header, why)) {
        error = sourceName + ": " + why;
        return {};
    }
    // The stream reads straight from the caller's bytes without copying; it is closed again before
    // this function returns.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = sourceName + ": " + SDL_GetError();
        return {};
    }
    const bool png = header.format == ImageHeader::Format::Png;
    SDL_Surface* s = png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    // The PNG and JPEG loaders leave the stream open, so it is closed here before the result is
    // tested, which covers failure too.
    SDL_RWclose(rw);
    if (!s) {
        error = sourceName + ": cannot decode " + (png ? "PNG" : "JPEG") + ": " + IMG_GetError();
        return {};
    }
    Image img = FromSurface(s);
    if (img.Empty()) error = sourceName + ": cannot convert pixels: " + SDL_GetError();
    return img;
}

Image Image::Load(const std::string& path, std::string& error) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        error = path + ": cannot open file";
        return {};
    }
    const Sint64 size = SDL_RWsize(rw);
    // A size of zero or below gives an empty buffer. That passes the length check and is then
    // refused by Decode as an empty file.
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const size_t got = size > 0 ? SDL_RWread(rw, buffer.data(), 1, buffer.size()) : 0;
    SDL_RWclose(rw);
    if (got != buffer.size()) {
        error = path + ": read failed";
        return {};
    }
    return Decode(std::as_bytes(std::span<const char>(buffer.data(), buffer.size())), path, error);
}

bool Image::SavePng(const std::string& path, std::string& error) const {
    InitCodecsOnce();
    if (!m_Surface) {
        error = path + ": nothing to save (empty image)";
        return false;
    }
    // IMG_SavePNG writes whatever format it is given; ABGR8888 is libpng's RGBA
    // byte order, which keeps the alpha channel in the file.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(m_Surface.get(), SDL_PIXELFORMAT_ABGR8888, 0);
    if (!rgba) {
        error = path + ": " + SDL_GetError();
        return false;
    }
    const int rc = IMG_SavePNG(rgba, path.c_str());
    // Freed before the result is looked at, so that both outcomes release the copy.
    SDL_FreeSurface(rgba);
    if (rc != 0) {
        error = path + ": cannot write PNG: " + IMG_GetError();
        return false;
    }
    return true;
}

int Image::Width() const { return m_Surface ? m_Surface->w : 0; }
int Image::Height() const { return m_Surface ? m_Surface->h : 0; }

Rgba8 Image::Pixel(int x, int y) const {
    if (!m_Surface || x < 0 || y < 0 || x >= m_Surface->w || y >= m_Surface->h) return {};
    // Alpha sits in the top byte, then red, green and blue: 0x80FF0000 reads as r 255, g 0, b 0, a
    // 128.
    const uint32_t p = Row(m_Surface.get(), y)[x];
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
            static_cast<uint8_t>(p >> 24)};
}

// Points outside are ignored. The opaque flag can only be lost here: replacing the last
// translucent pixel does not restore it, as that would take a scan of the whole image, which
// RecomputeOpaque does.
void Image::SetPixel(int x, int y, Rgba8 c) {
    if (!m_Surface || x < 0 || y < 0 || x >= m_Surface->w || y >= m_Surface->h) return;
    Row(m_Surface.get(), y)[x] = (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    if (c.a != 255) m_bOpaque = false;
}

void Image::Fill(Rgba8 c) {
    if (!m_Surface) return;
    const uint32_t v = (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    for (int y = 0; y < m_Surface->h; ++y) {
        uint32_t* row = Row(m_Surface.get(), y);
        for (int x = 0; x < m_Surface->w; ++x) row[x] = v;
    }
    m_bOpaque = c.a == 255;
}

// ANDs all pixels together, so the top byte stays 0xFF only if each alpha is 255; a single alpha
// of 0x80 leaves 0x80. An empty image counts as not opaque.
void Image::RecomputeOpaque() {
    m_bOpaque = false;
    if (!m_Surface) return;
    uint32_t all = 0xFF000000u;
    for (int y = 0; y < m_Surface->h; ++y) {
        const uint32_t* row = Row(m_Surface.get(), y);
        for (int x = 0; x < m_Surface->w; ++x) all &= row[x];
    }
    m_bOpaque = (all >> 24) == 0xFF;
}

} // namespace pb
