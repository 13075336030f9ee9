#pragma once
// The fundamental frequency of a voiced stretch of sound, for tests that ask
// whether a slower voice kept its pitch.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace pb::test {

// The shortest lag whose normalised autocorrelation comes within a tenth of
// the highest between the periods of maxHz and minHz, refined by a parabola through its neighbours; 0 for
// silence or a window shorter than two periods of minHz.
inline double Fundamental(const std::vector<float>& x, int rate, double minHz = 70, double maxHz = 500) {
    const size_t lo = static_cast<size_t>(rate / maxHz), hi = static_cast<size_t>(rate / minHz) + 1;
    if (x.size() < 2 * hi) return 0;
    const size_t n = x.size() - hi;
    std::vector<double> r(hi + 2, 0.0);
    double e0 = 0;
    for (size_t i = 0; i < n; ++i) e0 += static_cast<double>(x[i]) * x[i];
    if (e0 <= 0) return 0;
    for (size_t lag = lo - 1; lag <= hi + 1 && lag + n <= x.size(); ++lag) {
        double s = 0, e1 = 0;
        for (size_t i = 0; i < n; ++i) {
            s += static_cast<double>(x[i]) * x[i + lag];
            e1 += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        r[lag] = e1 > 0 ? s / std::sqrt(e0 * e1) : 0;
    }
    // Every multiple of the period correlates as well as the period itself:
    // the first peak that comes close to the highest is the period.
    double top = 0;
    for (size_t lag = lo; lag <= hi; ++lag) top = std::max(top, r[lag]);
    size_t best = lo;
    for (size_t lag = lo; lag <= hi; ++lag)
        if (r[lag] >= 0.9 * top && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            best = lag;
            break;
        }
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double d = a - 2 * b + c;
    const double shift = d != 0 ? 0.5 * (a - c) / d : 0;
    return rate / (static_cast<double>(best) + shift);
}

} // namespace pb::test
