#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pb::sfx {

// One note (or a rest, or one note of a chord) of a track.
struct ScoreNote {
    double beat = 0;  // where it starts, in beats from the track's start
    double beats = 1; // how long it lasts
    int midi = 60;
    double velocity = 1;
};

// A track's notes as written in a music recipe: tokens separated by spaces,
//   NOTE[:BEATS[:VELOCITY]]
// NOTE is a pitch name ("E4", "F#3", "Bb2"), names joined by "+" for a chord
// ("C3+E3+G3"), or "r" for a rest. BEATS is a number ("1.5") or a fraction
// ("1/3"); left out, it is the previous token's (1 at first). VELOCITY is
// 0..1, 1 when left out. "|" marks a bar line and must fall on one, which
// catches a note of the wrong length where it was written.
class Score {
public:
    // Appends the notes to `out` starting at beat `offset`; answers the
    // beats the text lasts, or false with `error` naming the token.
    static bool Parse(std::string_view text, int beatsPerBar, double offset, std::vector<ScoreNote>& out,
                      double& beats, std::string& error);
};

} // namespace pb::sfx
