#include "narration/MainMenu.h"
#include "book/TheBook.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Text.h"

namespace pb {

void MainMenu::Reflect(TypeBuilder<MainMenu>& t) {
    t.Describe("The title page's menu: the words and voice switches")
        .Field("m_WordsButtonText", &MainMenu::m_WordsButtonText, "The label saying whether the words are on")
        .Field("m_VoiceButtonText", &MainMenu::m_VoiceButtonText, "The label saying whether the voice is on")
        .Method("ToggleWords", &MainMenu::ToggleWords, "Switches the printed words on or off")
        .Method("ToggleVoice", &MainMenu::ToggleVoice, "Switches the narrating voice on or off");
}
PB_REGISTER_TYPE(MainMenu)

void MainMenu::ToggleWords() {
    if (TheBook* b = TheBook::g_Inst.Get()) b->m_bWantText = !b->m_bWantText;
}

void MainMenu::ToggleVoice() {
    if (TheBook* b = TheBook::g_Inst.Get()) b->m_bWantVoice = !b->m_bWantVoice;
}

// After every update, so that a switch pressed by anything this frame shows
// its new label in this frame's drawing.
void MainMenu::LateUpdate() {
    const TheBook* b = TheBook::g_Inst.Get();
    if (!b) return;
    if (Text* t = m_WordsButtonText.Get()) t->SetText(b->m_bWantText ? "On" : "Off");
    if (Text* t = m_VoiceButtonText.Get()) t->SetText(b->m_bWantVoice ? "On" : "Off");
}

} // namespace pb
