#pragma once
// Internal implementation header: book code includes the public headers of
// platform/ui/ instead (see src/platform/README.md).
// A typeface loaded from a file or from bytes (the book's content folder),
// opened at each pixel size that is asked for. Each size keeps its glyphs in
// an atlas: rasterised once, white with coverage in alpha, so that text of any
// colour is a run of tinted quads cut from one texture.
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct _TTF_Font;

namespace pb {

class RenderDevice;

struct Glyph {
    int advance = 0;
    // The bitmap, relative to the pen on the baseline (y down); empty for blanks.
    int x = 0, y = 0, width = 0, height = 0;
    int page = 0, atlasX = 0, atlasY = 0;
};

class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int Ascent() const { return m_iAscent; }    // above the baseline, positive
    int Descent() const { return m_iDescent; }  // below the baseline, positive
    int LineSkip() const { return m_iLineSkip; }
    // A glyph the font lacks is drawn as U+FFFD or '?'.
    const Glyph& GetGlyph(char32_t cp);
    int Kerning(char32_t left, char32_t right);

    int PageCount() const { return static_cast<int>(m_Pages.size()); }
    // The page's texture on `device`, uploaded again only after new glyphs.
    const Texture* PageTexture(RenderDevice& device, int page);
    int PageSize() const { return ATLAS_PAGE_SIZE; }

private:
    friend class Font;
    FontFace() = default;
    // Not PAGE_SIZE: some C libraries (emscripten's) define that as a macro.
    static constexpr int ATLAS_PAGE_SIZE = 512;
    struct Page {
        Image image;
        Texture texture;
        int shelfX = 1, shelfY = 1, shelfHeight = 0;
        uint32_t version = 0, uploaded = ~0u;
    };
    Glyph Rasterize(char32_t cp);
    bool Place(int w, int h, int& page, int& x, int& y);

    struct FontCloser { void operator()(_TTF_Font* f) const; };
    std::unique_ptr<_TTF_Font, FontCloser> m_Font;
    int m_iAscent = 0, m_iDescent = 0, m_iLineSkip = 0;
    std::unordered_map<char32_t, Glyph> m_Glyphs;
    std::vector<Page> m_Pages;
};

class Font {
public:
    static std::shared_ptr<Font> Load(const std::string& path, std::string& error);
    // `name` is used in error messages.
    static std::shared_ptr<Font> FromBytes(std::vector<std::byte> bytes, const std::string& name, std::string& error);

    const std::string& Name() const { return m_Name; }
    // Null when the font cannot be opened at that size; sizes below 1 read as 1.
    FontFace* Face(int pixelSize);

private:
    Font() = default;
    std::string m_Name;
    std::vector<std::byte> m_Bytes;  // read by FreeType for as long as a face is open
    std::map<int, std::unique_ptr<FontFace>> m_Faces;
};

} // namespace pb
