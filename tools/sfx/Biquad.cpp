/*
 * Works out filter coefficients from a cutoff in Hz, for the `Process` methods in the header to
 * run sample by sample. Both `Set` methods leave the running state alone, so a filter can be
 * retuned in the middle of a sound.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pb::sfx {

namespace {
// Keeps the cutoff above 0 and below half the sample rate: at 44100, 30000 Hz becomes 19845.
double ClampFreq(double freq, double sampleRate) { return std::clamp(freq, 5.0, 0.45 * sampleRate); }
} // namespace

void Biquad::Set(Type type, double freq, double q, double sampleRate) {
    const double w = 2.0 * std::numbers::pi * ClampFreq(freq, sampleRate) / sampleRate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * std::max(q, 0.05));
    double b0 = 0, b1 = 0, b2 = 0;
    switch (type) {
    case Type::LOWPASS:
        b0 = b2 = (1.0 - cw) / 2.0;
        b1 = 1.0 - cw;
        break;
    case Type::HIGHPASS:
        b0 = b2 = (1.0 + cw) / 2.0;
        b1 = -(1.0 + cw);
        break;
    case Type::BANDPASS:
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        break;
    }
    // Dividing by a0 once here spares `Process` a division for each sample.
    const double a0 = 1.0 + alpha;
    m_B0 = b0 / a0;
    m_B1 = b1 / a0;
    m_B2 = b2 / a0;
    m_A1 = -2.0 * cw / a0;
    m_A2 = (1.0 - alpha) / a0;
}

void OnePole::Set(Type type, double freq, double sampleRate) {
    m_A = 1.0 - std::exp(-2.0 * std::numbers::pi * ClampFreq(freq, sampleRate) / sampleRate);
    m_bHigh = type == Type::HIGHPASS;
}

} // namespace pb::sfx
