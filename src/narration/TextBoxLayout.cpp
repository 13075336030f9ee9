#include "narration/TextBoxLayout.h"
#include "book/Page.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/app/Application.h"
#include "platform/data/Reflect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace pb {

namespace {
// Room kept below the last line, so that descenders never touch the paper's edge.
constexpr float BOTTOM_MARGIN = 0.08f;
// How much smaller the large words are made, step by step, when even the
// tallest box is too small for a passage.
constexpr float SHRINK_STEP = 0.95f;
} // namespace

void TextBoxLayout::Reflect(TypeBuilder<TextBoxLayout>& t) {
    t.Describe("The size of the printed words, normal or large; large words grow the text box downwards")
        .Field("m_Text", &TextBoxLayout::m_Text, "The text box's words")
        .Field("m_fNormalFontSize", &TextBoxLayout::m_fNormalFontSize, "The words' usual size, in units")
        .Field("m_fLargeFontSize", &TextBoxLayout::m_fLargeFontSize, "The words' large size, in units")
        .Field("m_fMaxHeight", &TextBoxLayout::m_fMaxHeight,
               "The tallest the box grows; past it the large words are made a little smaller")
        .Method("ToggleSize", &TextBoxLayout::ToggleSize, "Switches the words between normal and large");
}
PB_REGISTER_TYPE(TextBoxLayout)

// The box starts hidden: this runs when it is first shown, before its first fit.
void TextBoxLayout::Awake() {
    m_fFontSize = m_fNormalFontSize;
    if (Text* t = m_Text.Get()) t->SetFontSize(m_fFontSize);
}

void TextBoxLayout::SetSize(TEXT_SIZE eSize) {
    if (eSize == m_eSize) return;
    m_eSize = eSize;
    if (m_bPlaced) Refit();
}

void TextBoxLayout::ToggleSize() { SetSize(m_eSize == TEXT_SIZE::LARGE ? TEXT_SIZE::NORMAL : TEXT_SIZE::LARGE); }

void TextBoxLayout::AddText(const std::string& text) {
    if (std::find(m_Texts.begin(), m_Texts.end(), text) == m_Texts.end()) m_Texts.push_back(text);
}

void TextBoxLayout::PlaceForPage(const RectTransform& slot, Page& page) {
    m_bPlaced = true;
    m_SlotSize = slot.SizeDelta();
    m_Texts.clear();
    // Whatever the page may show: its passages (some live in the main
    // scene, with an activity), its hint and its activity's answers.
    if (const NarrationContainer* c = page.m_NarrationContainer.Get())
        for (int i = 0; i < c->Count(); ++i)
            if (const NarrationElement* e = c->At(i)) AddText(e->m_TheText);
    if (const NarrationElement* h = page.m_Hint.Get()) AddText(h->m_TheText);
    m_Scratch.clear();
    page.GetGameObject()->GetComponentsInChildren(m_Scratch, true);
    for (const NarrationElement* e : m_Scratch) AddText(e->m_TheText);
    Refit();
}

void TextBoxLayout::Refit() {
    Text* text = m_Text.Get();
    RectTransform* box = GetComponent<RectTransform>();
    if (!text || !box) return;
    m_uScreenGeneration = Screen::Generation();
    const RectTransform* inner = text->GetRectTransform();
    // The text lies inside the paper by its own offsets (its anchors span the box).
    const Vec2 inset = inner ? Vec2{-inner->SizeDelta().x, -inner->SizeDelta().y} : Vec2{};
    if (m_eSize == TEXT_SIZE::NORMAL) {
        m_fFontSize = m_fNormalFontSize;
        text->SetFontSize(m_fFontSize);
        box->SetSizeDelta(m_SlotSize);
        return;
    }
    const float width = m_SlotSize.x - inset.x;
    float size = m_fLargeFontSize;
    float height = m_SlotSize.y;
    for (;;) {
        float needed = 0;
        bool whole = true;
        for (const std::string& t : m_Texts) {
            const Text::Fit fit = text->Measure(t, width, size);
            needed = std::max(needed, fit.size.y);
            whole = whole && fit.wordsWhole;
        }
        height = std::max(m_SlotSize.y, needed + inset.y + BOTTOM_MARGIN);
        if ((height <= m_fMaxHeight && whole) || size * SHRINK_STEP < m_fNormalFontSize) break;
        size *= SHRINK_STEP;
    }
    m_fFontSize = size;
    text->SetFontSize(size);
    box->SetSizeDelta({m_SlotSize.x, std::min(height, std::max(m_fMaxHeight, m_SlotSize.y))});
}

// A text the page did not list (an activity's answer from elsewhere) gets
// room as soon as it is shown; a screen of another size rounds the words to
// other pixels, so the fit is measured again.
void TextBoxLayout::LateUpdate() {
    if (!m_bPlaced || m_eSize == TEXT_SIZE::NORMAL) return;
    if (Screen::Generation() != m_uScreenGeneration) {
        Refit();
        return;
    }
    Text* text = m_Text.Get();
    if (!text || text->GetText() == m_LastShown) return;
    m_LastShown = text->GetText();
    const std::string& plain = text->PlainText();
    // The colouring adds a space after the last word.
    const std::string_view own = !plain.empty() && plain.back() == ' ' ? std::string_view(plain).substr(0, plain.size() - 1)
                                                                        : std::string_view(plain);
    if (std::find(m_Texts.begin(), m_Texts.end(), own) != m_Texts.end()) return;
    m_Texts.emplace_back(own);
    Refit();
}

} // namespace pb
