#pragma once
// A button: a click (press and release on it) calls its click hook list while
// it is interactable. It shows its state by tinting its target graphic (the
// graphic on its own object unless another is given): normal, pressed while
// held, disabled while not interactable.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/HookList.h"
#include "platform/math/Color.h"
#include "platform/ui/PointerHandlers.h"

namespace pb {

class Graphic;

class Button final : public Behaviour, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
public:
    HookList& OnClick() { return m_OnClick; }
    // What a click on it does (its click hook list while it is interactable
    // and active), for a key that stands for the button.
    void Press();
    void SetInteractable(bool b);
    bool IsInteractable() const { return m_bInteractable; }
    Graphic* TargetGraphic() const;
    Color NormalColor() const { return m_NormalColor; }
    Color PressedColor() const { return m_PressedColor; }
    Color DisabledColor() const { return m_DisabledColor; }

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;

    void Awake() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<Button>& t);

private:
    void ApplyTint();

    // Authored.
    HookList m_OnClick;
    bool m_bInteractable = true;
    Ref<Graphic> m_TargetGraphic;
    Color m_NormalColor = Color::White();
    Color m_PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color m_DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Runtime state.
    bool m_bPressed = false;
};

} // namespace pb
