// The building blocks: envelopes keep their shapes, oscillators and strings
// sound at their pitch, filters keep the band they should, and the limiter
// never lets a sample reach the ceiling.
#include "SfxTestUtil.h"
#include "sfx/Dynamics.h"
#include "sfx/Envelope.h"

#include <gtest/gtest.h>

namespace pb::sfx {
namespace {

TEST(Envelope, AdsrPassesThroughItsCorners) {
    EnvelopeSpec e;
    e.attack = 0.1;
    e.decay = 0.2;
    e.sustain = 0.5;
    e.release = 0.4;
    const double gate = 1.0;
    const struct {
        double t, level;
    } table[] = {{-0.1, 0}, {0, 0},      {0.05, 0.5},  {0.1, 1},    {0.2, 0.75}, {0.3, 0.5},
                 {0.9, 0.5}, {1.0, 0.5}, {1.2, 0.25}, {1.4, 0.0}, {2.0, 0}};
    for (const auto& row : table) EXPECT_NEAR(Envelope::Level(e, row.t, gate), row.level, 1e-12) << row.t;
    EXPECT_DOUBLE_EQ(Envelope::Length(e, gate), 1.4);
    // Let go during the attack: the release starts from where the rise had got to.
    EXPECT_NEAR(Envelope::Level(e, 0.05, 0.05), 0.5, 1e-12);
    EXPECT_NEAR(Envelope::Level(e, 0.25, 0.05), 0.25, 1e-12);
}

TEST(Envelope, ExpFallsSixtyDecibelsInItsDecayAndIgnoresTheGate) {
    EnvelopeSpec e;
    e.type = EnvelopeSpec::Type::EXP;
    e.attack = 0.01;
    e.decay = 0.5;
    EXPECT_NEAR(Envelope::Level(e, 0.005, 0.1), 0.5, 1e-12);
    EXPECT_NEAR(Envelope::Level(e, 0.01, 0.1), 1.0, 1e-12);
    EXPECT_NEAR(20 * std::log10(Envelope::Level(e, 0.26, 0.1)), -30, 1e-9);
    EXPECT_NEAR(20 * std::log10(Envelope::Level(e, 0.51, 0.1)), -60, 1e-9);
    EXPECT_DOUBLE_EQ(Envelope::Length(e, 0.1), 0.51);
}

TEST(Envelope, RenderedLayerFollowsItsShape) {
    // A steady sine under an ADSR: the loudness measured in the output must
    // rise, fall to the sustain, hold and release where the envelope says.
    const DecodedAudio a = test::Render(R"({"length": 1.2, "peak": 0.9, "layers": [{"freq": 1000, "length": 0.8,
        "envelope": {"attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.3}}]})");
    const double full = test::WindowRms(a, 0.095, 0.105);
    EXPECT_NEAR(test::WindowRms(a, 0.045, 0.055) / full, 0.5, 0.03);
    EXPECT_NEAR(test::WindowRms(a, 0.3, 0.7) / full, 0.5, 0.02);
    EXPECT_NEAR(test::WindowRms(a, 0.945, 0.955) / full, 0.25, 0.02);
    EXPECT_LT(test::WindowRms(a, 1.11, 1.2), 1e-4);
    // Peak levelling put the top of the attack at the target.
    EXPECT_NEAR(Analysis::Peak(a), 0.9, 0.002);
}

TEST(Oscillators, SoundAtTheirPitch) {
    const struct {
        const char* layer;
        double hz;
    } table[] = {
        {R"("wave": "sine", "freq": "A4")", 440.0},
        {R"("wave": "triangle", "freq": "C5")", 523.2511},
        {R"("wave": "sine", "freq": "A2")", 110.0},
        {R"("wave": "saw", "freq": "E3")", 164.8138},
        {R"("wave": "square", "freq": 300, "duty": 0.3)", 300.0},
        {R"("wave": "fm", "freq": 220, "ratio": 2, "index": 1.5)", 220.0},
        {R"("wave": "saw", "freq": "A3", "unison": 3, "detune": 4)", 220.0},
        // The string's tuning comes from its delay line and its fractional all-pass.
        {R"("wave": "pluck", "freq": "A3", "ring": 2)", 220.0},
                {R"("wave": "pluck", "freq": "C2", "ring": 3, "brightness": 0.2)", 65.40639},
        {R"("wave": "pluck", "freq": "B4", "ring": 2)", 493.8833},
    };
    for (const auto& row : table) {
        const DecodedAudio a = test::Render(std::string(R"({"length": 0.5, "layers": [{)") + row.layer + "}]}");
        EXPECT_NEAR(test::Pitch(a, 0.1, 0.2, 60, 1000), row.hz, row.hz * 0.002) << row.layer;
    }
}

TEST(Oscillators, PitchSweepsGoWhereTheySay) {
    const DecodedAudio a = test::Render(
        R"({"length": 1.0, "layers": [{"freq": {"from": 200, "to": 800, "curve": "exp"}}]})");
    // An exponential sweep is at the geometric middle half-way.
    EXPECT_NEAR(test::Pitch(a, 0.01, 0.06), 200 * std::pow(4.0, 0.035), 6);
    EXPECT_NEAR(test::Pitch(a, 0.48, 0.52), 400, 6);
    EXPECT_NEAR(test::Pitch(a, 0.94, 0.99), 200 * std::pow(4.0, 0.965), 12);
}

TEST(Filters, KeepTheirBand) {
    const struct {
        const char* filter;
        double lo, hi, share;
    } table[] = {
        {R"({"type": "lowpass", "freq": 500})", 0, 1000, 0.9},
        {R"({"type": "highpass", "freq": 4000})", 2000, 1e9, 0.97},
        {R"({"type": "bandpass", "freq": 2000, "q": 4})", 1500, 2700, 0.7},
        {R"({"type": "lowpass1", "freq": 300})", 0, 2000, 0.75},
        {R"({"type": "highpass1", "freq": 5000})", 2000, 1e9, 0.85},
        {R"({"type": "formants", "bands": [[700, 10, 1], [3000, 10, 1]]})", 550, 3600, 0.75},
    };
    for (const auto& row : table) {
        const DecodedAudio a = test::Render(std::string(R"({"length": 1, "layers": [{"wave": "noise", "filters": [)") +
                                            row.filter + "]}]}");
        EXPECT_GT(Analysis::BandShare(a, row.lo, row.hi), row.share) << row.filter;
    }
    // Unfiltered white noise spreads evenly: the same bands hold far less.
    const DecodedAudio white = test::Render(R"({"length": 1, "layers": [{"wave": "noise"}]})");
    EXPECT_LT(Analysis::BandShare(white, 0, 1000), 0.1);
    EXPECT_LT(Analysis::BandShare(white, 1500, 2700), 0.1);
}

TEST(Dynamics, SoftLimitBendsOnlyAboveTheKneeAndStaysUnderTheCeiling) {
    EXPECT_DOUBLE_EQ(Dynamics::SoftLimit(0.5), 0.5);
    EXPECT_DOUBLE_EQ(Dynamics::SoftLimit(-Dynamics::KNEE), -Dynamics::KNEE);
    EXPECT_LT(Dynamics::SoftLimit(1.0), Dynamics::CEILING);
    EXPECT_GT(Dynamics::SoftLimit(1.0), Dynamics::KNEE);
    double last = 0;
    for (double x = 0; x < 50; x += 0.01) {
        const double y = Dynamics::SoftLimit(x);
        EXPECT_GE(y, last);
        EXPECT_LE(y, Dynamics::CEILING);
        EXPECT_DOUBLE_EQ(Dynamics::SoftLimit(-x), -y);
        last = y;
    }
    // A recipe levelled by RMS far above what its peaks allow is held under
    // the ceiling, the rest of the sound keeping its level.
    const DecodedAudio a = test::Render(R"({"length": 0.5, "rms": 0.6, "layers": [{"wave": "noise"}]})");
    EXPECT_LT(Analysis::Peak(a), Dynamics::CEILING);
    EXPECT_GT(Analysis::Rms(a), 0.5);
}

} // namespace
} // namespace pb::sfx
