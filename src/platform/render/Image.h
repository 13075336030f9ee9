#pragma once
// Decoded pixels in main memory, always 32-bit ARGB (the software renderer's
// own texture format, so an upload is a straight copy). Building one touches
// no renderer, so decoding can run on a worker thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct SDL_Surface;

namespace pb {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

class Image {
public:
    Image() = default;
    // A blank (transparent) image; empty when the size is not positive.
    static Image Create(int width, int height);
    // Takes ownership of any surface and converts it to ARGB8888; empty on failure.
    static Image FromSurface(SDL_Surface* surface);

    // PNG or JPEG bytes, refused unless their structure is whole and their
    // size within ImageHeader's limits. On failure the image is empty and
    // `error` names `sourceName` and what went wrong. Thread-safe.
    static Image Decode(std::span<const std::byte> bytes, const std::string& sourceName, std::string& error);
    static Image Load(const std::string& path, std::string& error);
    bool SavePng(const std::string& path, std::string& error) const;

    bool Empty() const { return !m_Surface; }
    int Width() const;
    int Height() const;
    Rgba8 Pixel(int x, int y) const;          // transparent black outside
    void SetPixel(int x, int y, Rgba8 c);
    void Fill(Rgba8 c);
    // True when every pixel has alpha 255; decided once at decode so that
    // drawing can skip blending.
    bool IsOpaque() const { return m_bOpaque; }
    void RecomputeOpaque();

    SDL_Surface* Surface() const { return m_Surface.get(); }

private:
    struct SurfaceDeleter { void operator()(SDL_Surface* s) const; };
    std::unique_ptr<SDL_Surface, SurfaceDeleter> m_Surface;
    bool m_bOpaque = false;
};

} // namespace pb
