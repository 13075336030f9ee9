#pragma once
// Pointer events of its object turned into hook lists, one per kind of event,
// bound in scene data ([{"target": "#book", "method": "OnPointerUpOnPage"}],
// each method taking the event) or by code at run time:
//   trigger->Entry(EventTrigger::DRAG).AddListener(this, [this](const PointerEventData& e) { Drag(e); });
// An object with a trigger receives every kind of pointer event, so the
// events stop here rather than going on to a parent.
#include "platform/core/Behaviour.h"
#include "platform/data/EnumTable.h"
#include "platform/data/HookList.h"
#include "platform/ui/PointerHandlers.h"

namespace pb {

class EventTrigger final : public Behaviour,
                           public PointerDownHandler,
                           public PointerUpHandler,
                           public PointerClickHandler,
                           public BeginDragHandler,
                           public DragHandler,
                           public EndDragHandler {
public:
    PB_ENUM(EVENT_TYPE, POINTER_DOWN, POINTER_UP, POINTER_CLICK, BEGIN_DRAG, DRAG, END_DRAG, EVENT_TYPE_MAX)

    EventHookList<PointerEventData>& Entry(EVENT_TYPE type);

    void OnPointerDown(const PointerEventData& e) override { Fire(POINTER_DOWN, e); }
    void OnPointerUp(const PointerEventData& e) override { Fire(POINTER_UP, e); }
    void OnPointerClick(const PointerEventData& e) override { Fire(POINTER_CLICK, e); }
    void OnBeginDrag(const PointerEventData& e) override { Fire(BEGIN_DRAG, e); }
    void OnDrag(const PointerEventData& e) override { Fire(DRAG, e); }
    void OnEndDrag(const PointerEventData& e) override { Fire(END_DRAG, e); }

    static void Reflect(TypeBuilder<EventTrigger>& t);

private:
    void Fire(EVENT_TYPE type, const PointerEventData& e);

    // Authored.
    EventHookList<PointerEventData> m_OnPointerDown, m_OnPointerUp, m_OnPointerClick, m_OnBeginDrag, m_OnDrag,
        m_OnEndDrag;
};

} // namespace pb
