#include "book/BookGestures.h"
#include "book/BookKeys.h"
#include "book/TheBook.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"

namespace pb {

void BookGestures::Reflect(TypeBuilder<BookGestures>& t) {
    t.Describe("The book's swipes: right to left presses the next-page button, left to right the previous");
}
PB_REGISTER_TYPE(BookGestures)

bool BookGestures::IsAThingOfItsOwn(const GameObject* pressed) {
    for (const Transform* t = pressed ? &pressed->GetTransform() : nullptr; t; t = t->Parent()) {
        GameObject* go = t->GetGameObject();
        if (go->GetComponent<Button>()) return true;
        for (const auto& c : go->Components()) {
            // A trigger takes every kind of event; it drags something only when told what to do with a drag.
            if (auto* trigger = dynamic_cast<EventTrigger*>(c.get())) {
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
    if (g->gesture == G::SwipeLeft)
        BookKeys::PressButton(book->m_NextPageButton);
    else if (g->gesture == G::SwipeRight)
        BookKeys::PressButton(book->m_PrevPageButton);
}

} // namespace pb
