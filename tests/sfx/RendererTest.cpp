// Whole recipes: the same recipe gives the same bytes, loops close without
// a seam, repeats and notes land where they should, and the WAV file holds
// what was rendered.
#include "SfxTestUtil.h"
#include "sfx/WavEncoder.h"
#include "platform/audio/detail/AudioDecoder.h"

#include <gtest/gtest.h>

namespace pb::sfx {
namespace {

const char* NOISY = R"({"length": 0.4, "seed": %SEED%, "layers": [
    {"wave": "noise", "colour": "pink", "flutter": {"rate": 20, "depth": 0.5},
     "filters": [{"type": "bandpass", "freq": [[0, 800], [0.4, 3000]], "q": 2}]},
    {"wave": "noise", "colour": "dust", "density": 400, "gain": 3},
    {"wave": "pluck", "freq": "G3", "at": 0.1}%MORE%],
  "effects": [{"type": "echo", "delay": 0.05, "feedback": 0.4}, {"type": "reverb", "mix": 0.3}]})";

std::string Noisy(const std::string& seed, const std::string& more = "") {
    std::string s = NOISY;
    s.replace(s.find("%SEED%"), 6, seed);
    s.replace(s.find("%MORE%"), 6, more);
    return s;
}

TEST(Renderer, SameRecipeSameBytesAndTheSeedMatters) {
    const std::string a = WavEncoder::Encode16(test::Render(Noisy("7")));
    const std::string b = WavEncoder::Encode16(test::Render(Noisy("7")));
    const std::string c = WavEncoder::Encode16(test::Render(Noisy("8")));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Each layer draws its noise from its own seed: a layer added after the
    // others (silent here) leaves their noise as it was.
    const std::string d = WavEncoder::Encode16(test::Render(Noisy("7", R"(, {"wave": "noise", "gain": 0})")));
    EXPECT_EQ(a, d);
}

TEST(Renderer, LoopsCloseWithoutASeam) {
    // A tone whose period does not divide the loop, with noise over it: cut
    // plainly, the loop jumps at its seam; closed, it runs on smoothly and
    // keeps its loudness.
    const char* plain = R"({"length": 1.2, "layers": [{"freq": 440.37}, {"wave": "noise", "colour": "brown", "gain": 0.3}]})";
    const char* crossfaded = R"({"length": 1.0, "loop": {"crossfade": 0.2},
        "layers": [{"freq": 440.37}, {"wave": "noise", "colour": "brown", "gain": 0.3}]})";
    const char* noise = R"({"length": 1.0, "loop": {"crossfade": 0.25}, "layers": [{"wave": "noise",
        "filters": [{"type": "bandpass", "freq": 1500, "q": 0.7}]}]})";
    DecodedAudio cut = test::Render(plain);
    cut.samples = std::vector<float>(cut.samples.begin() + 4410, cut.samples.begin() + 4410 + 44100);
    EXPECT_GT(Analysis::SeamJump(cut), 5.0);
    for (const char* json : {crossfaded, noise}) {
        const DecodedAudio a = test::Render(json);
        EXPECT_NEAR(Analysis::Seconds(a), 1.0, 0.02);
        EXPECT_LT(Analysis::SeamJump(a), 1.5) << json;
        EXPECT_NEAR(Analysis::SeamLevelRatio(a), 1.0, 0.25) << json;
        // No dip or swell of loudness across the blend either.
        const double before = test::WindowRms(a, 0.3, 0.7);
        EXPECT_NEAR(test::WindowRms(a, 0.0, 0.2) / before, 1.0, 0.15) << json;
    }
}

TEST(Renderer, WrappedLoopRingsOnIntoItsStart) {
    // A bell struck near the loop's end is heard at the loop's start, and the
    // seam between them is smooth.
    const DecodedAudio a = test::Render(R"({"length": 1.0, "loop": {"wrap": 2}, "layers": [
        {"at": 0.8, "wave": "fm", "freq": 660, "ratio": 3.5, "index": 1, "envelope": {"type": "exp", "decay": 0.85}}]})");
    EXPECT_DOUBLE_EQ(Analysis::Seconds(a), 1.0);
    EXPECT_LT(test::WindowRms(a, 0.68, 0.79), 1e-6);
    EXPECT_GT(test::WindowRms(a, 0.0, 0.1), 0.1 * test::WindowRms(a, 0.8, 0.9));
    EXPECT_LT(Analysis::SeamJump(a), 1.5);
}

TEST(Renderer, RepeatsAndPanLandWhereTheySay) {
    const DecodedAudio a = test::Render(R"({"length": 1.0, "channels": 2, "peak": 0.5, "layers": [
        {"freq": 500, "length": 0.1, "pan": -1, "envelope": {"attack": 0.001, "release": 0.001},
         "repeat": {"count": 3, "every": 0.3, "gain": 0.5, "pitch": 2}}]})");
    ASSERT_EQ(a.channels, 2);
    const double first = test::WindowRms(a, 0.02, 0.08);
    EXPECT_NEAR(test::WindowRms(a, 0.32, 0.38) / first, 0.5, 0.01);
    EXPECT_NEAR(test::WindowRms(a, 0.62, 0.68) / first, 0.25, 0.01);
    EXPECT_LT(test::WindowRms(a, 0.12, 0.28), 1e-6);
    EXPECT_NEAR(test::Pitch(a, 0.62, 0.68, 200, 4000), 2000, 4);
    // Hard left: nothing on the right channel.
    double right = 0;
    for (size_t i = 1; i < a.samples.size(); i += 2) right = std::max(right, static_cast<double>(std::abs(a.samples[i])));
    EXPECT_LT(right, 1e-9);
}

TEST(WavEncoder, WritesWhatTheEngineReadsBack) {
    DecodedAudio a;
    a.channels = 2;
    a.sampleRate = 44100;
    a.samples = {0.f, 1.f, -1.f, 0.5f, -0.25f, 2.f, 1e-5f, -1e-5f};
    const std::string bytes = WavEncoder::Encode16(a);
    ASSERT_EQ(bytes.size(), 44u + 16u);
    DecodedAudio back;
    std::string error;
    ASSERT_TRUE(AudioDecoder::DecodeWav(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), back, error))
        << error;
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.sampleRate, 44100);
    ASSERT_EQ(back.samples.size(), a.samples.size());
    const float want[] = {0.f, 1.f, -1.f, 0.5f, -0.25f, 1.f, 0.f, 0.f}; // 2 is clamped, ±1e-5 rounds to 0
    for (size_t i = 0; i < a.samples.size(); ++i) EXPECT_NEAR(back.samples[i], want[i], 1.0 / 32767) << i;
}

} // namespace
} // namespace pb::sfx
