#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/math/Vec.h"

namespace pb {

// A sound hotspot: a rectangle of the page picture (pixels, y from the top)
// that plays its clip when touched, with a cool-down so that a sound is not
// restarted while most of it still plays.
class PageSoundEffect : public Behaviour {
public:
    static constexpr float COOL_DOWN_SHARE_OF_CLIP = 0.6f;
    static void Reflect(TypeBuilder<PageSoundEffect>& t);
    void Update() override;

    bool CanPlaySound() const { return m_fTimeBeforeCanPlayAgain <= 0; }
    void SoundPlayed();

    // Authored.
    AudioClipRef m_Sound;
    Vec2 m_TopLeftTextureCoords;
    Vec2 m_BottomRightTextureCoords;
    Vec2 m_TextureSize{1920, 1080};
    bool m_bAllowPitchVar = false;

    // Runtime state.
    float m_fTimeBeforeCanPlayAgain = 0;
};

} // namespace pb
