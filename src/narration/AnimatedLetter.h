#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class AudioSource;

// One letter of the title: it pops up from nothing to a peak scale, settles to
// the scale it was authored at, and throws a little burst with a sparkle.
class AnimatedLetter : public Behaviour {
public:
    static constexpr float GROW_TIME = 0.3f;     // from nothing to the peak
    static constexpr float SETTLED_TIME = 0.4f;  // back at the resting scale
    static constexpr float BURST_LIFETIME = 2.0f;
    static constexpr int LAST_MAIN_TITLE_LETTER = 14;
    static constexpr int FIRST_SUBTITLE_LETTER = 15;
    static constexpr int LAST_SUBTITLE_LETTER = 28;

    static void Reflect(TypeBuilder<AnimatedLetter>& t);
    void Awake() override;
    void Update() override;

    void StartAnimation(float fMaxScale, int iLetterIndex);
    // The sparkle rises from 0.5 to 2.0 across each word group; 1 past them.
    static float SparklePitch(int iLetterIndex);

    // Runtime state.
    float m_fDesiredScale = 1.0f;
    bool m_bAnimating = false;
    float m_fAnimTimer = 0.0f;
    float m_fMaxScale = 0.7f;
    Ref<AudioSource> m_AudioSource;

private:
    void SetScale(float s);
};

} // namespace pb
