/*
 * Each frame, turns the gesture the event system reports into a press of a page button or into
 * showing the page strip. Update drops the gesture when the book is missing or busy turning, then
 * asks IsAThingOfItsOwn about the object first pressed, and only then acts. Swipes to the side go
 * through BookKeys::PressButton and so pass its checks; the strip is shown directly, without them.
 */
#include "book/BookGestures.h"
#include "book/BookKeys.h"
#include "book/PageStrip.h"
#include "book/TheBook.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"

namespace pb {

void BookGestures::Reflect(TypeBuilder<BookGestures>& t) {
    t.Describe("The book's swipes: right to left presses the next-page button, left to right the previous")
        .Field("m_PageStrip", &BookGestures::m_PageStrip, "The page strip a long press or an upward swipe opens");
}
PB_REGISTER_TYPE(BookGestures)

bool BookGestures::IsAThingOfItsOwn(const GameObject* pressed) {
    // Climbs from the pressed object to the root, so a press on a label inside a button counts as
    // the button's. A null object skips the loop and gives false, which leaves the gesture to the
    // book.
    for (const Transform* t = pressed ? &pressed->GetTransform() : nullptr; t; t = t->Parent()) {
        GameObject* go = t->GetGameObject();
        if (go->GetComponent<Button>() || go->GetComponent<PageStrip>()) return true;
        for (const auto& c : go->Components()) {
            // A trigger takes every kind of event; it drags something only when told what to do with a drag.
            if (auto* trigger = dynamic_cast<EventTrigger*>(c.get())) {
                // One bound drag call of the three is enough. A trigger with none of them does not
                // end the search: the other components and the parents are still looked at.
                if (trigger->Entry(EventTrigger::BEGIN_DRAG).HasBoundCall() ||
                    trigger->Entry(EventTrigger::DRAG).HasBoundCall() ||
                    trigger->Entry(EventTrigger::END_DRAG).HasBoundCall())
                    return true;
            } else if (dynamic_cast<DragHandler*>(c.get())) {
                return true;
            }
        }
    }
    return false;
}

void BookGestures::Update() {
    const PointerEventData* g = EventSystem::FrameGesture();
    TheBook* book = TheBook::g_Inst.Get();
    // While a turn waits for its page, the book answers no gesture, as no key.
    if (!g || !book || book->m_eTurningState != TheBook::TURNING_STATE::IDLE) return;
    if (IsAThingOfItsOwn(g->rawPointerPress.Get())) return;
    using G = PointerEventData::Gesture;
    PageStrip* strip = m_PageStrip.Get();
    switch (g->gesture) {
    case G::SwipeLeft: BookKeys::PressButton(book->m_NextPageButton); break;
    case G::SwipeRight: BookKeys::PressButton(book->m_PrevPageButton); break;
    case G::SwipeUp:
        if (strip && strip->IsAtBottomEdge(g->pressPosition)) strip->Show();
        break;
    case G::LongPress:
        if (strip) strip->Show();
        break;
    default: break;
    }
}

} // namespace pb
