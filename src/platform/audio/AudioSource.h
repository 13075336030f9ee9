#pragma once
#include <span>

#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/MixerVoice.h"
#include "platform/core/Behaviour.h"

namespace pb {

// A sound source on an object. Scene data sets m_Clip (a path), m_fVolume,
// m_fPitch, m_bLoop and m_bPlayOnAwake. It plays only while its object is active
// and it is enabled: becoming active plays the clip when m_bPlayOnAwake is set,
// becoming inactive stops it, and destroying it silences it.
class AudioSource : public Behaviour {
public:
    static void Reflect(TypeBuilder<AudioSource>& t);

    const AudioClipRef& Clip() const { return m_Clip; }
    // A different clip stops what the source plays from the old one.
    void SetClip(AudioClipRef clip);
    float Volume() const { return m_fVolume; }
    void SetVolume(float fVolume); // 0..1
    float Pitch() const { return m_fPitch; }
    void SetPitch(float fPitch);   // playback speed, 0..8
    bool IsLooping() const { return m_bLoop; }
    void SetLoop(bool bLoop);
    void SetPlayOnAwake(bool b) { m_bPlayOnAwake = b; }

    // From the start of the clip (also after a pause).
    void Play();
    // From the start after fDelay seconds; playing, at time 0, meanwhile.
    void PlayDelayed(float fDelay);
    // The clip once over whatever the source plays; volume and pitch apply.
    void PlayOneShot(AudioClipRef clip, float fVolumeScale = 1.f);
    void Stop();
    void Pause();
    void UnPause();

    bool IsPlaying() const { return m_Voice.IsPlaying(); }
    bool IsPaused() const { return m_Voice.IsPaused(); }
    // Position in seconds of the clip; 0 when it is not playing.
    float GetTime() const { return m_Voice.Time(); }
    // The last samples.size() (up to 1024) samples of this source's output on
    // channel 0, after its volume, oldest first.
    void GetOutputData(std::span<float> samples) const { m_Voice.GetOutputData(samples); }

    // The rate the mixer runs at (the device's).
    static int OutputSampleRate();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Connects to the mixer when first needed, from the fields as they are.
    MixerVoice& Voice();

    // Authored.
    AudioClipRef m_Clip;
    float m_fVolume = 1.f;
    float m_fPitch = 1.f;
    bool m_bLoop = false;
    bool m_bPlayOnAwake = true;

    // Runtime state.
    MixerVoice m_Voice;
};

} // namespace pb
