/*
 * Answers a layer's level at a given moment from its envelope alone; nothing is kept between
 * calls, so times may be asked for in any order.
 */
#include "Envelope.h"

#include <algorithm>
#include <cmath>

namespace pb::sfx {

namespace {

const double LN_1000 = 6.907755278982137; // -60 dB

// The strict comparisons also keep an attack or decay of 0 from being divided by.
double Held(const EnvelopeSpec& e, double t) {
    if (t < e.attack) return t / e.attack;
    t -= e.attack;
    if (t < e.decay) return 1.0 - (1.0 - e.sustain) * (t / e.decay);
    return e.sustain;
}

} // namespace

double Envelope::Level(const EnvelopeSpec& e, double t, double gate) {
    if (t < 0) return 0;
    switch (e.type) {
    case EnvelopeSpec::Type::ADSR: {
        if (t < gate) return Held(e, t);
        if (e.release <= 0) return 0;
        // A key let go early fades from the level it had reached: attack 0.1 and gate 0.05 start
        // the release at 0.5.
        const double from = Held(e, gate);
        const double u = (t - gate) / e.release;
        return u >= 1 ? 0.0 : from * (1.0 - u);
    }
    case EnvelopeSpec::Type::EXP:
        if (t < e.attack) return t / e.attack;
        // Once `decay` seconds have passed the exponent is -ln 1000, a level of 0.001.
        return e.decay > 0 ? std::exp(-LN_1000 * (t - e.attack) / e.decay) : 0.0;
    case EnvelopeSpec::Type::POINTS:
        return e.points.At(t);
    }
    return 0;
}

double Envelope::Length(const EnvelopeSpec& e, double gate) {
    switch (e.type) {
    case EnvelopeSpec::Type::ADSR: return std::max(0.0, gate) + std::max(0.0, e.release);
    case EnvelopeSpec::Type::EXP: return e.attack + e.decay;
    case EnvelopeSpec::Type::POINTS: return e.pointsEnd;
    }
    return 0;
}

} // namespace pb::sfx
