/*
 * Measures a clip's peak and the level of its speech from short windows, and scales the samples in
 * place by one gain worked out from both. Samples count as full scale at 1.0.
 */
#include "Loudness.h"

#include <algorithm>
#include <cmath>

namespace pb::narrate {

namespace {
// Zero has no logarithm, so silence gets a floor of -200.
double Db(double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude) : -200; }
} // namespace

Loudness::Level Loudness::Measure(const std::vector<float>& samples, int sampleRate) {
    Level l;
    if (samples.empty() || sampleRate <= 0) return l;
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    l.peakDb = Db(peak);

    // At 48000 Hz a window is 2400 samples; the minimum of 1 keeps the loop moving at tiny rates.
    // An incomplete last window counts for the peak only.
    const size_t window = std::max<size_t>(1, static_cast<size_t>(sampleRate) / 20);
    std::vector<double> power;
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        power.push_back(sum / static_cast<double>(window));
    }
    const double absolute = std::pow(10.0, -60 / 10.0);
    double sum = 0;
    int n = 0;
    for (double p : power)
        if (p > absolute) sum += p, ++n;
    if (n == 0) return l;
    const double relative = sum / n * std::pow(10.0, -20 / 10.0);
    sum = 0;
    n = 0;
    for (double p : power)
        if (p > absolute && p > relative) sum += p, ++n;
    // n is not 0 here: the loudest window is at least the mean, so it passes the relative gate.
    l.speechDb = 10 * std::log10(sum / n);
    l.speechSeconds = static_cast<double>(n) * static_cast<double>(window) / sampleRate;
    return l;
}

void Loudness::Normalise(std::vector<float>& samples, int sampleRate) {
    const Level l = Measure(samples, sampleRate);
    if (l.speechSeconds <= 0) return;
    // Speech at -30 with a peak at -8 wants +10 dB, but the ceiling allows +7, so the speech ends
    // at -23.
    const double gainDb = std::min(TARGET_DB - l.speechDb, CEILING_DB - l.peakDb);
    const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20));
    for (float& v : samples) v *= gain;
}

} // namespace pb::narrate
