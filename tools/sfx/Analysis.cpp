/*
 * Measures decoded sound: its length, its levels, the share of its energy in a band, and how well
 * its end runs into its start when it is looped. The two seam measures read frames through At,
 * which wraps round the ends; BandShare adds up spectra from Fft over overlapping blocks. The
 * sound is only read, and nothing is kept between calls.
 */
#include "Analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace pb::sfx {

namespace {

// Transforms in place. The length must be a power of two, since both the reordering and the
// doubling of `len` rest on halving it; BandShare gives 2048.
void Fft(std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Each pair is swapped once only, as a second swap would undo it: of 8 values, 1 changes
        // with 4 and 3 with 6.
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Frame `f` of channel `c`, read round the end as a loop plays it.
double At(const DecodedAudio& a, long f, int c) {
    const long frames = static_cast<long>(a.samples.size()) / a.channels;
    // % keeps the sign in C++, hence the second step: in 100 frames, -1 becomes 99.
    f = ((f % frames) + frames) % frames;
    return a.samples[static_cast<size_t>(f) * a.channels + c];
}

// Zero on a steady slope and large at a sudden step or bend.
double SecondDiff(const DecodedAudio& a, long f, int c) {
    return std::abs(At(a, f, c) - 2.0 * At(a, f - 1, c) + At(a, f - 2, c));
}

} // namespace

double Analysis::Seconds(const DecodedAudio& a) {
    if (a.channels <= 0 || a.sampleRate <= 0) return 0;
    return static_cast<double>(a.samples.size() / a.channels) / a.sampleRate;
}

double Analysis::Peak(const DecodedAudio& a) {
    double p = 0;
    for (float v : a.samples) p = std::max(p, static_cast<double>(std::abs(v)));
    return p;
}

double Analysis::Rms(const DecodedAudio& a) {
    if (a.samples.empty()) return 0;
    double s = 0;
    for (float v : a.samples) s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(a.samples.size()));
}

double Analysis::BandShare(const DecodedAudio& a, double lo, double hi) {
    const size_t n = 2048;
    const size_t frames = a.samples.size() / a.channels;
    std::vector<double> window(n);
    // Fades each block to nothing at its ends, so that cutting it out does not spread energy into
    // other bands; the half overlap makes up for the faded parts.
    for (size_t i = 0; i < n; ++i) window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
    double in = 0, all = 0;
    std::vector<std::complex<double>> buf(n);
    for (size_t start = 0; start < std::max<size_t>(frames, 1); start += n / 2) {
        for (size_t i = 0; i < n; ++i) {
            const size_t f = start + i;
            buf[i] = f < frames ? a.samples[f * a.channels] * window[i] : 0.0;
        }
        Fft(buf);
        // Bin 0 is the constant offset, and the upper half only mirrors the lower for real input.
        for (size_t k = 1; k < n / 2; ++k) {
            const double e = std::norm(buf[k]);
            const double hz = static_cast<double>(k) * a.sampleRate / n;
            all += e;
            if (hz >= lo && hz < hi) in += e;
        }
        if (start + n >= frames) break;
    }
    return all > 0 ? in / all : 0;
}

double Analysis::SeamJump(const DecodedAudio& a) {
    const long frames = static_cast<long>(a.samples.size()) / std::max(1, a.channels);
    if (frames < 16) return 0;
    double worst = 0;
    std::vector<double> all;
    all.reserve(static_cast<size_t>(frames) * a.channels);
    for (int c = 0; c < a.channels; ++c) {
        for (long f = 2; f < frames; ++f) all.push_back(SecondDiff(a, f, c));
        // Frames 0 and 1 are the two whose differences reach back over the seam.
        worst = std::max({worst, SecondDiff(a, 0, c), SecondDiff(a, 1, c)});
    }
    // The 99.9th percentile, so that a few sharp clicks inside the sound do not hide a bad seam.
    const size_t k = static_cast<size_t>(0.999 * static_cast<double>(all.size() - 1));
    std::nth_element(all.begin(), all.begin() + static_cast<long>(k), all.end());
    const double typical = all[k];
    return typical > 0 ? worst / typical : (worst > 0 ? 1e9 : 0);
}

double Analysis::SeamLevelRatio(const DecodedAudio& a) {
    const long frames = static_cast<long>(a.samples.size()) / std::max(1, a.channels);
    // 50 ms at each end, 2400 frames at 48000 Hz, but no more than half the sound, so that the two
    // never overlap.
    const long n = std::min<long>(frames / 2, a.sampleRate / 20);
    double head = 0, tail = 0;
    for (int c = 0; c < a.channels; ++c) {
        for (long f = 0; f < n; ++f) {
            head += At(a, f, c) * At(a, f, c);
            tail += At(a, frames - 1 - f, c) * At(a, frames - 1 - f, c);
        }
    }
    return head > 0 ? std::sqrt(tail / head) : 0;
}

} // namespace pb::sfx
