#pragma once
// The size of the printed words, chosen on the title page: normal or large.
// Normal words lie in each page's text box exactly as the page places it.
// Large words keep the box's place and width and grow it downwards until
// every passage of the page fits whole (no line cut off, no word broken
// between its letters), measured with the layout that draws them at the size
// the screen gives them; past m_fMaxHeight the words are made a little
// smaller instead. The box stays within the page's width, clear of the round
// buttons at its corners. Put it on the text box:
//
//   {"type": "TextBoxLayout", "fields": {"m_Text": "#text-box-text", "m_fNormalFontSize": 0.42,
//                                        "m_fLargeFontSize": 0.56, "m_fMaxHeight": 4}}
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include "platform/math/Vec.h"

#include <string>
#include <vector>

namespace pb {

class NarrationElement;
class Page;
class RectTransform;
class Text;

class TextBoxLayout : public Behaviour {
public:
    PB_ENUM_CLASS(TEXT_SIZE, NORMAL, LARGE)
    static void Reflect(TypeBuilder<TextBoxLayout>& t);
    void Awake() override;
    void LateUpdate() override;

    TEXT_SIZE Size() const { return m_eSize; }
    void SetSize(TEXT_SIZE eSize);
    // The title's button.
    void ToggleSize();
    // The box placed for a page from its slot (the page's InitTextBox): fitted
    // to every passage the page holds.
    void PlaceForPage(const RectTransform& slot, Page& page);
    // The font size the words have now.
    float FontSize() const { return m_fFontSize; }

    // Authored.
    Ref<Text> m_Text;
    float m_fNormalFontSize = 0.42f;
    float m_fLargeFontSize = 0.56f;
    float m_fMaxHeight = 4.0f;

private:
    void Refit();
    void AddText(const std::string& text);

    // Runtime state.
    TEXT_SIZE m_eSize = TEXT_SIZE::NORMAL;
    float m_fFontSize = 0;
    bool m_bPlaced = false;
    Vec2 m_SlotSize;
    std::vector<std::string> m_Texts; // the page's passages, as printed
    std::string m_LastShown;          // the box's text when last looked at
    unsigned m_uScreenGeneration = 0;
    std::vector<NarrationElement*> m_Scratch;
};

} // namespace pb
