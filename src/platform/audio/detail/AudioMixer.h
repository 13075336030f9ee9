#pragma once
// Internal implementation header: book code includes the public headers of
// platform/audio/ instead (see src/platform/README.md).
#include <memory>

#include "platform/audio/detail/MixerVoice.h"

namespace pb {

namespace mixer_detail {
class MixerCore;
}

// Our float mixer: stereo at the device's rate, any number of voices up to the
// capacity given. Copies share one mixer, so a device can hold one while the
// game holds another.
//
// Threads: the game thread makes voices and drives them; one device thread calls
// Mix. Mix allocates nothing and holds the lock only while it copies the
// voices' settings in and their state out.
class AudioMixer {
public:
    explicit AudioMixer(int iSampleRate, int iMaxVoices = 256);

    int SampleRate() const;

    // An absent voice when all slots are taken.
    MixerVoice CreateVoice();

    // Device thread: writes `frames` interleaved stereo frames, clipped to -1..1.
    void Mix(float* out, int frames);

    // Game thread, once a frame: lets go of clips the device no longer reads.
    void Update();

private:
    std::shared_ptr<mixer_detail::MixerCore> m_Core;
};

} // namespace pb
