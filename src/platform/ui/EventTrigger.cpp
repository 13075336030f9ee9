/*
 * Forwards each of the six pointer callbacks to a hook list of its own. The overrides all go
 * through Fire, which drops the event unless the component is active and enabled, and otherwise
 * invokes the list that Entry selects.
 */
#include "platform/ui/EventTrigger.h"

#include "platform/data/Reflect.h"

namespace pb {

EventHookList<PointerEventData>& EventTrigger::Entry(EVENT_TYPE type) {
    switch (type) {
    case POINTER_UP: return m_OnPointerUp;
    case POINTER_CLICK: return m_OnPointerClick;
    case BEGIN_DRAG: return m_OnBeginDrag;
    case DRAG: return m_OnDrag;
    case END_DRAG: return m_OnEndDrag;
    // POINTER_DOWN has no case of its own and lands here, as does EVENT_TYPE_MAX, so the returned
    // reference always has a list behind it.
    default: return m_OnPointerDown;
    }
}

void EventTrigger::Fire(EVENT_TYPE type, const PointerEventData& e) {
    if (IsActiveAndEnabled()) Entry(type).Invoke(e);
}

void EventTrigger::Reflect(TypeBuilder<EventTrigger>& t) {
    t.Describe("Calls lists on pointer events on this object")
        .Field("m_OnPointerDown", &EventTrigger::m_OnPointerDown, "Calls made when a pointer goes down on it")
        .Field("m_OnPointerUp", &EventTrigger::m_OnPointerUp, "Calls made when the pointer goes up")
        .Field("m_OnPointerClick", &EventTrigger::m_OnPointerClick, "Calls made on a click")
        .Field("m_OnBeginDrag", &EventTrigger::m_OnBeginDrag, "Calls made when a drag starts")
        .Field("m_OnDrag", &EventTrigger::m_OnDrag, "Calls made as it is dragged")
        .Field("m_OnEndDrag", &EventTrigger::m_OnEndDrag, "Calls made when the drag ends");
}

PB_REGISTER_TYPE(EventTrigger)

} // namespace pb
