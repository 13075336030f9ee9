/*
 * Opens fonts through SDL_ttf and packs their characters as bitmaps into atlas pages. Font owns
 * the file's bytes and one FontFace per pixel size. GetGlyph caches what Rasterize yields,
 * Rasterize asks Place for room and copies the ink there, and PageTexture sends changed pages to
 * the device. Fetch glyphs before page textures, since a new glyph changes its page.
 */
#include "platform/ui/detail/Font.h"

#include "platform/render/detail/RenderDevice.h"
#include "platform/ui/detail/Utf8.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

namespace pb {

namespace {

// The outcome of the single TTF_Init is kept: a failed start is not tried again.
bool InitTtfOnce() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = TTF_Init() == 0; });
    return ok;
}

// Glyphs sit this far apart in the atlas so that scaled text never samples a neighbour.
constexpr int PADDING = 1;

} // namespace

void FontFace::FontCloser::operator()(_TTF_Font* f) const { TTF_CloseFont(f); }

FontFace::~FontFace() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open font file";
        return nullptr;
    }
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
    return FromBytes(std::move(bytes), path, error);
}

std::shared_ptr<Font> Font::FromBytes(std::vector<std::byte> bytes, const std::string& name, std::string& error) {
    if (!InitTtfOnce()) {
        error = std::string("cannot start the font library: ") + TTF_GetError();
        return nullptr;
    }
    if (bytes.empty()) {
        error = name + ": empty font file";
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    font->m_Name = name;
    font->m_Bytes = std::move(bytes);
    // Open once now so that a bad file is reported where it is loaded.
    if (!font->Face(16)) {
        error = name + ": not a usable font: " + TTF_GetError();
        return nullptr;
    }
    return font;
}

FontFace* Font::Face(int pixelSize) {
    pixelSize = std::max(1, pixelSize);
    auto it = m_Faces.find(pixelSize);
    if (it != m_Faces.end()) return it->second.get();
    // SDL reads this memory in place, so m_Bytes must not change while a face is open. It is
    // declared before m_Faces and so outlives them on destruction.
    SDL_RWops* rw = SDL_RWFromConstMem(m_Bytes.data(), static_cast<int>(m_Bytes.size()));
    if (!rw) return nullptr;
    // The 1 hands rw to SDL_ttf, which closes it with the font or when opening fails.
    TTF_Font* raw = TTF_OpenFontRW(rw, 1, pixelSize);
    if (!raw) return nullptr;
    std::unique_ptr<FontFace> face(new FontFace());
    face->m_Font.reset(raw);
    face->m_iAscent = TTF_FontAscent(raw);
    // SDL_ttf gives the descent as a negative number; the sign is turned so that ascent plus
    // descent is a height.
    face->m_iDescent = -TTF_FontDescent(raw);
    face->m_iLineSkip = TTF_FontLineSkip(raw);
    FontFace* out = face.get();
    m_Faces.emplace(pixelSize, std::move(face));
    return out;
}

// References stay valid while glyphs are added, because unordered_map does not move its elements.
// Rasterize may call back here for a substitute, which is then stored under both code points.
const Glyph& FontFace::GetGlyph(char32_t cp) {
    auto it = m_Glyphs.find(cp);
    if (it != m_Glyphs.end()) return it->second;
    return m_Glyphs.emplace(cp, Rasterize(cp)).first->second;
}

int FontFace::Kerning(char32_t left, char32_t right) {
    if (left == 0) return 0;
    return TTF_GetFontKerningSizeGlyphs32(m_Font.get(), left, right);
}

Glyph FontFace::Rasterize(char32_t cp) {
    TTF_Font* f = m_Font.get();
    if (!TTF_GlyphIsProvided32(f, cp)) {
        // U+FFFD is tried first, then '?'. The tests on cp end the recursion: with neither in the
        // font, '?' falls through to the rendering below.
        if (cp != REPLACEMENT_CHARACTER && TTF_GlyphIsProvided32(f, REPLACEMENT_CHARACTER)) return GetGlyph(REPLACEMENT_CHARACTER);
        if (cp != '?') return GetGlyph('?');
    }
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0;
    if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &g.advance) != 0) return g;
    SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
    if (!s) return g;  // a blank (space): only its advance matters
    Image rendered = Image::FromSurface(s);
    // The rendered line starts at the pen moved left by any overhang, with the
    // baseline at the ascent; the ink is found by looking, not trusted to metrics.
    int x0 = rendered.Width(), y0 = rendered.Height(), x1 = -1, y1 = -1;
    for (int y = 0; y < rendered.Height(); ++y)
        for (int x = 0; x < rendered.Width(); ++x)
            if (rendered.Pixel(x, y).a) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return g;
    g.width = x1 - x0 + 1;
    g.height = y1 - y0 + 1;
    // With minx -2 the surface starts 2 pixels left of the pen, so ink in column 0 gets x = -2.
    // With an ascent of 24, ink from row 6 gets y = -18, above the baseline.
    g.x = x0 + std::min(0, minx);
    g.y = y0 - TTF_FontAscent(f);
    // A glyph that cannot be placed keeps its advance, so spacing holds, and its zero width makes
    // TextBlock skip the bitmap.
    if (!Place(g.width, g.height, g.page, g.atlasX, g.atlasY)) {
        g.width = g.height = 0;
        return g;
    }
    Page& p = m_Pages[g.page];
    SDL_Rect from{x0, y0, g.width, g.height}, to{g.atlasX, g.atlasY, g.width, g.height};
    SDL_BlitSurface(rendered.Surface(), &from, p.image.Surface(), &to);
    ++p.version;
    return g;
}

// Fills shelves left to right and downwards, in the last page only; a shelf is as high as its
// tallest glyph. With w = 20, shelfX 491 still fits (491 + 20 + 1 = 512), while 492 starts the
// next shelf.
bool FontFace::Place(int w, int h, int& page, int& x, int& y) {
    if (w + 2 * PADDING > ATLAS_PAGE_SIZE || h + 2 * PADDING > ATLAS_PAGE_SIZE) return false;
    if (!m_Pages.empty()) {
        Page& p = m_Pages.back();
        if (p.shelfX + w + PADDING > ATLAS_PAGE_SIZE) {  // next shelf
            p.shelfY += p.shelfHeight + PADDING;
            p.shelfX = PADDING;
            p.shelfHeight = 0;
        }
        if (p.shelfY + h + PADDING <= ATLAS_PAGE_SIZE) {
            page = static_cast<int>(m_Pages.size()) - 1;
            x = p.shelfX;
            y = p.shelfY;
            p.shelfX += w + PADDING;
            p.shelfHeight = std::max(p.shelfHeight, h);
            return true;
        }
    }
    Page fresh;
    fresh.image = Image::Create(ATLAS_PAGE_SIZE, ATLAS_PAGE_SIZE);
    if (fresh.image.Empty()) return false;
    fresh.shelfX = PADDING + w + PADDING;
    fresh.shelfY = PADDING;
    fresh.shelfHeight = h;
    m_Pages.push_back(std::move(fresh));
    page = static_cast<int>(m_Pages.size()) - 1;
    x = PADDING;
    y = PADDING;
    return true;
}

const Texture* FontFace::PageTexture(RenderDevice& device, int page) {
    if (page < 0 || page >= PageCount()) return nullptr;
    Page& p = m_Pages[page];
    // uploaded starts unequal to version, so a page is sent at its first use. The pointer returned
    // leads into m_Pages and may dangle once Place adds a page.
    if (p.uploaded != p.version || !device.Owns(p.texture)) {
        std::string error;
        if (!device.Upload(p.image, p.texture, error)) return nullptr;
        p.uploaded = p.version;
    }
    return &p.texture;
}

} // namespace pb
