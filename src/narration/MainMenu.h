#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class ReadingSpeed;
class Text;
class TextBoxLayout;

// The main menu's switches, each showing its setting on its label: the words
// and the voice ("On" or "Off"), the reading speed ("100%", "85%", "70%";
// its button is hidden where the build cannot read slower) and the words'
// size ("A" or "A+"). The settings are the book's; ReadingMemory keeps them.
class MainMenu : public Behaviour {
public:
    static void Reflect(TypeBuilder<MainMenu>& t);
    void Awake() override;
    void LateUpdate() override;

    void ToggleWords();
    void ToggleVoice();
    void NextReadingSpeed();
    void ToggleTextSize();

    // Authored.
    Ref<Text> m_WordsButtonText;
    Ref<Text> m_VoiceButtonText;
    Ref<Text> m_SpeedButtonText;
    Ref<Text> m_TextSizeButtonText;
    Ref<ReadingSpeed> m_ReadingSpeed;
    Ref<TextBoxLayout> m_TextBoxLayout;
};

} // namespace pb
