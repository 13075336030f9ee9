#include "platform/ui/Text.h"

#include "platform/core/Debug.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/Reflect.h"
#include "platform/ui/detail/CanvasDrawContext.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace pb {

namespace {
std::shared_ptr<FontAsset> DefaultFont() {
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
    float x0 = q[0].x, y0 = q[0].y, x1 = q[0].x, y1 = q[0].y;
    for (const Vec2& v : q) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    const float h = rt->GetRect().height;
    if (h <= 0 || y1 <= y0) return false;
    TextStyle style;
    style.size = std::max(1, static_cast<int>(std::lround(m_fFontSize * (y1 - y0) / h)));
    // Unmarked text takes the graphic's colour; marked words keep theirs, and
    // the graphic's alpha fades both when drawn.
    const Color c = m_Color * m_Tint;
    style.color = {c.r, c.g, c.b, 1.0f};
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
    if (shadow) m_Block.Draw(ctx.device, color, offset, true);
    else m_Block.Draw(ctx.device, {1, 1, 1, color.a}, offset, false);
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
