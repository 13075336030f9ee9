#pragma once
#include "platform/core/Behaviour.h"

namespace pb {

class AudioSource;

// The theme tune: faded in from wherever its volume is, faded out to silence
// and paused; never started or stopped abruptly.
class Music : public Behaviour {
public:
    static constexpr float FADE_STEP = 0.05f;
    static inline Ref<Music> g_Inst;
    static void Reflect(TypeBuilder<Music>& t);
    void Awake() override;
    void OnDestroy() override;

    void PlayThemeTune();
    void StopThemeTune();
    // Steps a fade from the source's volume to fEnd takes.
    int FadeSteps(float fEnd) const;

    // Authored.
    float m_fFadeSpeed = 1.5f;

    // Runtime state.
    Ref<AudioSource> m_ThemeTuneAudioSource;

private:
    Routine CorFadeInMusic();
    Routine CorFadeOutMusic();
    Routine Fade(float fEnd);
};

} // namespace pb
