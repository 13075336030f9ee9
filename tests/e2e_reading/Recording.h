#pragma once
// What the mixer should have made of a clip at any pitch, and the built
// book's clips: for checking what the reader heard against the state dumps
// (the recorded mix itself is read with BookRun.h's helpers).
#include "BookRun.h"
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

// As Played, at `pitch`, and from the clip's start again past its end when it
// loops.
inline std::vector<float> PlayedWith(const DecodedAudio& c, double seconds, int n, double pitch, bool loop) {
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
