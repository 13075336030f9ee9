#pragma once
// The recorded mix and the clips it should hold: decoding, loudness and what
// the mixer makes of a clip played from a point.
#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/AudioDecoder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace pb::test {

constexpr int RATE = 48000;
constexpr int PER_FRAME = RATE / 30;

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline DecodedAudio Decode(const std::filesystem::path& p) {
    DecodedAudio pcm;
    std::string err;
    EXPECT_TRUE(AudioDecoder::Decode(ReadBytes(p), pcm, err)) << p << ": " << err;
    return pcm;
}

// Root mean square of channel 0 of frames [from, to).
inline double Rms(const DecodedAudio& a, int64_t from, int64_t to) {
    const int64_t frames = static_cast<int64_t>(a.samples.size()) / a.channels;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames);
    if (to <= from) return 0;
    double sum = 0;
    for (int64_t i = from; i < to; ++i) {
        const double v = a.samples[static_cast<size_t>(i * a.channels)];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Channel 0 of the clip as the mixer plays it from `seconds` at `rate`:
// linear interpolation between the clip's own frames.
inline std::vector<float> Played(const DecodedAudio& c, double seconds, int n) {
    std::vector<float> v(static_cast<size_t>(n));
    const int64_t frames = static_cast<int64_t>(c.samples.size()) / c.channels;
    const double step = static_cast<double>(c.sampleRate) / RATE;
    double pos = seconds * c.sampleRate;
    for (int i = 0; i < n; ++i, pos += step) {
        const int64_t i0 = static_cast<int64_t>(pos);
        const float f = static_cast<float>(pos - static_cast<double>(i0));
        auto at = [&](int64_t k) { return k < frames ? c.samples[static_cast<size_t>(k * c.channels)] : 0.0f; };
        v[static_cast<size_t>(i)] = at(i0) + (at(i0 + 1) - at(i0)) * f;
    }
    return v;
}

// Channel 0 of frames [from, to) of a recording.
inline std::vector<float> Span(const DecodedAudio& a, int64_t from, int64_t to) {
    std::vector<float> v;
    const int64_t frames = static_cast<int64_t>(a.samples.size()) / a.channels;
    for (int64_t i = std::max<int64_t>(0, from); i < std::min(to, frames); ++i)
        v.push_back(a.samples[static_cast<size_t>(i * a.channels)]);
    return v;
}

} // namespace pb::test
