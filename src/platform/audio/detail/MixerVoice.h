#pragma once
// Internal implementation header: book code includes the public headers of
// platform/audio/ instead (see src/platform/README.md).
#include <cstdint>
#include <memory>
#include <span>

#include "platform/audio/AudioClip.h"

namespace pb {

namespace mixer_detail {
class MixerCore;
}

// One sound source of the mixer, driven from the game thread. A default-made or
// moved-from voice is absent: its commands do nothing and it reports silence.
// Destroying the voice stops it and frees its slot.
//
// Commands take effect at the device's next mix; until then the queries answer
// what the command implies (playing right after Play, position 0 after Stop).
class MixerVoice {
public:
    // Samples kept of each voice's output, channel 0, after volume.
    static constexpr int OUTPUT_SAMPLES = 1024;

    MixerVoice() = default;
    MixerVoice(MixerVoice&& other) noexcept;
    MixerVoice& operator=(MixerVoice&& other) noexcept;
    MixerVoice(const MixerVoice&) = delete;
    MixerVoice& operator=(const MixerVoice&) = delete;
    ~MixerVoice();

    bool Valid() const { return m_Core != nullptr; }

    // Changing the clip stops what the voice plays from it (not its one-shots).
    void SetClip(AudioClipRef clip);
    const AudioClipRef& Clip() const;
    void SetVolume(float fVolume); // clamped to 0..1
    float Volume() const;
    void SetPitch(float fPitch);   // playback speed, clamped to 0..8
    float Pitch() const;
    void SetLoop(bool bLoop);
    bool Loop() const;

    // From the start of the clip; also ends a pause.
    void Play();
    // From the start of the clip after fDelay seconds of output; the voice counts
    // as playing, at position 0, while it waits.
    void PlayDelayed(float fDelay);
    // The clip once, over whatever the voice plays, at the voice's volume times
    // fVolumeScale and at its pitch. Up to 8 overlap; a ninth replaces the oldest.
    void PlayOneShot(AudioClipRef clip, float fVolumeScale = 1.f);
    // Silences the clip and every one-shot.
    void Stop();
    // Holds everything the voice plays where it is; UnPause goes on from there.
    void Pause();
    void UnPause();

    // The clip or a one-shot is sounding (or waiting out a delay), not paused.
    bool IsPlaying() const;
    bool IsPaused() const;
    // Playback position in seconds of the clip (pitch 2 advances it 2 s per second);
    // 0 when the clip is not playing.
    float Time() const;
    // The newest samples.size() output samples, oldest first (zeros beyond the
    // 1024 kept, and for an absent voice).
    void GetOutputData(std::span<float> samples) const;

private:
    friend class AudioMixer;
    MixerVoice(std::shared_ptr<mixer_detail::MixerCore> core, int slot);

    std::shared_ptr<mixer_detail::MixerCore> m_Core;
    int m_iSlot = -1;
};

} // namespace pb
