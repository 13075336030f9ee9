#include "narration/MainMenu.h"
#include "book/TheBook.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Text.h"

namespace pb {

void MainMenu::Reflect(TypeBuilder<MainMenu>& t) {
    t.Field("m_WordsButtonText", &MainMenu::m_WordsButtonText)
        .Field("m_VoiceButtonText", &MainMenu::m_VoiceButtonText)
        .Method("ToggleWords", &MainMenu::ToggleWords)
        .Method("ToggleVoice", &MainMenu::ToggleVoice);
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
