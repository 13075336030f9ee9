#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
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

// Samples as a clip keeps them: 16-bit, interleaved, whole frames, one or two
// channels. Made from a decoder's floats on the thread that decoded them, so
// that the game thread only takes the vector over.
struct ClipSamples {
    int channels = 1;
    int sampleRate = 1;
    std::vector<int16_t> samples;

    static ClipSamples From(const DecodedAudio& pcm);
};

// A sound held in memory, immutable once its samples are in (everything it
// offers is const), so that the mixer thread reads it while the game thread
// shares it between sources. As an asset it is named by its path in the
// content folder.
//
// Its samples are kept as 16-bit integers, half the memory of the decoder's
// floats (a book holds minutes of narration and music at once): sample i
// sounds at Samples()[i] / SAMPLE_SCALE. Rounding to them moves a sample by
// at most half a 16-bit step, 1/65536 of full scale.
//
// A clip made Later has no samples yet: the first question asked of it, on
// any thread, decodes its file there and then, unless the worker has handed
// the samples over first (Complete). A voice asks before it starts playing,
// on the game thread, so the mixer thread never decodes.
class AudioClip final : public Asset {
public:
    AudioClip(std::string name, DecodedAudio pcm);

    static std::shared_ptr<AudioClip> Make(std::string name, DecodedAudio pcm);
    static std::shared_ptr<AudioClip> Make(std::string name, ClipSamples samples);
    static std::shared_ptr<AudioClip> Later(std::string path);

    const std::string& Name() const { return Path(); }
    int Channels() const { return Ready().m_iChannels; }
    int Frequency() const { return Ready().m_iSampleRate; }
    // Frames: one sample per channel.
    int64_t Frames() const { return Ready().m_iFrames; }
    // Seconds at pitch 1.
    float Length() const;
    // Interleaved, Frames() * Channels() of them.
    const int16_t* Samples() const { return Ready().m_aSamples.data(); }
    static constexpr float SAMPLE_SCALE = 32768.f;
    // Sample i (interleaved) in [-1, 1).
    float Sample(int64_t i) const { return static_cast<float>(Samples()[i]) / SAMPLE_SCALE; }
    // `frames` frames from `firstFrame` on, interleaved, in [-1, 1); clipped to the clip.
    std::vector<float> Floats(int64_t firstFrame, int64_t frames) const;

    bool IsPending() const override { return !m_bReady.load(std::memory_order_acquire); }
    // For a clip made Later that is about to be played (a tune the first
    // page starts): decodes it on the worker from now on, so that the game
    // thread goes on making the scene meanwhile. Whatever asks for the
    // samples before that decode ends waits for it rather than decoding
    // the file a second time; nothing to do for a clip that has its samples.
    static void DecodeAhead(const std::shared_ptr<AudioClip>& clip);
    // Samples decoded elsewhere for a clip made Later; ignored once it has its own.
    void Complete(ClipSamples samples) const;

private:
    AudioClip() = default;
    void Take(ClipSamples samples);
    const AudioClip& Ready() const {
        if (!m_bReady.load(std::memory_order_acquire)) DecodeNow();
        return *this;
    }
    void DecodeNow() const;

    int m_iChannels = 1;
    int m_iSampleRate = 1;
    int64_t m_iFrames = 0;
    std::vector<int16_t> m_aSamples;
    mutable std::once_flag m_Once;
    std::thread::id m_MadeOn; // the game thread: the log is only written there
    mutable std::string m_sError; // a decode that failed elsewhere, for the game thread to report
    mutable std::atomic<bool> m_bReady{true};
};

using AudioClipRef = std::shared_ptr<AudioClip>;

} // namespace pb
