#pragma once
#include "Rng.h"

#include <cstdint>

namespace pb::sfx {

// Seeded noise. White is flat; pink falls 3 dB an octave (rain, rustle);
// brown 6 dB an octave (rumble, wind). Dust is sparse clicks of random
// height, `density` of them a second on average: run through a band pass
// it crackles like paper or a fire.
class NoiseSource {
public:
    enum class Colour { WHITE, PINK, BROWN, DUST };
    NoiseSource(Colour colour, uint64_t seed, double density = 0, double sampleRate = 44100);
    double Next();

private:
    Colour m_Colour;
    Rng m_Rng;
    double m_fChance;
    double m_B[7] = {0, 0, 0, 0, 0, 0, 0};
};

} // namespace pb::sfx
