// A word cut out of a passage: its range less the silence at its end (a
// soft ending kept), faded in and out, and nothing for a range of silence.
#include "narration/WordClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pb {
namespace {

constexpr int RATE = 8000;

// 0-0.3 s a loud tone, 0.3-0.6 s near silence (-70 dBFS), 0.6-0.7 s a soft
// tone at -40 dBFS, then silence to 1 s.
AudioClipRef Passage() {
    DecodedAudio pcm{1, RATE, std::vector<float>(RATE, 0.0f)};
    for (int i = 0; i < RATE; ++i) {
        const double t = static_cast<double>(i) / RATE, s = std::sin(2 * std::numbers::pi * 200 * t);
        pcm.samples[static_cast<size_t>(i)] = static_cast<float>(t < 0.3 ? 0.5 * s : t < 0.6 ? 3e-4 * s : t < 0.7 ? 0.01 * s : 0.0);
    }
    return AudioClip::Make("passage.wav", std::move(pcm));
}

struct CutCase {
    const char* name;
    double from, to;
    double end; // where the cut's sound ends; the cut is none when it is `from`
};

class WordClipTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(WordClipTest, EndsWhereTheSoundEndsAndFadesBothEnds) {
    const CutCase& c = GetParam();
    const AudioClipRef passage = Passage();
    EXPECT_NEAR(WordClip::SoundEnd(*passage, c.from, c.to), c.end, WordClip::WINDOW_SECONDS + 1.0 / RATE);
    const AudioClipRef word = WordClip::Cut(*passage, c.from, c.to, "word");
    if (c.end == c.from) {
        EXPECT_EQ(word, nullptr) << "nothing to hear";
        return;
    }
    ASSERT_NE(word, nullptr);
    EXPECT_NEAR(word->Length(), c.end - c.from, WordClip::WINDOW_SECONDS + 1.0 / RATE);
    const int fade = static_cast<int>(WordClip::FADE_SECONDS * RATE);
    const auto first = static_cast<int64_t>(std::lround(c.from * RATE));
    const std::vector<float> in = passage->Floats(first, word->Frames());
    const std::vector<float> out = word->Floats(0, word->Frames());
    const int64_t n = word->Frames();
    // The ramps rise from nothing, and the middle is the passage itself.
    for (int i = 0; i < fade; ++i) {
        EXPECT_LE(std::abs(out[i]), std::abs(in[i]) + 1e-7f);
        EXPECT_LE(std::abs(out[n - 1 - i]), std::abs(in[n - 1 - i]) + 1e-7f);
    }
    EXPECT_LT(std::abs(out[0]), 0.05f * 0.5f + 1e-6f);
    for (int64_t i = fade; i < n - fade; ++i) ASSERT_EQ(out[i], in[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Ranges, WordClipTest,
                         ::testing::Values(CutCase{"LoudWordThenAPause", 0.1, 0.6, 0.3 + WordClip::TAIL_SECONDS},
                                           CutCase{"SoundToTheNextWord", 0.1, 0.25, 0.25},
                                           CutCase{"ASoftEndingIsKept", 0.1, 0.9, 0.7 + WordClip::TAIL_SECONDS},
                                           CutCase{"OnlySilence", 0.35, 0.55, 0.35},
                                           CutCase{"PastTheEndOfTheClip", 0.65, 3.0, 0.7 + WordClip::TAIL_SECONDS}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pb
