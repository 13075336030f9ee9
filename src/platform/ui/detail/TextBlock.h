#pragma once
// Internal implementation header: book code includes the public headers of
// platform/ui/ instead (see src/platform/README.md).
// A block of text laid out in a rectangle: size, colour, alignment, word
// wrapping to the rectangle's width and inline colour markup. Layout depends
// only on the text without its tags, so re-colouring words every frame (the
// narration's word colouring) rewrites vertex colours and nothing else; an
// unchanged text costs nothing but a string comparison.
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/ui/detail/Font.h"
#include "platform/ui/detail/TextMarkup.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Vertex;

namespace pb {

class RenderDevice;

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

struct TextStyle {
    int size = 32;  // pixels
    Color color = Color::Black();
    TextAlignH alignH = TextAlignH::Left;
    TextAlignV alignV = TextAlignV::Top;
    bool wrap = true;
    float lineSpacing = 1.0f;
    bool operator==(const TextStyle&) const = default;
};

class TextBlock {
public:
    TextBlock();
    ~TextBlock();
    TextBlock(TextBlock&&) noexcept;
    TextBlock& operator=(TextBlock&&) noexcept;

    void SetFont(std::shared_ptr<Font> font);
    void SetStyle(const TextStyle& style);
    const TextStyle& Style() const { return m_Style; }
    // Text with optional colour markup.
    void SetText(std::string_view markup);
    const std::string& Text() const { return m_Markup; }
    // Target pixels, y down: the text wraps to its width and aligns inside it.
    void SetRect(Rect rect);
    Rect GetRect() const { return m_Rect; }

    // `tint` multiplies every colour (fades). `offset` moves the text; with
    // `bSolid` every glyph takes the tint itself, markup ignored (a drop shadow).
    void Draw(RenderDevice& device, Color tint = Color::White(), Vec2 offset = {}, bool bSolid = false);

    // --- Layout, brought up to date on demand ---
    struct PlacedGlyph {
        Rect rect;             // target pixels
        uint32_t textOffset;   // byte of the character in PlainText()
        Color color;           // from the markup, before any tint
    };
    std::span<const PlacedGlyph> Glyphs();
    // Where the words are (target pixels). Words are numbered as the pieces
    // of PlainText() between single spaces are: two spaces in a row make an
    // empty word, which has no box, and a word broken over two lines has a box
    // on each. A box spans its characters' advances and its line's ascent and
    // descent, so the gaps between words and between lines belong to no word.
    struct WordBox {
        int word;
        Rect rect;
    };
    std::span<const WordBox> WordBoxes();
    const std::string& PlainText();
    int LineCount();
    // Width of the widest line (trailing blanks not counted) and height of all lines.
    Vec2 ContentSize();
    // Times the layout was redone (not the colours): for tests and profiling.
    uint32_t LayoutCount() const { return m_uLayouts; }

private:
    void Update();
    void Layout();
    void Recolor();
    void Emit(RenderDevice& device, int slot, Color tint, Vec2 offset, bool bSolid);

    std::shared_ptr<Font> m_Font;
    TextStyle m_Style;
    Rect m_Rect;
    std::string m_Markup;
    bool m_bMarkupDirty = true, m_bLayoutDirty = true;

    std::string m_Plain, m_ScratchPlain;
    std::vector<ColorRun> m_Runs, m_ScratchRuns;
    struct CodePoint {
        char32_t cp;
        uint32_t offset;
    };
    std::vector<CodePoint> m_CodePoints;
    std::vector<PlacedGlyph> m_Glyphs;
    std::vector<WordBox> m_WordBoxes;
    struct AtlasRef {
        int page;
        float u0, v0, u1, v1;
    };
    std::vector<AtlasRef> m_Atlas;  // one per placed glyph
    struct Line {
        size_t begin, end;  // code points
    };
    std::vector<Line> m_Lines;
    int m_iLines = 0;
    Vec2 m_ContentSize;
    uint32_t m_uLayouts = 0;
    uint32_t m_uGeneration = 0;  // bumps when glyph positions or colours change

    // Vertices per atlas page, for the plain draw and the solid (shadow) draw,
    // rebuilt only when the layout, colours, tint or offset changed.
    struct Batch {
        std::vector<std::vector<SDL_Vertex>> vertices;
        uint32_t generation = ~0u;
        Color tint;
        Vec2 offset;
    };
    Batch m_Batches[2];
    std::vector<int> m_Indices;
};

} // namespace pb
