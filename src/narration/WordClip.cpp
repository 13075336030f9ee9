/*
 * Cuts a word out of a clip as a new clip. Cut asks SoundEnd for the audible end of the range,
 * copies those frames as floats and fades both ends. Ranges are half-open and counted in frames, a
 * frame holding one sample for each channel.
 */
#include "narration/WordClip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pb {

namespace {
int64_t FrameAt(const AudioClip& clip, double seconds) {
    // Rounds to the nearest frame, so that the seconds SoundEnd returns become the same frame
    // again in Cut; truncating could lose one.
    const double f = std::floor(seconds * clip.Frequency() + 0.5);
    return std::clamp<int64_t>(static_cast<int64_t>(f), 0, clip.Frames());
}
} // namespace

double WordClip::SoundEnd(const AudioClip& clip, double from, double to) {
    const int64_t f0 = FrameAt(clip, from), f1 = FrameAt(clip, to);
    const int64_t window = std::max<int64_t>(1, static_cast<int64_t>(WINDOW_SECONDS * clip.Frequency()));
    const int ch = clip.Channels();
    const int16_t* s = clip.Samples();
    int64_t end = f1;
    while (end > f0) {
        const int64_t start = std::max(f0, end - window);
        float peak = 0;
        for (int64_t i = start * ch; i < end * ch; ++i)
            peak = std::max(peak, std::abs(static_cast<float>(s[i]) / AudioClip::SAMPLE_SCALE));
        if (peak >= SILENCE_LEVEL) break;
        end = start;
    }
    if (end == f0) return static_cast<double>(f0) / clip.Frequency(); // nothing but silence
    const int64_t tail = static_cast<int64_t>(TAIL_SECONDS * clip.Frequency());
    // At 44100 Hz the tail is 882 frames; f1 caps it, so the cut does not reach past the range.
    return static_cast<double>(std::min(f1, end + tail)) / clip.Frequency();
}

AudioClipRef WordClip::Cut(const AudioClip& clip, double from, double to, std::string name) {
    const int64_t f0 = FrameAt(clip, from);
    const int64_t f1 = FrameAt(clip, SoundEnd(clip, from, to));
    // Also taken for a range of pure silence, where SoundEnd returns its start.
    if (f1 <= f0) return nullptr;
    const int ch = clip.Channels();
    DecodedAudio pcm;
    pcm.channels = ch;
    pcm.sampleRate = clip.Frequency();
    pcm.samples = clip.Floats(f0, f1 - f0);
    const int64_t n = f1 - f0;
    // Half the length at most, so the two ramps never overlap: 220 frames at 44100 Hz, but 50 for
    // a cut of 100.
    const int64_t fade = std::min<int64_t>(n / 2, static_cast<int64_t>(FADE_SECONDS * clip.Frequency()));
    // Raised-cosine ramps: no corner at either end of the fade.
    for (int64_t i = 0; i < fade; ++i) {
        const float g = 0.5f - 0.5f * static_cast<float>(std::cos(std::numbers::pi * (static_cast<double>(i) + 0.5) /
                                                                   static_cast<double>(fade)));
        for (int c = 0; c < ch; ++c) {
            pcm.samples[static_cast<size_t>(i * ch + c)] *= g;
            pcm.samples[static_cast<size_t>((n - 1 - i) * ch + c)] *= g;
        }
    }
    return AudioClip::Make(std::move(name), std::move(pcm));
}

} // namespace pb
