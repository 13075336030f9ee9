/*
 * Reads a track's text in one pass from left to right, keeping a running beat position and a
 * current length. Parse cuts tokens at white space and splits them at ':' and '+', while the
 * helpers check the numbers. It stops at the first bad token; notes appended before it stay in
 * `out`, and `beats` is set only on success.
 */
#include "Score.h"

#include "NoteName.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pb::sfx {

namespace {

// Empty parts are kept, so "C4:" yields "C4" and "", and the empty length is then refused. The
// parts are views into the caller's text.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// strtod needs a terminated string, hence the copy. Comparing `end` refuses trailing characters
// such as "1.5x", and isfinite refuses "inf".
bool Number(std::string_view s, double& out) {
    if (s.empty() || s.size() > 30) return false;
    const std::string text(s);
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

bool Beats(std::string_view s, double& out) {
    const size_t slash = s.find('/');
    if (slash == std::string_view::npos) return Number(s, out) && out > 0;
    double num = 0, den = 0;
    if (!Number(s.substr(0, slash), num) || !Number(s.substr(slash + 1), den) || den <= 0) return false;
    out = num / den;
    return out > 0;
}

// Lengths like 1/3 don't add up exactly in binary, so a beat counts as on the grid when it is
// within a millionth of a grid step.
bool OnBeat(double beat, double grid) {
    const double k = beat / grid;
    return std::abs(k - std::round(k)) < 1e-6;
}

std::string Quote(std::string_view token) { return "\"" + std::string(token) + "\""; }

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

} // namespace

bool Score::Parse(std::string_view text, int beatsPerBar, double offset, std::vector<ScoreNote>& out, double& beats,
                  std::string& error) {
    double at = 0;
    double length = 1;
    size_t index = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n' && text[j] != '\r') ++j;
        const std::string_view token = text.substr(i, j - i);
        i = j;
        ++index;
        const std::string where = "token " + std::to_string(index) + " " + Quote(token) + ": ";
        if (token == "|") {
            // `at` leaves out `offset`, so bars are counted from the start of this text. In bars
            // of 4, beat 3.5 gives 0.875 and fails; a bar line at beat 0 passes.
            if (!OnBeat(at, beatsPerBar)) {
                error = where + "the bar line falls at beat " + Num(at) + ", not at the end of a bar of " +
                        std::to_string(beatsPerBar);
                return false;
            }
            continue;
        }
        const std::vector<std::string_view> fields = Split(token, ':');
        if (fields.size() > 3) {
            error = where + "expected NOTE[:BEATS[:VELOCITY]]";
            return false;
        }
        // Written straight into `length`, which is how the next tokens inherit it, also from a
        // rest.
        if (fields.size() >= 2 && !Beats(fields[1], length)) {
            error = where + "the length " + Quote(fields[1]) + " is not a number of beats above 0 (e.g. 1, 0.5, 1/3)";
            return false;
        }
        double velocity = 1;
        if (fields.size() == 3 && (!Number(fields[2], velocity) || velocity < 0 || velocity > 1)) {
            error = where + "the velocity " + Quote(fields[2]) + " is not a number from 0 to 1";
            return false;
        }
        // Chord notes share start, length and velocity, and time moves on once per token. With
        // offset 8, "C4+E4:2 r G4:1" puts C4 and E4 at 8 and G4 at 12, and lasts 5 beats.
        if (fields[0] != "r") {
            for (std::string_view name : Split(fields[0], '+')) {
                int midi = 0;
                if (!NoteName::ToMidi(name, midi)) {
                    error = where + Quote(name) + " is not a note name (C4, F#3, Bb2) nor r for a rest";
                    return false;
                }
                out.push_back(ScoreNote{offset + at, length, midi, velocity});
            }
        }
        at += length;
    }
    beats = at;
    return true;
}

} // namespace pb::sfx
