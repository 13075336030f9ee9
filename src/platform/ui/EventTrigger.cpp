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
    default: return m_OnPointerDown;
    }
}

void EventTrigger::Fire(EVENT_TYPE type, const PointerEventData& e) {
    if (IsActiveAndEnabled()) Entry(type).Invoke(e);
}

void EventTrigger::Reflect(TypeBuilder<EventTrigger>& t) {
    t.Field("m_OnPointerDown", &EventTrigger::m_OnPointerDown)
        .Field("m_OnPointerUp", &EventTrigger::m_OnPointerUp)
        .Field("m_OnPointerClick", &EventTrigger::m_OnPointerClick)
        .Field("m_OnBeginDrag", &EventTrigger::m_OnBeginDrag)
        .Field("m_OnDrag", &EventTrigger::m_OnDrag)
        .Field("m_OnEndDrag", &EventTrigger::m_OnEndDrag);
}

PB_REGISTER_TYPE(EventTrigger)

} // namespace pb
