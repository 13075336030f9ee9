/*
 * Sends a pointer click to one of two authored call lists, chosen by the button that made it. A
 * button that is neither left nor right fails both tests, and the click calls nothing.
 */
#include "activities/LeftRightClick.h"
#include "platform/data/Reflect.h"

namespace pb {

void LeftRightClick::Reflect(TypeBuilder<LeftRightClick>& t) {
    t.Describe("Calls one list on a left click and another on a right click")
        .Field("m_LeftClickEvent", &LeftRightClick::m_LeftClickEvent, "Calls made on a left click")
        .Field("m_RightClickEvent", &LeftRightClick::m_RightClickEvent, "Calls made on a right click");
}
PB_REGISTER_TYPE(LeftRightClick)

void LeftRightClick::OnPointerClick(const PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Right) m_RightClickEvent.Invoke();
    else if (e.button == PointerEventData::InputButton::Left) m_LeftClickEvent.Invoke();
}

} // namespace pb
