/*
 * Turns marked-up text into placed glyphs and draws them as textured quads. The setters store
 * values and raise dirty flags; Update, run by Draw and the layout accessors, then parses, lays
 * out and recolours as far as the flags demand, in that order, since each step reads the result of
 * the one before. m_uGeneration counts those changes, and Emit compares it to decide whether its
 * cached vertices still hold. m_Glyphs and m_Atlas share their indices, so they must grow and
 * shrink together.
 */
#include "platform/ui/detail/TextBlock.h"

#include "platform/render/detail/RenderDevice.h"
#include "platform/ui/detail/Utf8.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace pb {

TextBlock::TextBlock() = default;
TextBlock::~TextBlock() = default;
TextBlock::TextBlock(TextBlock&&) noexcept = default;
TextBlock& TextBlock::operator=(TextBlock&&) noexcept = default;

void TextBlock::SetFont(std::shared_ptr<Font> font) {
    if (font == m_Font) return;
    m_Font = std::move(font);
    m_bLayoutDirty = true;
}

void TextBlock::SetStyle(const TextStyle& style) {
    if (style == m_Style) return;
    // ParseColorMarkup writes the base colour into the runs, so a new one means parsing again. The
    // layout comparison below sets both colours alike, so a pure colour change does not cause a
    // layout.
    if (!(style.color == m_Style.color)) m_bMarkupDirty = true;
    TextStyle layoutOld = m_Style, layoutNew = style;
    layoutOld.color = layoutNew.color = Color();
    if (!(layoutOld == layoutNew)) m_bLayoutDirty = true;
    m_Style = style;
}

void TextBlock::SetText(std::string_view markup) {
    if (markup == m_Markup) return;
    m_Markup.assign(markup.data(), markup.size());
    m_bMarkupDirty = true;
}

void TextBlock::SetRect(Rect rect) {
    if (rect == m_Rect) return;
    m_Rect = rect;
    m_bLayoutDirty = true;
}

void TextBlock::Update() {
    bool recolor = false;
    if (m_bMarkupDirty) {
        ParseColorMarkup(m_Markup, m_Style.color, m_ScratchPlain, m_ScratchRuns);
        // Swapping keeps both buffers' capacity for the next change.
        if (m_ScratchPlain != m_Plain) {
            m_Plain.swap(m_ScratchPlain);
            m_bLayoutDirty = true;
        }
        // When only the colours in the tags changed, the plain text is equal and this branch alone
        // runs: glyphs keep their places and get new colours.
        if (m_ScratchRuns != m_Runs) {
            m_Runs.swap(m_ScratchRuns);
            recolor = true;
        }
        m_bMarkupDirty = false;
    }
    if (m_bLayoutDirty) {
        Layout();
        m_bLayoutDirty = false;
        recolor = true;
    }
    if (recolor) {
        Recolor();
        ++m_uGeneration;
    }
}

void TextBlock::Layout() {
    ++m_uLayouts;
    m_Glyphs.clear();
    m_WordBoxes.clear();
    m_Atlas.clear();
    m_Lines.clear();
    m_CodePoints.clear();
    m_iLines = 0;
    m_ContentSize = {};
    FontFace* face = m_Font ? m_Font->Face(m_Style.size) : nullptr;
    if (!face) return;

    for (size_t i = 0; i < m_Plain.size();) {
        const auto at = static_cast<uint32_t>(i);
        m_CodePoints.push_back({DecodeUtf8(m_Plain, i), at});
    }
    const size_t n = m_CodePoints.size();
    // Kerning with the previous character is part of the advance; prev is 0 at a line's start,
    // which gives none. A carriage return takes no width.
    auto advance = [&](char32_t prev, char32_t c) {
        if (c == '\r') return 0;
        return face->GetGlyph(c).advance + face->Kerning(prev, c);
    };

    // Greedy breaking at spaces. Blanks at the end of a line hang past the
    // edge; a word wider than the line breaks between its characters.
    const float maxWidth = m_Rect.width;
    size_t start = 0;
    // The second condition lets an empty text through once, so that it still has one line and a
    // height.
    while (start < n || (m_Lines.empty() && n == 0)) {
        int pen = 0;
        char32_t prev = 0;
        size_t j = start, end = n, next = n;
        long lastSpace = -1;
        for (; j < n; ++j) {
            const char32_t c = m_CodePoints[j].cp;
            if (c == '\n') {
                end = j;
                next = j + 1;
                break;
            }
            const int adv = advance(prev, c);
            // The j > start test keeps at least one character on a line, however narrow, so the
            // loop always moves on. With 10-pixel advances and a width of 40, "ab cd" overflows at
            // d (50 > 40) and breaks after the space, while "abcdef" becomes "abcd" and "ef".
            if (c != ' ' && m_Style.wrap && j > start && static_cast<float>(pen + adv) > maxWidth) {
                if (lastSpace >= static_cast<long>(start)) {
                    // The space stays on the line it ends; the word count below relies on meeting
                    // it.
                    end = next = static_cast<size_t>(lastSpace) + 1;
                } else {
                    end = next = j;
                }
                break;
            }
            if (c == ' ') lastSpace = static_cast<long>(j);
            pen += adv;
            prev = c;
        }
        m_Lines.push_back({start, end});
        if (n == 0) break;
        // A text ending in a line break has an empty last line.
        if (next == n && end < n && m_CodePoints[n - 1].cp == '\n') {
            m_Lines.push_back({n, n});
        }
        start = next;
    }
    m_iLines = static_cast<int>(m_Lines.size());

    const int lineHeight = static_cast<int>(std::lround(static_cast<float>(face->LineSkip()) * m_Style.lineSpacing));
    // The steps lie between lines, so 3 lines with a step of 30, ascent 24 and descent 6 make 2 *
    // 30 + 30 = 90.
    const int total = (m_iLines - 1) * lineHeight + face->Ascent() + face->Descent();
    float top = m_Rect.y;
    if (m_Style.alignV == TextAlignV::Middle) top += std::floor((m_Rect.height - static_cast<float>(total)) * 0.5f);
    if (m_Style.alignV == TextAlignV::Bottom) top += m_Rect.height - static_cast<float>(total);
    const float page = static_cast<float>(face->PageSize());

    float widest = 0;
    // Lines follow each other through the code points and only line breaks
    // lie between them, so counting spaces on the way numbers the words.
    int word = 0;
    for (int l = 0; l < m_iLines; ++l) {
        const Line& line = m_Lines[l];
        // Width up to the last character that is not blank.
        int pen = 0, visible = 0;
        char32_t prev = 0;
        for (size_t j = line.begin; j < line.end; ++j) {
            const char32_t c = m_CodePoints[j].cp;
            pen += advance(prev, c);
            prev = c;
            if (c != ' ' && c != '\t' && c != '\r') visible = pen;
        }
        widest = std::max(widest, static_cast<float>(visible));
        float left = m_Rect.x;
        if (m_Style.alignH == TextAlignH::Center) left += std::floor((m_Rect.width - static_cast<float>(visible)) * 0.5f);
        if (m_Style.alignH == TextAlignH::Right) left += m_Rect.width - static_cast<float>(visible);
        // With the baseline floored as well, glyph rectangles lie on whole pixels before any draw
        // offset.
        left = std::floor(left);
        const float baseline = std::floor(top) + static_cast<float>(l * lineHeight + face->Ascent());
        pen = 0;
        prev = 0;
        for (size_t j = line.begin; j < line.end; ++j) {
            const char32_t c = m_CodePoints[j].cp;
            const int adv = advance(prev, c);
            // The character's own cell begins at pen + kern, so the kerning is taken out of the
            // cell's width again.
            const int kern = c == '\r' ? 0 : face->Kerning(prev, c);
            const Glyph& g = face->GetGlyph(c);
            // A line break does not raise word: two letters with just a break between them share a
            // number and get a box on each line.
            if (c == ' ') {
                ++word;
            } else if (c != '\t' && c != '\r') {
                const Rect cell(left + static_cast<float>(pen + kern), baseline - static_cast<float>(face->Ascent()),
                                static_cast<float>(adv - kern), static_cast<float>(face->Ascent() + face->Descent()));
                WordBox* last = m_WordBoxes.empty() ? nullptr : &m_WordBoxes.back();
                if (last && last->word == word && last->rect.y == cell.y) {
                    last->rect.width = std::max(last->rect.width, cell.XMax() - last->rect.x);
                } else {
                    m_WordBoxes.push_back({word, cell});
                }
            }
            if (g.width > 0 && c != '\r') {
                const float x = left + static_cast<float>(pen + kern + g.x);
                const float y = baseline + static_cast<float>(g.y);
                m_Glyphs.push_back({Rect(x, y, static_cast<float>(g.width), static_cast<float>(g.height)),
                                    m_CodePoints[j].offset, m_Style.color});
                m_Atlas.push_back({g.page, static_cast<float>(g.atlasX) / page, static_cast<float>(g.atlasY) / page,
                                   static_cast<float>(g.atlasX + g.width) / page,
                                   static_cast<float>(g.atlasY + g.height) / page});
            }
            pen += adv;
            prev = c;
        }
    }
    m_ContentSize = {widest, static_cast<float>(total)};
}

void TextBlock::Recolor() {
    // Glyphs and runs both ascend by byte offset in m_Plain, so one forward pass is enough. With
    // runs beginning at 0 and 6, the glyph at byte 5 takes the first colour and the one at 6 the
    // second.
    size_t r = 0;
    for (PlacedGlyph& g : m_Glyphs) {
        while (r + 1 < m_Runs.size() && m_Runs[r + 1].begin <= g.textOffset) ++r;
        g.color = m_Runs.empty() ? m_Style.color : m_Runs[r].color;
    }
}

// The span looks into m_Glyphs, so take it again after a setter: the next layout refills that
// vector.
std::span<const TextBlock::PlacedGlyph> TextBlock::Glyphs() {
    Update();
    return m_Glyphs;
}

std::span<const TextBlock::WordBox> TextBlock::WordBoxes() {
    Update();
    return m_WordBoxes;
}

const std::string& TextBlock::PlainText() {
    Update();
    return m_Plain;
}

int TextBlock::LineCount() {
    Update();
    return m_iLines;
}

Vec2 TextBlock::ContentSize() {
    Update();
    return m_ContentSize;
}

void TextBlock::Emit(RenderDevice& device, int slot, Color tint, Vec2 offset, bool bSolid) {
    Batch& b = m_Batches[slot];
    FontFace* face = m_Font ? m_Font->Face(m_Style.size) : nullptr;
    if (!face) return;
    // Plain and solid draws have a slot each, so drawing a shadow and then its text every frame
    // keeps both sets of vertices. That is also why bSolid needs no comparison here.
    const bool stale = b.generation != m_uGeneration || !(b.tint == tint) || !(b.offset == offset);
    if (stale) {
        // Layout has already fetched these glyphs, so their pages exist. Glyphs do not move within
        // the atlas, so cached coordinates stay right when the face gains more.
        b.vertices.resize(static_cast<size_t>(face->PageCount()));
        for (auto& v : b.vertices) v.clear();
        for (size_t i = 0; i < m_Glyphs.size(); ++i) {
            const PlacedGlyph& g = m_Glyphs[i];
            const AtlasRef& a = m_Atlas[i];
            const Color c = bSolid ? tint : g.color * tint;
            const SDL_Color col{Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), Color::ToByte(c.a)};
            const float x0 = g.rect.x + offset.x, y0 = g.rect.y + offset.y;
            const float x1 = x0 + g.rect.width, y1 = y0 + g.rect.height;
            auto& v = b.vertices[static_cast<size_t>(a.page)];
            v.push_back({{x0, y0}, col, {a.u0, a.v0}});
            v.push_back({{x1, y0}, col, {a.u1, a.v0}});
            v.push_back({{x1, y1}, col, {a.u1, a.v1}});
            v.push_back({{x0, y1}, col, {a.u0, a.v1}});
        }
        b.generation = m_uGeneration;
        b.tint = tint;
        b.offset = offset;
    }
    for (size_t p = 0; p < b.vertices.size(); ++p) {
        const auto& v = b.vertices[p];
        if (v.empty()) continue;
        const size_t quads = v.size() / 4;
        // Two triangles per glyph sharing the top-left to bottom-right
        // diagonal: the software renderer recognises that as a rectangle and
        // blits it instead of rasterising triangles.
        while (m_Indices.size() < quads * 6) {
            // Quad q uses vertices 4q to 4q + 3: with 6 indices present k is 4, and 4, 5, 6, 4, 6,
            // 7 follow. The list only grows and serves all pages and both slots.
            const int k = static_cast<int>(m_Indices.size() / 6) * 4;
            m_Indices.insert(m_Indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
        }
        // Asked for at each draw, because another text using the same face may have added glyphs
        // to the page since.
        const Texture* tex = face->PageTexture(device, static_cast<int>(p));
        if (!tex) continue;
        device.DrawTriangles(tex, std::span<const SDL_Vertex>(v), std::span<const int>(m_Indices.data(), quads * 6));
    }
}

void TextBlock::Draw(RenderDevice& device, Color tint, Vec2 offset, bool bSolid) {
    Update();
    if (m_Glyphs.empty()) return;
    Emit(device, bSolid ? 1 : 0, tint, offset, bSolid);
}

} // namespace pb
