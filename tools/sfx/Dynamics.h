#pragma once
#include <vector>

namespace pb::sfx {

// Levels of a finished mix (interleaved samples of any channel count).
class Dynamics {
public:
    static constexpr double KNEE = 0.9;
    static constexpr double CEILING = 0.98;

    static double Peak(const std::vector<double>& s);
    static double Rms(const std::vector<double>& s);
    // Scales the whole sound so that its peak is `peak`, or, when `rms` is
    // above 0, so that its RMS is `rms`. Silence stays silence.
    static void Level(std::vector<double>& s, double peak, double rms);
    // Leaves a sample up to KNEE alone and bends anything above it smoothly
    // towards CEILING, which it never reaches.
    static double SoftLimit(double x);
    static void SoftLimit(std::vector<double>& s);
};

} // namespace pb::sfx
