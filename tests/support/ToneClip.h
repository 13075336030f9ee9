#pragma once
// A clip made in code, so that a test says exactly how long a passage speaks.
#include "platform/audio/AudioClip.h"
#include <cmath>
#include <string>

namespace pb::test {

// A tone of the given length at the mixer's rate, so that it is never silent
// while it plays.
inline AudioClipRef ToneClip(const std::string& name, float seconds) {
    DecodedAudio pcm;
    pcm.channels = 1;
    pcm.sampleRate = 48000;
    const size_t n = static_cast<size_t>(std::lround(seconds * 48000.0f));
    pcm.samples.resize(n);
    for (size_t i = 0; i < n; ++i) pcm.samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0575f);
    return AudioClip::Make(name, std::move(pcm));
}

} // namespace pb::test
