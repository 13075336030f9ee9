#include "NoiseSource.h"

namespace pb::sfx {

NoiseSource::NoiseSource(Colour colour, uint64_t seed, double density, double sampleRate)
    : m_Colour(colour), m_Rng(seed), m_fChance(sampleRate > 0 ? density / sampleRate : 0) {}

double NoiseSource::Next() {
    switch (m_Colour) {
    case Colour::WHITE: return m_Rng.Signed();
    case Colour::PINK: {
        // A sum of first-order sections whose slopes together make -3 dB an
        // octave within a fraction of a decibel over the audible band.
        const double w = m_Rng.Signed();
        m_B[0] = 0.99886 * m_B[0] + w * 0.0555179;
        m_B[1] = 0.99332 * m_B[1] + w * 0.0750759;
        m_B[2] = 0.96900 * m_B[2] + w * 0.1538520;
        m_B[3] = 0.86650 * m_B[3] + w * 0.3104856;
        m_B[4] = 0.55000 * m_B[4] + w * 0.5329522;
        m_B[5] = -0.7616 * m_B[5] - w * 0.0168980;
        const double pink = m_B[0] + m_B[1] + m_B[2] + m_B[3] + m_B[4] + m_B[5] + m_B[6] + w * 0.5362;
        m_B[6] = w * 0.115926;
        return pink * 0.11;
    }
    case Colour::BROWN:
        // A leaky integral of white noise; the leak keeps it from wandering off.
        m_B[0] = (m_B[0] + 0.02 * m_Rng.Signed()) / 1.02;
        return m_B[0] * 3.5;
    case Colour::DUST: {
        const double r = m_Rng.Unit();
        if (r >= m_fChance) return 0.0;
        return m_Rng.Signed();
    }
    }
    return 0.0;
}

} // namespace pb::sfx
