/*
 * Turns decoded floats into the 16-bit samples a clip keeps, and fills clips either at once or on
 * first use. A clip from Later starts pending; its samples arrive through Complete or DecodeNow,
 * and m_Once lets just one of the two store them. Both store the samples first and set m_bReady
 * last, with release order, so that a thread that sees the flag through Ready also sees the
 * samples. An error met off the creating thread is parked in m_sError until DecodeAhead's second
 * callback logs it.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/detail/AudioDecoder.h"
#include "platform/core/Debug.h"
#include "platform/core/detail/Worker.h"
#include "platform/data/detail/Assets.h"

#include <algorithm>
#include <cmath>

namespace pb {

// Channel counts other than 2 become mono and a rate of 0 or less becomes 1, so later divisions by
// either cannot hit zero.
ClipSamples ClipSamples::From(const DecodedAudio& pcm) {
    ClipSamples out;
    out.channels = pcm.channels == 2 ? 2 : 1;
    out.sampleRate = pcm.sampleRate > 0 ? pcm.sampleRate : 1;
    // A partial frame at the end cannot be played; dropping it keeps every index
    // the mixer computes inside the buffer.
    const size_t n = pcm.samples.size() / static_cast<size_t>(out.channels) * static_cast<size_t>(out.channels);
    out.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float s = pcm.samples[i];
        // NaN is silent; a decoder's overshoot past full scale is clipped, as
        // the device would clip it.
        const float v = (s == s ? std::clamp(s, -1.f, 1.f) : 0.f) * AudioClip::SAMPLE_SCALE;
        // The cast cuts toward zero, so half a step is added away from zero first: 100.6 becomes
        // 101 and -100.6 becomes -101. Full scale 1.0 gives 32768, one more than int16_t holds,
        // hence the min below; -1.0 fits as -32768.
        const int q = static_cast<int>(v + (v < 0.f ? -0.5f : 0.5f)); // to the nearest step
        out.samples[i] = static_cast<int16_t>(std::min(q, 32767));
    }
    return out;
}

AudioClip::AudioClip(std::string name, DecodedAudio pcm) {
    SetPath(std::move(name));
    Take(ClipSamples::From(pcm));
}

// Must not call the public getters: on a pending clip they lead back into DecodeNow, whose
// once-flag is already held here. The frame count is taken before the resize, which drops a
// partial frame: 5 stereo samples make 2 frames and keep 4.
void AudioClip::Take(ClipSamples samples) {
    m_iChannels = samples.channels == 2 ? 2 : 1;
    m_iSampleRate = samples.sampleRate > 0 ? samples.sampleRate : 1;
    m_aSamples = std::move(samples.samples);
    m_iFrames = static_cast<int64_t>(m_aSamples.size()) / m_iChannels;
    m_aSamples.resize(static_cast<size_t>(m_iFrames * m_iChannels));
}

// Both ends are clamped, so a range outside the clip gives fewer frames or none. With 100 frames,
// asking for 20 from 90 on gives 10, and asking for 10 from -5 on gives the first 5.
std::vector<float> AudioClip::Floats(int64_t firstFrame, int64_t frames) const {
    const int64_t f0 = std::clamp<int64_t>(firstFrame, 0, Frames());
    const int64_t f1 = std::clamp<int64_t>(firstFrame + std::max<int64_t>(frames, 0), f0, Frames());
    const int16_t* s = Samples() + f0 * Channels();
    std::vector<float> out(static_cast<size_t>((f1 - f0) * Channels()));
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(s[i]) / SAMPLE_SCALE;
    return out;
}

std::shared_ptr<AudioClip> AudioClip::Make(std::string name, DecodedAudio pcm) {
    return std::make_shared<AudioClip>(std::move(name), std::move(pcm));
}

std::shared_ptr<AudioClip> AudioClip::Make(std::string name, ClipSamples samples) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->SetPath(std::move(name));
    c->Take(std::move(samples));
    return c;
}

std::shared_ptr<AudioClip> AudioClip::Later(std::string path) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->SetPath(std::move(path));
    // Remembered so that DecodeNow can tell whether it may write to the log itself.
    c->m_MadeOn = std::this_thread::get_id();
    c->m_bReady.store(false, std::memory_order_release);
    return c;
}

void AudioClip::Complete(ClipSamples samples) const {
    // Only a shortcut; a decode may still start between this test and call_once, and the once-flag
    // then decides whose samples stay.
    if (!IsPending()) return;
    std::call_once(m_Once, [&] {
        const_cast<AudioClip*>(this)->Take(std::move(samples));
        m_bReady.store(true, std::memory_order_release);
    });
}

void AudioClip::DecodeNow() const {
    // A second caller blocks here until the first has finished, then returns without reading the
    // file again. A failure also uses up the flag: the clip ends up ready with zero frames and is
    // not retried.
    std::call_once(m_Once, [&] {
        std::vector<uint8_t> bytes;
        DecodedAudio pcm;
        std::string error;
        if (!Assets::ReadFile(Path(), bytes, error) || !AudioDecoder::Decode(bytes, pcm, error)) {
            // Silent rather than half a sound.
            if (std::this_thread::get_id() == m_MadeOn) Debug::LogError(Path() + ": " + error);
            else
                m_sError = Path() + ": " + error;
            pcm = {};
        }
        const_cast<AudioClip*>(this)->Take(ClipSamples::From(pcm));
        m_bReady.store(true, std::memory_order_release);
    });
}

void AudioClip::DecodeAhead(const std::shared_ptr<AudioClip>& clip) {
    // The callbacks hold the clip by shared_ptr, so it outlives the decode even if its other
    // owners let go.
    if (!clip || !clip->IsPending()) return;
    // The decode runs inside the clip's once-flag, so a question asked on the
    // game thread meanwhile blocks until it is done instead of racing it.
    Worker::Submit([clip] { clip->DecodeNow(); },
                   [clip] {
                       if (clip->m_sError.empty()) return;
                       Debug::LogError(clip->m_sError);
                       clip->m_sError.clear();
                   });
}

// Divides in double, so that a long clip's frame count is not rounded before the division: 66150
// frames at 44100 Hz give 1.5 s.
float AudioClip::Length() const { return static_cast<float>(static_cast<double>(Frames()) / Frequency()); }

} // namespace pb
