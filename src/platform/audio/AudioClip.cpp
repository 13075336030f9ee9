#include "platform/audio/AudioClip.h"

#include <cmath>

namespace pb {

AudioClip::AudioClip(std::string name, DecodedAudio pcm)
    : m_iChannels(pcm.channels == 2 ? 2 : 1),
      m_iSampleRate(pcm.sampleRate > 0 ? pcm.sampleRate : 1),
      m_aSamples(std::move(pcm.samples)) {
    SetPath(std::move(name));
    // A partial frame at the end cannot be played; dropping it keeps every index
    // the mixer computes inside the buffer.
    m_iFrames = static_cast<int64_t>(m_aSamples.size()) / m_iChannels;
    m_aSamples.resize(static_cast<size_t>(m_iFrames * m_iChannels));
    for (float& s : m_aSamples) {
        if (!std::isfinite(s)) s = 0.f;
    }
}

std::shared_ptr<AudioClip> AudioClip::Make(std::string name, DecodedAudio pcm) {
    return std::make_shared<AudioClip>(std::move(name), std::move(pcm));
}

float AudioClip::Length() const {
    return static_cast<float>(static_cast<double>(m_iFrames) / m_iSampleRate);
}

} // namespace pb
