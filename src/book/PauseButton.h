#pragma once
// The pause button: a tap holds the voice where it is, keeping the coloured
// words as they are; another lets it go on from that point. On the button
// object, beside its Button, whose click calls Toggle:
//
//   {"type": "PauseButton", "fields": {"m_PauseSprite": {"texture": "art/ui/pause.png"},
//                                      "m_ResumeSprite": {"texture": "art/ui/resume.png"}}}
//   "m_OnClick": [{"target": "#pause", "method": "Toggle"}]
//
// The face follows the book's state (TheBook::IsNarrationPaused): two bars
// while the voice reads, a play triangle while it is held, whatever ended the
// pause (a turn, another clip started). The book shows the button on the
// reading pages while the voice is on (TheBook::SetPauseButtonShown).
#include "platform/core/Behaviour.h"
#include <memory>

namespace pb {

class Sprite;

class PauseButton : public Behaviour {
public:
    static void Reflect(TypeBuilder<PauseButton>& t);
    void Awake() override;
    void Update() override;
    void Toggle();
    bool IsShowingPaused() const { return m_bShowingPaused; }

    // Authored.
    std::shared_ptr<Sprite> m_PauseSprite;
    std::shared_ptr<Sprite> m_ResumeSprite;

private:
    void ShowPaused(bool bPaused);

    // Runtime state.
    bool m_bShowingPaused = false;
};

} // namespace pb
