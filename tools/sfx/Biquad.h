#pragma once

namespace pb::sfx {

// A second-order filter with the usual audio cookbook coefficients. The
// band pass has a peak gain of 1 at its centre; q sets the width there.
class Biquad {
public:
    enum class Type { LOWPASS, HIGHPASS, BANDPASS };
    void Set(Type type, double freq, double q, double sampleRate);
    double Process(double x) {
        const double y = m_B0 * x + m_Z1;
        m_Z1 = m_B1 * x - m_A1 * y + m_Z2;
        m_Z2 = m_B2 * x - m_A2 * y;
        return y;
    }
    void Reset() { m_Z1 = m_Z2 = 0; }

private:
    double m_B0 = 1, m_B1 = 0, m_B2 = 0, m_A1 = 0, m_A2 = 0;
    double m_Z1 = 0, m_Z2 = 0;
};

// A first-order filter: gentle slopes, no resonance.
class OnePole {
public:
    enum class Type { LOWPASS, HIGHPASS };
    void Set(Type type, double freq, double sampleRate);
    double Process(double x) {
        m_Y += m_A * (x - m_Y);
        return m_bHigh ? x - m_Y : m_Y;
    }
    void Reset() { m_Y = 0; }

private:
    double m_A = 1;
    double m_Y = 0;
    bool m_bHigh = false;
};

} // namespace pb::sfx
