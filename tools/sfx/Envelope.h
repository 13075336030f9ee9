#pragma once
#include "Param.h"

namespace pb::sfx {

// The loudness shape of one layer or note.
//  ADSR:   a straight rise over `attack`, a fall to `sustain` over `decay`,
//          held while the key is down (the gate), then a fall to silence
//          over `release` from wherever it was.
//  EXP:    a straight rise over `attack`, then an exponential fall that
//          reaches -60 dB `decay` seconds later; the gate does not cut it,
//          as a struck bell or string rings on.
//  POINTS: breakpoints (time, level) joined by straight lines.
struct EnvelopeSpec {
    enum class Type { ADSR, EXP, POINTS };
    Type type = Type::ADSR;
    double attack = 0.005;
    double decay = 0;
    double sustain = 1;
    double release = 0.01;
    Param points{0.0};
    double pointsEnd = 0; // the last breakpoint's time
};

class Envelope {
public:
    // The level at time t (seconds from the layer's start) of a layer held
    // for `gate` seconds.
    static double Level(const EnvelopeSpec& e, double t, double gate);
    // How long a layer held for `gate` seconds sounds.
    static double Length(const EnvelopeSpec& e, double gate);
};

} // namespace pb::sfx
