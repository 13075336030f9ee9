/*
 * Mixes as many frames as the caller's elapsed time calls for, one block at a time, and passes
 * each block to the recorder if one is open and then to the tap if one is set. Recorded silence
 * goes through the same block buffer.
 */
#include "platform/audio/detail/VirtualAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace pb {

VirtualAudioDevice::VirtualAudioDevice(AudioMixer mixer) : m_Mixer(std::move(mixer)), m_aBlock(2 * BLOCK) {}

int64_t VirtualAudioDevice::Pull(double seconds) {
    // Written as a negation so that NaN takes this path too and never reaches the cast.
    if (!(seconds > 0)) {
        m_Mixer.Update();
        return 0;
    }
    // The small tolerance keeps a sum like 30 × (1/30 s) from landing a hair
    // below a whole frame count and losing a frame to rounding.
    const double want = m_fCarry + seconds * m_Mixer.SampleRate();
    const int64_t frames = static_cast<int64_t>(std::floor(want + 1e-6));
    // At 44100 Hz, pulls of 1/80 s want 551.25 frames: three give 551 and the fourth 552. The max
    // stops the tolerance from leaving a negative carry.
    m_fCarry = std::max(0.0, want - static_cast<double>(frames));
    for (int64_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<int64_t>(BLOCK, frames - done));
        m_Mixer.Mix(m_aBlock.data(), n);
        if (m_Recorder.IsOpen()) m_Recorder.Write(m_aBlock.data(), n);
        if (m_Tap) m_Tap(std::span<const float>(m_aBlock.data(), 2 * static_cast<size_t>(n)));
        done += n;
    }
    m_iFrames += frames;
    m_Mixer.Update();
    return frames;
}

bool VirtualAudioDevice::StartRecording(const std::string& path, std::string& error) {
    return m_Recorder.Open(path, m_Mixer.SampleRate(), 2, error);
}

void VirtualAudioDevice::RecordSilence(double seconds) {
    if (!m_Recorder.IsOpen() || !(seconds > 0)) return;
    // Unlike in Pull, the fraction of a frame is dropped, not carried.
    int64_t frames = static_cast<int64_t>(std::floor(seconds * m_Mixer.SampleRate() + 1e-6));
    std::fill(m_aBlock.begin(), m_aBlock.end(), 0.0f);
    for (int64_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<int64_t>(BLOCK, frames - done));
        m_Recorder.Write(m_aBlock.data(), n);
        done += n;
    }
}

bool VirtualAudioDevice::StopRecording(std::string& error) { return m_Recorder.Close(error); }

} // namespace pb
