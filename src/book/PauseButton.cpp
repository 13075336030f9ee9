/*
 * Turns a tap into holding or resuming the narration of TheBook::g_Inst and keeps the button's
 * picture in step with it. The book holds the real state; m_bShowingPaused only remembers which
 * face is up, so Update can compare the two and swap the sprite on a change alone.
 */
#include "book/PauseButton.h"
#include "book/TheBook.h"
#include "platform/data/Reflect.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UIImage.h"

namespace pb {

void PauseButton::Reflect(TypeBuilder<PauseButton>& t) {
    t.Describe("The pause button: a tap holds the voice where it is, another lets it go on")
        .Field("m_PauseSprite", &PauseButton::m_PauseSprite, "The face while the voice reads (two bars)")
        .Field("m_ResumeSprite", &PauseButton::m_ResumeSprite, "The face while the voice is held (a play triangle)")
        .Method("Toggle", &PauseButton::Toggle, "The button's click: holds the voice, or lets it go on");
}
PB_REGISTER_TYPE(PauseButton)

void PauseButton::Awake() { ShowPaused(false); }

void PauseButton::Update() {
    const TheBook* book = TheBook::g_Inst.Get();
    const bool paused = book && book->IsNarrationPaused();
    // Whatever ended a pause (a turn, another clip started), the face follows.
    if (paused != m_bShowingPaused) ShowPaused(paused);
}

void PauseButton::Toggle() {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    if (book->IsNarrationPaused())
        book->ResumeNarration();
    else
        book->PauseNarration();
    // Asks the book again instead of assuming the tap worked, so the face shows the state the book
    // is really in.
    ShowPaused(book->IsNarrationPaused());
}

void PauseButton::ShowPaused(bool bPaused) {
    m_bShowingPaused = bPaused;
    if (UIImage* img = GetComponent<UIImage>()) img->SetSprite(bPaused ? m_ResumeSprite : m_PauseSprite);
}

} // namespace pb
