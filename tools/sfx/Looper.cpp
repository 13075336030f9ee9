/*
 * Turns a buffer that runs past its loop point into one that repeats, in place, by two separate
 * ways. `Crossfade` looks for the best matching end and blends what follows it over the head,
 * while `Wrap` keeps the length and adds the surplus to the head. Both shrink the buffer last,
 * since the frames past the end are their source.
 */
#include "Looper.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pb::sfx {

namespace {

// Normalised correlation of the `n` frames at a and at b.
double Correlation(const std::vector<double>& s, size_t ch, size_t a, size_t b, size_t n) {
    double aa = 0, bb = 0, ab = 0;
    for (size_t i = 0; i < n * ch; ++i) {
        const double x = s[a * ch + i], y = s[b * ch + i];
        aa += x * x;
        bb += y * y;
        ab += x * y;
    }
    // Silence on either side counts as unrelated, and is not divided by.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

} // namespace

size_t Looper::Crossfade(std::vector<double>& s, int channels, size_t loopFrames, size_t fadeFrames,
                         size_t maxShift) {
    const auto ch = static_cast<size_t>(channels);
    const size_t frames = s.size() / ch;
    maxShift = std::min(maxShift, loopFrames / 4);
    // Too short to search and blend: the buffer is only cut, never padded.
    if (frames < loopFrames + maxShift + 1) {
        s.resize(std::min(frames, loopFrames) * ch);
        return std::min(frames, loopFrames);
    }
    // These limits keep each read inside the buffer, and the blended head short of the earliest
    // possible end, so no source frame is overwritten before it is read.
    fadeFrames = std::min({fadeFrames, loopFrames - maxShift, frames - loopFrames - maxShift});
    // Where the end is most like the start, judged on the first stretch of the blend.
    const size_t probe = std::min<size_t>(fadeFrames, 2048);
    size_t end = loopFrames;
    double best = -2;
    for (size_t e = loopFrames - maxShift; e <= loopFrames + maxShift && probe > 0; ++e) {
        const double c = Correlation(s, ch, 0, e, probe);
        if (c > best) {
            best = c;
            end = e;
        }
    }
    if (fadeFrames > 0) {
        const double r = std::clamp(Correlation(s, ch, 0, end, fadeFrames), 0.0, 1.0);
        for (size_t f = 0; f < fadeFrames; ++f) {
            // The head comes in along a quarter sine; the tail's weight is the
            // one that keeps a² + b² + 2rab = 1.
            const double a = std::sin(0.5 * std::numbers::pi * (static_cast<double>(f) + 0.5) / static_cast<double>(fadeFrames));
            // With r = 1 this gives b = 1 - a, with r = 0 the square root of 1 - a²: for a = 0.5,
            // 0.5 or about 0.87.
            const double b = std::max(0.0, -r * a + std::sqrt(std::max(0.0, r * r * a * a - a * a + 1.0)));
            for (size_t c = 0; c < ch; ++c) {
                double& head = s[f * ch + c];
                head = a * head + b * s[(end + f) * ch + c];
            }
        }
    }
    s.resize(end * ch);
    return end;
}

void Looper::Wrap(std::vector<double>& s, int channels, size_t loopFrames, int sampleRate) {
    const auto ch = static_cast<size_t>(channels);
    const size_t frames = s.size() / ch;
    if (loopFrames == 0 || frames <= loopFrames) {
        s.resize(std::min(frames, loopFrames) * ch);
        return;
    }
    // At most a twentieth of a second, 2205 frames at 44100, and never back into the loop itself.
    const size_t fade = std::min(frames - loopFrames, static_cast<size_t>(sampleRate / 20));
    for (size_t f = 0; f < fade; ++f) {
        const double g = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(f) / static_cast<double>(fade));
        for (size_t c = 0; c < ch; ++c) s[(frames - 1 - f) * ch + c] *= g;
    }
    // The modulo folds a tail longer than the loop over it several times.
    for (size_t f = loopFrames; f < frames; ++f)
        for (size_t c = 0; c < ch; ++c) s[(f % loopFrames) * ch + c] += s[f * ch + c];
    s.resize(loopFrames * ch);
}

} // namespace pb::sfx
