/*
 * Refits the canvas on waking and again on every Update, so a changed screen size is picked up
 * without an event.
 */
#include "book/BookAreaFitter.h"
#include "platform/app/Application.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Canvas.h"

namespace pb {

void BookAreaFitter::Reflect(TypeBuilder<BookAreaFitter>& t) {
    t.Describe("Keeps the book area at 16:9 inside the screen, letterboxed");
}
PB_REGISTER_TYPE(BookAreaFitter)

void BookAreaFitter::Awake() { Fit(); }
void BookAreaFitter::Update() { Fit(); }

void BookAreaFitter::Fit() {
    Canvas* c = GetComponent<Canvas>();
    if (!c) return;
    // A height of zero counts as 1, which avoids dividing by zero.
    const float aspect = static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height() > 0 ? Screen::Height() : 1);
    c->SetMatchWidthOrHeight(aspect >= 16.0f / 9.0f ? 1.0f : 0.0f);
}

} // namespace pb
