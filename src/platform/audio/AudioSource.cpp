/*
 * Connects a scene object's sound settings to a voice in the mixer. Voice() makes the connection
 * on first need and copies the authored fields into it; the setters and the play calls go through
 * it, while stopping, pausing and resuming use m_Voice as it stands. Starting or resuming a sound
 * needs the object active and the source enabled, and a refused call is dropped, not kept for
 * later. The fields hold the settings, so they survive without a mixer.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/detail/AudioSystem.h"
#include "platform/core/Debug.h"
#include "platform/data/Reflect.h"

namespace pb {

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Describe("A sound source: plays a clip, only while its object is active")
        .Field("m_Clip", &AudioSource::m_Clip, "The clip (sounds/NAME.ogg, narration/NAME.ogg)");
    t.Field("m_fVolume", &AudioSource::m_fVolume, "Volume, 0 to 1");
    t.Field("m_fPitch", &AudioSource::m_fPitch, "Pitch, 1 as recorded");
    t.Field("m_bLoop", &AudioSource::m_bLoop, "Plays over and over");
    t.Field("m_bPlayOnAwake", &AudioSource::m_bPlayOnAwake, "Plays as soon as its object is created");
    t.Method("Play", &AudioSource::Play, "Plays from the start");
    t.Method("PlayDelayed", &AudioSource::PlayDelayed, "Plays after the given seconds");
    t.Method("Stop", &AudioSource::Stop, "Stops");
    t.Method("Pause", &AudioSource::Pause, "Pauses");
    t.Method("UnPause", &AudioSource::UnPause, "Goes on after a pause");
}
PB_REGISTER_TYPE(AudioSource)

MixerVoice& AudioSource::Voice() {
    // An invalid voice is asked for again at the next call, so a source that found the mixer full,
    // or no audio system yet, can still connect later.
    if (!m_Voice.Valid()) {
        if (AudioSystem* sys = AudioSystem::Get()) {
            m_Voice = sys->CreateVoice();
            if (!m_Voice.Valid()) {
                Debug::LogWarning("audio: every mixer voice is taken; the source on \"" + GetGameObject()->Name() +
                                  "\" stays silent");
            }
            m_Voice.SetClip(m_Clip);
            m_Voice.SetVolume(m_fVolume);
            m_Voice.SetPitch(m_fPitch);
            m_Voice.SetLoop(m_bLoop);
            // Scene data may hold any number; keep what the mixer keeps.
            m_fVolume = m_Voice.Valid() ? m_Voice.Volume() : m_fVolume;
            m_fPitch = m_Voice.Valid() ? m_Voice.Pitch() : m_fPitch;
        }
    }
    return m_Voice;
}

void AudioSource::SetClip(AudioClipRef clip) {
    // The field is set before Voice(), because a first connection copies the clip from it.
    m_Clip = std::move(clip);
    Voice().SetClip(m_Clip);
}

// Stores what the mixer kept, not what was asked, so that Volume() agrees with what is heard;
// without a voice the number is kept as given.
void AudioSource::SetVolume(float fVolume) {
    MixerVoice& v = Voice();
    v.SetVolume(fVolume);
    m_fVolume = v.Valid() ? v.Volume() : fVolume;
}

void AudioSource::SetPitch(float fPitch) {
    MixerVoice& v = Voice();
    v.SetPitch(fPitch);
    m_fPitch = v.Valid() ? v.Pitch() : fPitch;
}

void AudioSource::SetLoop(bool bLoop) {
    m_bLoop = bLoop;
    Voice().SetLoop(bLoop);
}

void AudioSource::Play() {
    if (IsActiveAndEnabled()) Voice().Play();
}

void AudioSource::PlayDelayed(float fDelay) {
    if (IsActiveAndEnabled()) Voice().PlayDelayed(fDelay);
}

void AudioSource::PlayOneShot(AudioClipRef clip, float fVolumeScale) {
    if (IsActiveAndEnabled()) Voice().PlayOneShot(std::move(clip), fVolumeScale);
}

// Uses m_Voice directly: a source that has no voice has nothing to stop, and should not take one
// for it.
void AudioSource::Stop() { m_Voice.Stop(); }
void AudioSource::Pause() { m_Voice.Pause(); }
void AudioSource::UnPause() {
    if (IsActiveAndEnabled()) m_Voice.UnPause();
}

// Gives 0 when there is no audio system, so check before dividing by it.
int AudioSource::OutputSampleRate() {
    AudioSystem* sys = AudioSystem::Get();
    return sys ? sys->OutputSampleRate() : 0;
}

void AudioSource::Awake() { Voice(); }

// Runs at each enabling, not just the first, so a source switched off and on starts its clip from
// the beginning again.
void AudioSource::OnEnable() {
    if (m_bPlayOnAwake && m_Clip) Voice().Play();
}

void AudioSource::OnDisable() { m_Voice.Stop(); }

// Replaces the handle with an empty one, which gives up this source's hold on its voice.
void AudioSource::OnDestroy() { m_Voice = MixerVoice{}; }

} // namespace pb
