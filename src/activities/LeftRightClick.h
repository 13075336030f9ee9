#pragma once
#include "platform/core/Behaviour.h"
#include "platform/data/HookList.h"
#include "platform/ui/PointerHandlers.h"

namespace pb {

// A click on the object calls one list for the primary button (or a touch)
// and another for the secondary one; the middle button calls neither.
class LeftRightClick : public Behaviour, public PointerClickHandler {
public:
    static void Reflect(TypeBuilder<LeftRightClick>& t);
    void OnPointerClick(const PointerEventData& eventData) override;

    // Authored.
    HookList m_LeftClickEvent;
    HookList m_RightClickEvent;
};

} // namespace pb
