#pragma once
// Text in a layout rectangle: a string with inline colour markup
// (<color=#rrggbb>…</color>), a font size in layout units, the graphic's
// colour for unmarked text, alignment and word wrapping. Laid out by a
// TextBlock at the size the rectangle has on its target, so it stays sharp at
// any resolution; a re-coloured word only rewrites vertex colours.
#include "platform/data/EnumTable.h"
#include "platform/ui/FontAsset.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/detail/TextBlock.h"

#include <memory>
#include <string>
#include <string_view>

namespace pb {

class Text final : public Graphic {
public:
    PB_ENUM(ALIGNMENT, UPPER_LEFT, UPPER_CENTER, UPPER_RIGHT, MIDDLE_LEFT, MIDDLE_CENTER, MIDDLE_RIGHT, LOWER_LEFT,
            LOWER_CENTER, LOWER_RIGHT, ALIGNMENT_MAX)

    const std::string& GetText() const { return m_Text; }
    void SetText(std::string_view s) { m_Text.assign(s.data(), s.size()); }
    void SetFontSize(float s) { m_fFontSize = s; }
    void SetAlignment(ALIGNMENT a) { m_eAlignment = a; }
    // Null: the book's typeface (FontAsset::DEFAULT_PATH).
    void SetFont(std::shared_ptr<FontAsset> f) { m_Font = std::move(f); }

    // The layout as last drawn (target pixels), for tests and tools.
    TextBlock& Block() { return m_Block; }

    // The text without its markup.
    const std::string& PlainText();
    // The word (numbered as the pieces of PlainText() between single spaces)
    // under a point of the rectangle's local plane, laid out where and as
    // the text was last drawn; -1 over blanks, between lines and outside the
    // text, and before it has been drawn.
    int WordAt(Vec2 localPoint);
    // The middle of a word's first box in the local plane; false when the
    // word has no box (an empty word, a word past the end, nothing drawn yet).
    bool WordCentre(int word, Vec2& localPoint);
    // A word's first box in the local plane (y up).
    bool WordBox(int word, Rect& localBox);

    // How another text would lie in this one's place: laid out by the same
    // code at the size it would be drawn now, `width` layout units wide, at
    // font size `fontSize`.
    struct Fit {
        Vec2 size;              // layout units, the widest line by all lines
        int lines = 0;
        bool wordsWhole = true; // no word had to be broken between its characters
    };
    Fit Measure(std::string_view text, float width, float fontSize);
    // Target pixels per layout unit as it would be drawn now (its canvas's
    // scale, with the scales between them); 0 outside a canvas.
    float PixelsPerUnit() const;

    void Awake() override;
    static void Reflect(TypeBuilder<Text>& t);

protected:
    void DrawGraphic(CanvasDrawContext& ctx, Color color, Vec2 offset, bool shadow) override;

private:
    bool Prepare(CanvasDrawContext& ctx);
    // Between the local plane and the block's target pixels.
    bool LocalToBlock(Vec2 local, Vec2& block);
    bool BlockToLocal(Vec2 block, Vec2& local);

    // Authored.
    std::string m_Text;
    std::shared_ptr<FontAsset> m_Font;
    float m_fFontSize = 0.5f;
    ALIGNMENT m_eAlignment = UPPER_LEFT;
    bool m_bWrap = true;
    float m_fLineSpacing = 1.0f;

    // Runtime state.
    TextBlock m_Block;
    TextBlock m_Measure; // Measure's, so that measuring leaves the drawn layout alone
    std::shared_ptr<FontAsset> m_Used;
};

} // namespace pb
