#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"

namespace pb {

// Moves a figure of the hero from a start placement to an end placement once
// triggered, waiting through the first half of the move and easing in over
// the second; on arrival its eyes shift from their start to their end look.
// The figure (with its eyes) is drawn only from the frame it starts to move:
// the door and the blanket in front of it are smaller than he is, so a figure
// waiting behind them would show his hat tip and ears.
class AnimateTobbinTransform : public Behaviour {
public:
    PB_ENUM_CLASS(STATE, AT_START, MOVING_TO_DEST, AT_DESTINATION)

    static void Reflect(TypeBuilder<AnimateTobbinTransform>& t);
    void Start() override;
    void Update() override;

    void Trigger();
    void Reset();
    void GoToEndPos();
    bool IsShown() const { return m_bShown; }
    // Still 0 for the first half of the duration, then a quarter sine up to 1.
    static float EaseFactor(float fElapsed, float fDuration);

    // Authored.
    Ref<Transform> m_Start;
    Ref<Transform> m_End;
    float m_fTimeToDestination = 0.8f;
    float m_fEyeTimeToDest = 0.5f;
    Ref<Transform> m_Eyes;
    Ref<Transform> m_EyesStartPos;
    Ref<Transform> m_EyesEndPos;
    STATE m_eState = STATE::AT_START;

    // Runtime state.
    float m_fInternalTimer = 0.0f;
    float m_fEyesTimer = 0.0f;

private:
    void PlaceAt(const Transform* xMarker, const Transform* xEyesMarker);
    // Draws the figure and its eyes, or not.
    void Show(bool bShow);

    // Runtime state.
    bool m_bShown = true;
};

} // namespace pb
