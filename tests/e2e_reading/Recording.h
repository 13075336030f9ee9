#pragma once
// A headless run's recorded mix read back, and what the mixer should have
// made of a clip: for checking what the reader heard against the state dumps.
#include "platform/audio/detail/AudioDecoder.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace pb::test {

constexpr int MIX_RATE = 48000;
constexpr int MIX_PER_FRAME = MIX_RATE / 30;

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

// Channel 0 of the clip as the mixer plays it from `seconds` at the mix rate
// and `pitch`: linear interpolation between the clip's own frames, from its
// start again past its end when it loops.
inline std::vector<float> Played(const DecodedAudio& c, double seconds, int n, double pitch = 1.0, bool loop = false) {
    std::vector<float> v(static_cast<size_t>(n));
    const int64_t frames = static_cast<int64_t>(c.samples.size()) / c.channels;
    const double step = static_cast<double>(c.sampleRate) / MIX_RATE * pitch;
    double pos = seconds * c.sampleRate;
    for (int i = 0; i < n; ++i, pos += step) {
        const int64_t i0 = static_cast<int64_t>(pos);
        const float f = static_cast<float>(pos - static_cast<double>(i0));
        auto at = [&](int64_t k) {
            if (loop && frames > 0) k %= frames;
            return k < frames ? c.samples[static_cast<size_t>(k * c.channels)] : 0.0f;
        };
        v[static_cast<size_t>(i)] = at(i0) + (at(i0 + 1) - at(i0)) * f;
    }
    return v;
}

// The built book's clips, decoded once each.
class BookClips {
public:
    const DecodedAudio& operator[](const std::string& clip) {
        auto it = m_Clips.find(clip);
        if (it == m_Clips.end()) it = m_Clips.emplace(clip, Decode(std::filesystem::path(PB_BINARY_DIR) / "book" / clip)).first;
        return it->second;
    }

private:
    std::map<std::string, DecodedAudio> m_Clips;
};

} // namespace pb::test
