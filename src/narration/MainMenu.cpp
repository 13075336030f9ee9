/*
 * Connects the title page's switches to the settings they change. The click methods only alter the
 * setting, held by TheBook, ReadingSpeed or TextBoxLayout, and don't touch the labels. LateUpdate
 * reads the settings back every frame and writes the labels, so a change made elsewhere shows up
 * too. No copy of a setting is kept here.
 */
#include "narration/MainMenu.h"
#include "book/TheBook.h"
#include "narration/ReadingSpeed.h"
#include "narration/TextBoxLayout.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Text.h"

#include <string>

namespace pb {

void MainMenu::Reflect(TypeBuilder<MainMenu>& t) {
    t.Describe("The title page's menu: the words and voice switches, the reading speed and the words' size")
        .Field("m_WordsButtonText", &MainMenu::m_WordsButtonText, "The label saying whether the words are on")
        .Field("m_VoiceButtonText", &MainMenu::m_VoiceButtonText, "The label saying whether the voice is on")
        .Field("m_SpeedButtonText", &MainMenu::m_SpeedButtonText, "The label saying the reading speed")
        .Field("m_TextSizeButtonText", &MainMenu::m_TextSizeButtonText, "The label saying the words' size")
        .Field("m_ReadingSpeed", &MainMenu::m_ReadingSpeed, "The book's reading speed, which the speed button steps")
        .Field("m_TextBoxLayout", &MainMenu::m_TextBoxLayout, "The text box's layout, which the size button changes")
        .Method("ToggleWords", &MainMenu::ToggleWords, "Switches the printed words on or off")
        .Method("ToggleVoice", &MainMenu::ToggleVoice, "Switches the narrating voice on or off")
        .Method("NextReadingSpeed", &MainMenu::NextReadingSpeed, "Steps to the next reading speed")
        .Method("ToggleTextSize", &MainMenu::ToggleTextSize, "Switches the words between their usual and large size");
}
PB_REGISTER_TYPE(MainMenu)

// A build without a stretcher offers one speed only: no button for it.
void MainMenu::Awake() {
    // The label's parent is taken to be the button, so hiding the parent removes the label and its
    // button together.
    if (Text* label = m_SpeedButtonText.Get(); label && !ReadingSpeed::IsOffered())
        if (Transform* button = label->GetTransform().Parent()) button->GetGameObject()->SetActive(false);
}

void MainMenu::ToggleWords() {
    // Flips the book's own flag; without a book the click does nothing.
    if (TheBook* b = TheBook::g_Inst.Get()) b->m_bWantText = !b->m_bWantText;
}

void MainMenu::ToggleVoice() {
    if (TheBook* b = TheBook::g_Inst.Get()) b->m_bWantVoice = !b->m_bWantVoice;
}

void MainMenu::NextReadingSpeed() {
    // Which speed comes next is decided by ReadingSpeed; the menu only reads the result through
    // Percent.
    if (ReadingSpeed* s = m_ReadingSpeed.Get()) s->NextSpeed();
}

void MainMenu::ToggleTextSize() {
    if (TextBoxLayout* l = m_TextBoxLayout.Get()) l->ToggleSize();
}

// After every update, so that a switch pressed by anything this frame shows
// its new label in this frame's drawing.
void MainMenu::LateUpdate() {
    // Without a book all four labels keep their last text, including the speed and size, which
    // don't come from it.
    const TheBook* b = TheBook::g_Inst.Get();
    if (!b) return;
    if (Text* t = m_WordsButtonText.Get()) t->SetText(b->m_bWantText ? "On" : "Off");
    if (Text* t = m_VoiceButtonText.Get()) t->SetText(b->m_bWantVoice ? "On" : "Off");
    // Needs both the label and the reading speed; if either is missing, the label is left as it
    // is.
    if (Text* t = m_SpeedButtonText.Get(); t && m_ReadingSpeed) {
        const int p = m_ReadingSpeed->Percent();
        // Any value other than 100 or 85 shows as 70%, so a new speed step needs a case here.
        t->SetText(p == 100 ? "100%" : p == 85 ? "85%" : "70%");
    }
    if (Text* t = m_TextSizeButtonText.Get(); t && m_TextBoxLayout)
        t->SetText(m_TextBoxLayout->Size() == TextBoxLayout::TEXT_SIZE::LARGE ? "A+" : "A");
}

} // namespace pb
