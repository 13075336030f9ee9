#include "narration/Music.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/Reflect.h"
#include <cmath>

namespace pb {

void Music::Reflect(TypeBuilder<Music>& t) {
    t.Describe("The theme tune's player (the audio source on the same object)")
        .Field("m_fFadeSpeed", &Music::m_fFadeSpeed, "How fast the tune fades in and out, in volume per second")
        .Method("PlayThemeTune", &Music::PlayThemeTune, "Fades the theme tune in")
        .Method("StopThemeTune", &Music::StopThemeTune, "Fades the theme tune out");
}
PB_REGISTER_TYPE(Music)

void Music::Awake() {
    BindInstance(g_Inst, this);
    m_ThemeTuneAudioSource = GetComponent<AudioSource>();
    if (AudioSource* s = m_ThemeTuneAudioSource.Get()) {
        s->SetVolume(0.0f);
        // The title starts the tune in its first frame: decoding its half a
        // minute of Ogg there would hold that frame up by as long as making
        // the rest of the book's objects and drawing the title take together.
        AudioClip::DecodeAhead(s->Clip());
    }
}

void Music::OnDestroy() { ReleaseInstance(g_Inst, this); }

void Music::PlayThemeTune() {
    StopRoutines("CorFadeOutMusic");
    StartRoutine("CorFadeInMusic", CorFadeInMusic());
}

void Music::StopThemeTune() {
    StopRoutines("CorFadeInMusic");
    AudioSource* s = m_ThemeTuneAudioSource.Get();
    if (s && s->IsPlaying()) StartRoutine("CorFadeOutMusic", CorFadeOutMusic());
}

int Music::FadeSteps(float fEnd) const {
    const AudioSource* s = m_ThemeTuneAudioSource.Get();
    const float start = s ? s->Volume() : 0.0f;
    return static_cast<int>(std::fabs(fEnd - start) * m_fFadeSpeed / FADE_STEP) + 1;
}

Routine Music::CorFadeInMusic() { return Fade(1.0f); }
Routine Music::CorFadeOutMusic() { return Fade(0.0f); }

Routine Music::Fade(float fEnd) {
    AudioSource* s = m_ThemeTuneAudioSource.Get();
    if (!s) co_return;
    const bool fadeIn = fEnd > 0.5f;
    if (fadeIn && !s->IsPlaying()) {
        // After a fade-out the tune is paused: carry on from there.
        if (s->IsPaused()) s->UnPause();
        else s->Play();
    }
    const float start = s->Volume();
    const int n = FadeSteps(fEnd);
    for (int i = 0; i < n; ++i) {
        if (AudioSource* src = m_ThemeTuneAudioSource.Get())
            src->SetVolume(start + (fEnd - start) * static_cast<float>(i + 1) / static_cast<float>(n));
        co_await WaitSeconds(FADE_STEP);
    }
    if (AudioSource* src = m_ThemeTuneAudioSource.Get()) {
        src->SetVolume(fEnd);
        if (!fadeIn) src->Pause();
    }
}

} // namespace pb
