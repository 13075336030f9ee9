/*
 * Measures a buffer as one run of samples, whatever its channels, scales it to a target level and
 * bends its peaks under a ceiling.
 */
#include "Dynamics.h"

#include <algorithm>
#include <cmath>

namespace pb::sfx {

double Dynamics::Peak(const std::vector<double>& s) {
    double p = 0;
    for (double v : s) p = std::max(p, std::abs(v));
    return p;
}

double Dynamics::Rms(const std::vector<double>& s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (double v : s) sum += v * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

void Dynamics::Level(std::vector<double>& s, double peak, double rms) {
    const double now = rms > 0 ? Rms(s) : Peak(s);
    // Near silence has no usable level: dividing by it would make the gain enormous.
    if (now < 1e-12) return;
    const double k = (rms > 0 ? rms : peak) / now;
    for (double& v : s) v *= k;
}

double Dynamics::SoftLimit(double x) {
    const double a = std::abs(x);
    if (a <= KNEE) return x;
    const double room = CEILING - KNEE;
    // tanh has slope 1 at 0, so the curve leaves the straight part without a corner; 1.0 comes out
    // at about 0.968.
    const double y = KNEE + room * std::tanh((a - KNEE) / room);
    return x < 0 ? -y : y;
}

void Dynamics::SoftLimit(std::vector<double>& s) {
    for (double& v : s) v = SoftLimit(v);
}

} // namespace pb::sfx
