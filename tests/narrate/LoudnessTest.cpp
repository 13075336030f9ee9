// One loudness for every passage: measured over the speech only, so pauses
// do not make a passage louder, and never at the cost of a peak.
#include "narrate/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pb::narrate {
namespace {

constexpr int RATE = 16000;

// Half a second of a tone at `amplitude` for each entry, between half-second pauses.
std::vector<float> Speech(const std::vector<float>& amplitudes) {
    std::vector<float> s;
    for (float a : amplitudes) {
        s.insert(s.end(), RATE / 2, 0.0f);
        for (int i = 0; i < RATE / 2; ++i) s.push_back(a * static_cast<float>(std::sin(0.3 * i)));
    }
    s.insert(s.end(), RATE / 2, 0.0f);
    return s;
}

TEST(Loudness, MeasuresTheSpeechNotThePauses) {
    const auto one = Speech({0.1f}), three = Speech({0.1f, 0.1f, 0.1f});
    const double tone = 20 * std::log10(0.1 / std::sqrt(2.0));
    EXPECT_NEAR(Loudness::Measure(one, RATE).speechDb, tone, 0.1);
    EXPECT_NEAR(Loudness::Measure(three, RATE).speechDb, tone, 0.1) << "more pauses, same loudness";
    EXPECT_NEAR(Loudness::Measure(three, RATE).speechSeconds, 1.5, 0.06);
    EXPECT_NEAR(Loudness::Measure(three, RATE).peakDb, -20, 0.1);
    EXPECT_EQ(Loudness::Measure(std::vector<float>(RATE, 0.0f), RATE).speechSeconds, 0);
}

TEST(Loudness, BringsEveryPassageToOneLevelUnderTheCeiling) {
    for (float a : {0.01f, 0.1f, 0.9f}) {
        auto s = Speech({a, a * 0.7f});
        Loudness::Normalise(s, RATE);
        const Loudness::Level l = Loudness::Measure(s, RATE);
        EXPECT_NEAR(l.speechDb, Loudness::TARGET_DB, 0.5) << a;
        EXPECT_LT(l.peakDb, Loudness::CEILING_DB) << a;
        EXPECT_EQ(s[10], 0.0f) << "silence stays silence";
    }
    // A passage with a sharp peak: the peak sets the gain, the speech is quieter.
    auto click = Speech({0.1f, 0.1f});
    click[RATE] = 0.99f;
    Loudness::Normalise(click, RATE);
    EXPECT_NEAR(Loudness::Measure(click, RATE).peakDb, Loudness::CEILING_DB, 0.01);
    EXPECT_LT(Loudness::Measure(click, RATE).speechDb, Loudness::TARGET_DB - 1);

    std::vector<float> silence(RATE, 0.0f);
    Loudness::Normalise(silence, RATE);
    EXPECT_EQ(silence, std::vector<float>(RATE, 0.0f));
}

} // namespace
} // namespace pb::narrate
