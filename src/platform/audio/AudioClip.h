#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Asset.h"

namespace pb {

// Decoded PCM of a whole sound, as a decoder hands it over: interleaved floats
// in [-1, 1], one or two channels.
struct DecodedAudio {
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;
};

// A sound held in memory, immutable once made (everything it offers is const),
// so that the mixer thread reads it while the game thread shares it between
// sources. As an asset it is named by its path in the content folder.
class AudioClip final : public Asset {
public:
    AudioClip(std::string name, DecodedAudio pcm);

    static std::shared_ptr<AudioClip> Make(std::string name, DecodedAudio pcm);

    const std::string& Name() const { return Path(); }
    int Channels() const { return m_iChannels; }
    int Frequency() const { return m_iSampleRate; }
    // Frames: one sample per channel.
    int64_t Frames() const { return m_iFrames; }
    // Seconds at pitch 1.
    float Length() const;
    const float* Data() const { return m_aSamples.data(); }

private:
    int m_iChannels = 1;
    int m_iSampleRate = 1;
    int64_t m_iFrames = 0;
    std::vector<float> m_aSamples;
};

using AudioClipRef = std::shared_ptr<AudioClip>;

} // namespace pb
