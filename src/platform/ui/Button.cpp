/*
 * Turns pointer clicks and direct calls of Press into calls of the click hook list, and keeps the
 * target graphic's tint in step with two flags, interactable and pressed. The handlers for press
 * and release change the pressed flag and then have ApplyTint work out the colour; that flag has
 * no say in whether a click counts.
 */
#include "platform/ui/Button.h"

#include "platform/data/Reflect.h"
#include "platform/ui/Graphic.h"

namespace pb {

Graphic* Button::TargetGraphic() const {
    if (Graphic* g = m_TargetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

void Button::SetInteractable(bool b) {
    m_bInteractable = b;
    if (!b) m_bPressed = false;
    ApplyTint();
}

void Button::ApplyTint() {
    Graphic* g = TargetGraphic();
    if (!g) return;
    // Disabled wins over pressed, and pressed over normal.
    g->SetTintColor(!m_bInteractable ? m_DisabledColor : m_bPressed ? m_PressedColor : m_NormalColor);
}

void Button::Awake() { ApplyTint(); }

// Forgets a press in progress, so the button does not come back still tinted as held.
void Button::OnDisable() {
    m_bPressed = false;
    ApplyTint();
}

void Button::OnPointerDown(const PointerEventData& e) {
    if (!m_bInteractable || e.button != PointerEventData::InputButton::Left) return;
    m_bPressed = true;
    ApplyTint();
}

void Button::OnPointerUp(const PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    m_bPressed = false;
    ApplyTint();
}

void Button::OnPointerClick(const PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) Press();
}

// Tests the state itself, since a key can call it without a pointer event.
void Button::Press() {
    if (m_bInteractable && IsActiveAndEnabled()) m_OnClick.Invoke();
}

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Describe("A button: calls its list when clicked")
        .Field("m_OnClick", &Button::m_OnClick, "Calls made when the button is clicked")
        .Field("m_bInteractable", &Button::m_bInteractable, "Takes clicks")
        .Field("m_TargetGraphic", &Button::m_TargetGraphic, "The graphic tinted by the button's state")
        .Field("m_NormalColor", &Button::m_NormalColor, "Its tint at rest")
        .Field("m_PressedColor", &Button::m_PressedColor, "Its tint while pressed")
        .Field("m_DisabledColor", &Button::m_DisabledColor, "Its tint when it takes no clicks")
        .Method("SetInteractable", &Button::SetInteractable, "Takes clicks (true) or not (false)");
}

PB_REGISTER_TYPE(Button)

} // namespace pb
