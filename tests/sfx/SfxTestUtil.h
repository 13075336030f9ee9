/*
 * Turns recipe JSON into a parsed recipe, rendered audio or error text, and measures that audio.
 * Parse and Errors run the same parser with opposite expectations, and Render passes what Parse
 * returns to the renderer. The measuring helpers take times in seconds and read the first channel
 * of interleaved samples.
 */
#pragma once
#include "sfx/Analysis.h"
#include "sfx/RecipeParser.h"
#include "sfx/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pb::test {

using sfx::Recipe;
using sfx::RecipeParser;

inline Recipe Parse(const std::string& json) {
    Recipe r;
    ContentErrors errors;
    const bool ok = RecipeParser::Parse(json, "test.json", r, errors);
    std::string all;
    for (const auto& e : errors.List()) all += e.ToString() + "\n";
    // EXPECT does not stop the helper, so after a refusal the caller still gets r as the parser
    // left it.
    EXPECT_TRUE(ok) << all;
    return r;
}

inline DecodedAudio Render(const std::string& json) { return sfx::Renderer::Render(Parse(json)); }

// The messages a recipe is refused with, one a line.
inline std::string Errors(const std::string& json) {
    Recipe r;
    ContentErrors errors;
    const bool ok = RecipeParser::Parse(json, "content/book/sounds/x.json", r, errors);
    std::string all;
    for (const auto& e : errors.List()) all += e.ToString() + "\n";
    EXPECT_FALSE(ok) << json;
    // A refusal must come with at least one message, and a success with none.
    EXPECT_EQ(ok, errors.IsEmpty());
    return all;
}

// RMS of channel 0 over [from, to) seconds.
inline double WindowRms(const DecodedAudio& a, double from, double to) {
    // Times are cut down to whole frames: 0.5 s at 44100 Hz is frame 22050. The caller keeps the
    // window inside the audio.
    const auto f0 = static_cast<size_t>(from * a.sampleRate), f1 = static_cast<size_t>(to * a.sampleRate);
    double s = 0;
    for (size_t f = f0; f < f1; ++f) s += a.samples[f * a.channels] * a.samples[f * a.channels];
    return f1 > f0 ? std::sqrt(s / static_cast<double>(f1 - f0)) : 0;
}

// The fundamental of channel 0 over [from, to) seconds, by autocorrelation
// refined between lags.
inline double Pitch(const DecodedAudio& a, double from, double to, double minHz = 40, double maxHz = 4000) {
    const auto f0 = static_cast<size_t>(from * a.sampleRate), f1 = static_cast<size_t>(to * a.sampleRate);
    // The highest pitch gives the shortest lag: at 44100 Hz, 4000 Hz gives 11 and 40 Hz gives
    // 1102.
    const int lo = static_cast<int>(a.sampleRate / maxHz), hi = static_cast<int>(a.sampleRate / minHz);
    std::vector<double> r(static_cast<size_t>(hi) + 2, 0);
    for (int lag = lo - 1; lag <= hi + 1; ++lag) {
        double s = 0, e = 0;
        for (size_t f = f0; f + static_cast<size_t>(lag) < f1; ++f) {
            s += a.samples[f * a.channels] * a.samples[(f + lag) * a.channels];
            e += a.samples[f * a.channels] * a.samples[f * a.channels];
        }
        // Dividing by the energy of the same frames keeps long lags, which overlap less,
        // comparable with short ones.
        r[static_cast<size_t>(lag)] = e > 0 ? s / e : 0;
    }
    // The first strong peak: the period, not one of its multiples.
    double best = 0;
    for (int lag = lo; lag <= hi; ++lag) best = std::max(best, r[static_cast<size_t>(lag)]);
    for (int lag = lo; lag <= hi; ++lag) {
        const double y0 = r[lag - 1], y1 = r[lag], y2 = r[lag + 1];
        if (y1 >= 0.9 * best && y1 >= y0 && y1 >= y2) {
            // The vertex of a parabola through three points: 2000 Hz at 44100 Hz has a period of
            // 22.05, and lag 22 alone would read 2004.5.
            const double d = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);
            return a.sampleRate / (lag + (std::isfinite(d) ? d : 0));
        }
    }
    return 0;
}

} // namespace pb::test
