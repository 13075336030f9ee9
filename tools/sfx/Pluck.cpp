#include "Pluck.h"

#include "Biquad.h"
#include "NoiseSource.h"

#include <algorithm>
#include <cmath>

namespace pb::sfx {

Pluck::Pluck(double freq, double ring, double brightness, uint64_t seed, double sampleRate) {
    const double period = sampleRate / std::clamp(freq, 20.0, sampleRate / 4.0);
    // The averaging filter delays by half a sample; the all-pass makes up
    // the rest, kept between 0.1 and 1.1 samples where it is well behaved.
    const double rest = period - 0.5;
    const auto n = static_cast<size_t>(std::max(2.0, std::floor(rest - 0.1)));
    const double d = rest - static_cast<double>(n);
    m_ApC = (1.0 - d) / (1.0 + d);
    m_Line.assign(n, 0.0);

    NoiseSource noise(NoiseSource::Colour::WHITE, seed);
    OnePole soften;
    soften.Set(OnePole::Type::LOWPASS, freq * (1.0 + 24.0 * std::clamp(brightness, 0.0, 1.0)), sampleRate);
    double mean = 0;
    // Run the filter in first so that the burst has no step at its start.
    for (size_t i = 0; i < n; ++i) soften.Process(noise.Next());
    for (double& v : m_Line) {
        v = soften.Process(noise.Next());
        mean += v;
    }
    mean /= static_cast<double>(n);
    double peak = 1e-9;
    for (double& v : m_Line) {
        v -= mean;
        peak = std::max(peak, std::abs(v));
    }
    for (double& v : m_Line) v /= peak;

    const double perSample = std::pow(0.001, 1.0 / (std::max(ring, 0.01) * sampleRate));
    m_Gain = std::pow(perSample, period);
}

double Pluck::Next() {
    const double out = m_Line[m_Pos];
    const double avg = 0.5 * (out + m_Prev);
    m_Prev = out;
    const double ap = m_ApC * avg + m_ApX1 - m_ApC * m_ApY1;
    m_ApX1 = avg;
    m_ApY1 = ap;
    m_Line[m_Pos] = ap * m_Gain;
    if (++m_Pos == m_Line.size()) m_Pos = 0;
    return out;
}

} // namespace pb::sfx
