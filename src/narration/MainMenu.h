#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class Text;

// The main menu's words and voice switches, each showing its setting as "On"
// or "Off". The settings are the book's; nothing is kept between runs.
class MainMenu : public Behaviour {
public:
    static void Reflect(TypeBuilder<MainMenu>& t);
    void LateUpdate() override;

    void ToggleWords();
    void ToggleVoice();

    Ref<Text> m_WordsButtonText;
    Ref<Text> m_VoiceButtonText;
};

} // namespace pb
