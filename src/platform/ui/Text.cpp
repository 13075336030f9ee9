/*
 * Lays out and draws marked-up text, and answers where its words lie. Each draw passes through
 * Prepare, which projects the rectangle onto the target and gives m_Block its style, font, text
 * and pixel rectangle. The word queries refresh the text but keep the rectangle of the last draw,
 * and convert between its pixels and the local plane. Measure works in a block of its own, so
 * trying out other texts or sizes does not disturb what is drawn.
 */
#include "platform/ui/Text.h"

#include "platform/core/Debug.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/Reflect.h"
#include "platform/ui/detail/CanvasDrawContext.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace pb {

namespace {
std::shared_ptr<FontAsset> DefaultFont() {
    // Shared by all texts, so a missing default font is reported once and not on each attempt to
    // load it.
    static bool s_bWarned = false;
    std::string error;
    auto f = Assets::Load<FontAsset>(FontAsset::DEFAULT_PATH, error);
    if (!f && !s_bWarned) {
        s_bWarned = true;
        Debug::LogWarning("text without a font: " + error);
    }
    return f;
}
} // namespace

void Text::Awake() {
    // Loaded with the scene, not on the first frame that draws it.
    if (!m_Font) m_Used = DefaultFont();
}

bool Text::Prepare(CanvasDrawContext& ctx) {
    const RectTransform* rt = GetRectTransform();
    if (!rt) return false;
    if (m_Font) m_Used = m_Font;
    else if (!m_Used) m_Used = DefaultFont();
    if (!m_Used || !m_Used->GetFont()) return false;
    std::array<Vec2, 4> q;
    if (!TargetQuad(ctx, q)) return false;
    // The block gets the upright bounding box of the projected corners, so a turned rectangle does
    // not turn its text.
    float x0 = q[0].x, y0 = q[0].y, x1 = q[0].x, y1 = q[0].y;
    for (const Vec2& v : q) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    const float h = rt->GetRect().height;
    if (h <= 0 || y1 <= y0) return false;
    TextStyle style;
    // A size of 0.5 in a rectangle 2 units high that covers 200 pixels gives 0.5 * 200 / 2 = 50
    // pixels. Tiny text is held at 1 pixel.
    style.size = std::max(1, static_cast<int>(std::lround(m_fFontSize * (y1 - y0) / h)));
    // Unmarked text takes the graphic's colour; marked words keep theirs, and
    // the graphic's alpha fades both when drawn.
    const Color c = m_Color * m_Tint;
    // Alpha stays 1 here because DrawGraphic passes it separately; putting it in the style too
    // would apply it twice.
    style.color = {c.r, c.g, c.b, 1.0f};
    // Relies on the enum running in rows of three from 0: MIDDLE_RIGHT is 5, so column 2 and row
    // 1.
    const int col = static_cast<int>(m_eAlignment) % 3, row = static_cast<int>(m_eAlignment) / 3;
    style.alignH = col == 0 ? TextAlignH::Left : col == 1 ? TextAlignH::Center : TextAlignH::Right;
    style.alignV = row == 0 ? TextAlignV::Top : row == 1 ? TextAlignV::Middle : TextAlignV::Bottom;
    style.wrap = m_bWrap;
    style.lineSpacing = m_fLineSpacing;
    if (!(m_Block.Style() == style)) m_Block.SetStyle(style);
    m_Block.SetFont(m_Used->GetFont());
    m_Block.SetText(m_Text);
    m_Block.SetRect({x0, y0, x1 - x0, y1 - y0});
    return true;
}

void Text::DrawGraphic(CanvasDrawContext& ctx, Color color, Vec2 offset, bool shadow) {
    if (!Prepare(ctx)) return;
    // A shadow is drawn in the colour given. The text itself is drawn in white with only the
    // alpha, because its colours are already in the block.
    if (shadow) m_Block.Draw(ctx.device, color, offset, true);
    else m_Block.Draw(ctx.device, {1, 1, 1, color.a}, offset, false);
}

bool Text::LocalToBlock(Vec2 local, Vec2& block) {
    const RectTransform* rt = GetRectTransform();
    const Rect b = m_Block.GetRect();
    if (!rt) return false;
    const Rect r = rt->GetRect();
    // An empty rectangle on either side has no mapping, and the test also keeps the divisions here
    // and in BlockToLocal from dividing by zero.
    if (r.width <= 0 || r.height <= 0 || b.width <= 0 || b.height <= 0) return false;
    // The block is the rectangle as it lies on its target, y down.
    block = {b.x + (local.x - r.XMin()) / r.width * b.width, b.y + (r.YMax() - local.y) / r.height * b.height};
    return true;
}

bool Text::BlockToLocal(Vec2 block, Vec2& local) {
    const RectTransform* rt = GetRectTransform();
    const Rect b = m_Block.GetRect();
    if (!rt) return false;
    const Rect r = rt->GetRect();
    if (r.width <= 0 || r.height <= 0 || b.width <= 0 || b.height <= 0) return false;
    local = {r.XMin() + (block.x - b.x) / b.width * r.width, r.YMax() - (block.y - b.y) / b.height * r.height};
    return true;
}

const std::string& Text::PlainText() {
    // Set again so that the answer follows a SetText made since the last draw.
    m_Block.SetText(m_Text);
    return m_Block.PlainText();
}

int Text::WordAt(Vec2 localPoint) {
    m_Block.SetText(m_Text);
    Vec2 p;
    if (!LocalToBlock(localPoint, p)) return -1;
    // Boxes include their left and top edges but not their right and bottom ones, so a point on an
    // edge shared by two words belongs to one of them.
    for (const TextBlock::WordBox& w : m_Block.WordBoxes())
        if (p.x >= w.rect.x && p.x < w.rect.XMax() && p.y >= w.rect.y && p.y < w.rect.YMax()) return w.word;
    return -1;
}

bool Text::WordCentre(int word, Vec2& localPoint) {
    m_Block.SetText(m_Text);
    for (const TextBlock::WordBox& w : m_Block.WordBoxes())
        if (w.word == word)
            return BlockToLocal({w.rect.x + w.rect.width * 0.5f, w.rect.y + w.rect.height * 0.5f}, localPoint);
    return false;
}

float Text::PixelsPerUnit() const {
    const Canvas* canvas = GetCanvas();
    if (!canvas) return 0;
    const float own = GetTransform().LossyScale().y, root = canvas->GetTransform().LossyScale().y;
    // With a scale factor of 100, a root scale of 0.01 and an own scale of 0.02, a unit covers 100
    // * 0.02 / 0.01 = 200 pixels.
    return root != 0 ? canvas->ScaleFactor() * own / root : 0;
}

Text::Fit Text::Measure(std::string_view text, float width, float fontSize) {
    Fit fit;
    const float ppu = PixelsPerUnit();
    if (m_Font) m_Used = m_Font;
    else if (!m_Used) m_Used = DefaultFont();
    // Without a canvas scale or a font the result is zero size and zero lines, with wordsWhole
    // still true; callers should look at lines first.
    if (ppu <= 0 || !m_Used || !m_Used->GetFont()) return fit;
    // The style Prepare gives the drawn text, at this font size.
    TextStyle style = m_Block.Style();
    style.size = std::max(1, static_cast<int>(std::lround(fontSize * ppu)));
    const int col = static_cast<int>(m_eAlignment) % 3;
    style.alignH = col == 0 ? TextAlignH::Left : col == 1 ? TextAlignH::Center : TextAlignH::Right;
    style.alignV = TextAlignV::Top;
    style.wrap = m_bWrap;
    style.lineSpacing = m_fLineSpacing;
    m_Measure.SetStyle(style);
    m_Measure.SetFont(m_Used->GetFont());
    m_Measure.SetText(text);
    // The height is made huge so that only the width shapes the layout.
    m_Measure.SetRect({0, 0, width * ppu, 1.0e6f});
    const Vec2 px = m_Measure.ContentSize();
    fit.size = {px.x / ppu, px.y / ppu};
    fit.lines = m_Measure.LineCount();
    int last = -1;
    for (const TextBlock::WordBox& w : m_Measure.WordBoxes()) {
        // Two boxes in a row with the same number mean a broken word: 0, 1, 1, 2 says that word 1
        // was split.
        if (w.word == last) fit.wordsWhole = false;
        last = w.word;
    }
    return fit;
}

bool Text::WordBox(int word, Rect& localBox) {
    m_Block.SetText(m_Text);
    for (const TextBlock::WordBox& w : m_Block.WordBoxes()) {
        if (w.word != word) continue;
        Vec2 a, b;
        // Block y runs down, so the box's YMax is its lower edge in the local plane. Taking that
        // corner first keeps the height below positive.
        if (!BlockToLocal({w.rect.x, w.rect.YMax()}, a) || !BlockToLocal({w.rect.XMax(), w.rect.y}, b)) return false;
        localBox = Rect(a.x, a.y, b.x - a.x, b.y - a.y);
        return true;
    }
    return false;
}

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Describe("Text on a canvas, with inline <color=#rrggbb> markup")
        .Base<Graphic>()
        .Field("m_Text", &Text::m_Text, "The words")
        .Field("m_Font", &Text::m_Font, "The typeface (fonts/NAME.ttf)")
        .Field("m_fFontSize", &Text::m_fFontSize, "The letters' height in layout units")
        .Field("m_eAlignment", &Text::m_eAlignment, "Where the text sits in its rectangle")
        .Field("m_bWrap", &Text::m_bWrap, "Wraps at the rectangle's width")
        .Field("m_fLineSpacing", &Text::m_fLineSpacing, "Line spacing, 1 normal");
}

PB_REGISTER_TYPE(Text)

} // namespace pb
