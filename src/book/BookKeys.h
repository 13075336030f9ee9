#pragma once
// The keyboard in the book. Put it on the book's object; give it the hint to
// show after a first Escape:
//
//   {"type": "BookKeys", "fields": {"m_CloseHint": "#close-hint"}}
//
// Right, Space and PageDown press the next-page button, Left, Backspace and
// PageUp the previous-page button, Home the home button: a key does what a
// click on its button does, and nothing where the button is hidden (no next
// page), mid-turn or while input is blocked. Escape (or the device's back
// key) closes the book at once on the title page; on the other pages only
// when pressed again within SECOND_PRESS_WINDOW seconds, the first press
// showing the hint for that long. While the credits' grown-up check asks,
// Escape closes it and no other key does anything. Lives in the book's
// container, so that the jigsaw screen answers its own keys.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include <cstdint>

namespace pb {

class BookKeys : public Behaviour {
public:
    static constexpr float SECOND_PRESS_WINDOW = 2.0f;
    static void Reflect(TypeBuilder<BookKeys>& t);
    void OnEnable() override;
    void Update() override;
    bool IsCloseHintShown() const { return m_fHintShownAt >= 0; }
    // What a click on one of the book's buttons does, and only where a click
    // could: the button shown, input not blocked, the button interactable.
    // The keys and the swipes go through it.
    static void PressButton(const Ref<GameObject>& button);

    // Authored.
    Ref<GameObject> m_CloseHint;

private:
    void OnBack();
    void ShowHint(bool bShow);

    // Runtime state.
    float m_fHintShownAt = -1; // game time; negative while the hint is down
    uint64_t m_uEnabledFrame = ~uint64_t{0};
};

} // namespace pb
