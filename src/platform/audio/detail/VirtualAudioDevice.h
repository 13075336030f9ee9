#pragma once
// Internal implementation header: book code includes the public headers of
// platform/audio/ instead (see src/platform/README.md).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/detail/AudioMixer.h"
#include "platform/audio/detail/WavWriter.h"

namespace pb {

// The audio device of headless runs: the frame clock pulls the mix, so a run
// produces the same samples every time. Optionally records all it mixes.
class VirtualAudioDevice {
public:
    explicit VirtualAudioDevice(AudioMixer mixer);

    // Mixes the frames that `seconds` of output hold, carrying the fraction of a
    // frame over to the next pull, so that the frame count after any number of
    // pulls is that of their summed time. Answers the frames mixed.
    int64_t Pull(double seconds);

    int SampleRate() const { return m_Mixer.SampleRate(); }
    int64_t FramesPulled() const { return m_iFrames; }

    bool StartRecording(const std::string& path, std::string& error);
    // Silence into the recording only (the mix is not advanced).
    void RecordSilence(double seconds);
    bool StopRecording(std::string& error);
    // Sees every block of interleaved stereo output as it is mixed.
    void SetTap(std::function<void(std::span<const float>)> tap) { m_Tap = std::move(tap); }

private:
    static constexpr int BLOCK = 1024;

    AudioMixer m_Mixer;
    double m_fCarry = 0;
    int64_t m_iFrames = 0;
    std::vector<float> m_aBlock;
    WavWriter m_Recorder;
    std::function<void(std::span<const float>)> m_Tap;
};

} // namespace pb
