#pragma once
// The book's gestures (EventSystem.h tells a swipe from a drag). Put it on
// the book's object beside BookKeys:
//
//   {"type": "BookGestures"}
//
// A swipe from right to left presses the next-page button, from left to
// right the previous-page button, so a swipe turns exactly where and when a
// click on the button would (not mid-turn, not while input is blocked, not
// where the page offers no such button). A gesture that begins on a button
// or on something that is dragged (a garment) is that thing's, not the
// book's. Lives in the book's container: the jigsaw's pieces are the
// jigsaw's.
#include "platform/core/Behaviour.h"

namespace pb {

class GameObject;

class BookGestures : public Behaviour {
public:
    static void Reflect(TypeBuilder<BookGestures>& t);
    void Update() override;
    // Whether the object pressed, or one above it, is a button or is dragged.
    static bool IsAThingOfItsOwn(const GameObject* pressed);
};

} // namespace pb
