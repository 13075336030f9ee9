/*
 * Produces one sample per call and carries the phase on between calls, so the frequency may change
 * at each sample without a jump in the wave.
 */
#include "Oscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pb::sfx {

namespace {

// The correction that turns a hard step at phase 0 into a smooth one.
double Blep(double t, double dt) {
    // Just after the step the correction runs from -1 to 0, just before it from 0 to 1, so a saw
    // passes through 0 where it would have jumped.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double Wrap(double p) { return p - std::floor(p); }

} // namespace

Oscillator::Oscillator(Wave wave, double phase, double duty)
    : m_Wave(wave), m_Phase(Wrap(phase)), m_Duty(std::clamp(duty, 0.01, 0.99)) {}

double Oscillator::Next(double freq, double sampleRate) {
    // At most half a cycle, so that the two corrected stretches in `Blep` cannot overlap.
    const double dt = std::min(std::abs(freq) / sampleRate, 0.5);
    const double p = m_Phase;
    double v = 0;
    switch (m_Wave) {
    case Wave::SINE: v = std::sin(2.0 * std::numbers::pi * p); break;
    case Wave::TRIANGLE: v = 1.0 - 4.0 * std::abs(Wrap(p + 0.25) - 0.5); break;
    case Wave::SAW: v = 2.0 * p - 1.0 - (dt > 0 ? Blep(p, dt) : 0.0); break;
    case Wave::SQUARE:
        v = p < m_Duty ? 1.0 : -1.0;
        if (dt > 0) v += Blep(p, dt) - Blep(Wrap(p + 1.0 - m_Duty), dt);
        break;
    }
    // The phase takes the signed, unlimited step; only the smoothing uses `dt`.
    m_Phase = Wrap(p + freq / sampleRate);
    return v;
}

} // namespace pb::sfx
