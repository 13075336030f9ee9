// Slower and faster copies of a clip at the same pitch: exact length, sounds
// where their times say, the pitch and the silences kept, each channel on its
// own, refused speeds and clips, and the worker's copy equal to the one made
// in place.
#include "platform/audio/TimeStretch.h"
#include "platform/core/detail/Worker.h"
#include "support/Pitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace pb {
namespace {

constexpr double BURSTS[] = {0.4, 1.2, 2.3}; // seconds
constexpr double BURST_LENGTH = 0.15;
constexpr double TONE_HZ = 220;

// Three bursts of a tone with two overtones on channel 0, silence elsewhere
// and on channel 1.
AudioClipRef Bursts(int channels, int rate) {
    DecodedAudio pcm;
    pcm.channels = channels;
    pcm.sampleRate = rate;
    const auto frames = static_cast<size_t>(3 * rate);
    pcm.samples.assign(frames * static_cast<size_t>(channels), 0.0f);
    for (double at : BURSTS) {
        const auto f0 = static_cast<size_t>(at * rate);
        for (size_t i = 0; i < static_cast<size_t>(BURST_LENGTH * rate); ++i) {
            const double t = static_cast<double>(i) / rate, w = 2 * std::numbers::pi * TONE_HZ * t;
            pcm.samples[(f0 + i) * static_cast<size_t>(channels)] =
                static_cast<float>(0.4 * std::sin(w) + 0.2 * std::sin(2 * w) + 0.1 * std::sin(3 * w));
        }
    }
    return AudioClip::Make("bursts.wav", std::move(pcm));
}

std::vector<float> Channel(const AudioClip& c, int ch, double from, double to) {
    std::vector<float> v;
    const auto f0 = static_cast<int64_t>(from * c.Frequency()), f1 = static_cast<int64_t>(to * c.Frequency());
    for (int64_t i = std::max<int64_t>(0, f0); i < std::min(f1, c.Frames()); ++i)
        v.push_back(c.Sample(i * c.Channels() + ch));
    return v;
}

double Rms(const std::vector<float>& v) {
    double s = 0;
    for (float x : v) s += static_cast<double>(x) * x;
    return v.empty() ? 0 : std::sqrt(s / static_cast<double>(v.size()));
}

// Seconds at which channel 0 first rises above a tenth of the tone's peak after `from`.
double Onset(const AudioClip& c, double from) {
    for (int64_t i = static_cast<int64_t>(from * c.Frequency()); i < c.Frames(); ++i)
        if (std::abs(c.Sample(i * c.Channels())) > 0.05f) return static_cast<double>(i) / c.Frequency();
    return -1;
}

struct StretchCase {
    const char* name;
    float speed;
    int channels;
    int rate;
};

class TimeStretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(TimeStretchTest, TheCopyLastsFramesOverSpeedAndKeepsItsSoundsWhereTheyWere) {
    ASSERT_TRUE(TimeStretch::IsAvailable()) << TimeStretch::LibraryName();
    const StretchCase& c = GetParam();
    const AudioClipRef in = Bursts(c.channels, c.rate);
    std::string error;
    const AudioClipRef out = TimeStretch::Stretch(*in, c.speed, error);
    ASSERT_NE(out, nullptr) << error;
    EXPECT_EQ(out->Frames(), std::llround(static_cast<double>(in->Frames()) / c.speed));
    EXPECT_EQ(out->Channels(), c.channels);
    EXPECT_EQ(out->Frequency(), c.rate);
    EXPECT_EQ(out->Name(), TimeStretch::StretchedName("bursts.wav", c.speed));
    double previousEnd = 0;
    for (double at : BURSTS) {
        const double want = at / c.speed, inside = (at + BURST_LENGTH / 2) / c.speed;
        // The overlap-add moves a sound by up to its seek window.
        EXPECT_NEAR(Onset(*out, previousEnd), want, 0.025) << "burst at " << at << " s";
        const double f = test::Fundamental(Channel(*out, 0, inside - 0.04, inside + 0.04), c.rate);
        EXPECT_NEAR(f, TONE_HZ, TONE_HZ * 0.01) << "pitch of the burst at " << at << " s";
        const double gap = (at - 0.2) / c.speed; // well inside the silence before it
        EXPECT_LT(Rms(Channel(*out, 0, gap - 0.03, gap + 0.03)), 1e-3) << "silence before " << at << " s";
        previousEnd = (at + BURST_LENGTH) / c.speed + 0.03;
    }
    if (c.channels == 2) {
        EXPECT_LT(Rms(Channel(*out, 1, 0, out->Length())), 1e-3) << "the silent channel stays silent";
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, TimeStretchTest,
                         ::testing::Values(StretchCase{"SeventyPercentMono32k", 0.7f, 1, 32000},
                                           StretchCase{"EightyFivePercentStereo48k", 0.85f, 2, 48000},
                                           StretchCase{"FasterMono22k", 1.3f, 1, 22050}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeStretch, RefusesSpeedsOutOfRangeAndEmptyClips) {
    const AudioClipRef in = Bursts(1, 8000);
    for (float speed : {0.2f, 3.5f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        std::string error;
        EXPECT_EQ(TimeStretch::Stretch(*in, speed, error), nullptr) << speed;
        EXPECT_NE(error.find("outside"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(TimeStretch::Stretch(*AudioClip::Make("empty.wav", DecodedAudio{1, 8000, {}}), 0.7f, error), nullptr);
    EXPECT_EQ(error, "empty.wav: no samples to stretch");
}

// Made on the worker, handed over at a pump on this thread, and the same
// samples as a copy made in place.
TEST(TimeStretch, TheWorkersCopyArrivesAtAPumpAndIsTheSameCopy) {
    Worker::Start(true);
    const AudioClipRef in = Bursts(1, 16000);
    AudioClipRef got;
    int calls = 0;
    TimeStretch::StretchAsync(in, 0.7f, [&](AudioClipRef copy, const std::string& error) {
        ++calls;
        got = std::move(copy);
        EXPECT_EQ(error, "");
    });
    EXPECT_EQ(calls, 0) << "nothing before the pump";
    Worker::Pump(true);
    Worker::Stop();
    ASSERT_EQ(calls, 1);
    ASSERT_NE(got, nullptr);
    std::string error;
    const AudioClipRef here = TimeStretch::Stretch(*in, 0.7f, error);
    ASSERT_EQ(got->Frames(), here->Frames());
    EXPECT_TRUE(std::equal(got->Samples(), got->Samples() + got->Frames(), here->Samples()));
}

} // namespace
} // namespace pb
