/*
 * Reads a pitch name into a MIDI number and turns such numbers into Hz, where 12 steps double the
 * frequency.
 */
#include "NoteName.h"

#include <cmath>

namespace pb::sfx {

bool NoteName::ToMidi(std::string_view name, int& midi) {
    if (name.size() < 2) return false;
    static const int SEMITONE[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') return false;
    int semitone = SEMITONE[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        // Accidentals may cross the octave: B#3 is 60, the same as C4.
        --semitone;
        ++i;
    }
    bool negative = false;
    if (i < name.size() && name[i] == '-') {
        negative = true;
        ++i;
    }
    // Just one digit may be left; the length is tested first, so "C#" is refused without reading
    // past its end.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return false;
    const int octave = negative ? -(name[i] - '0') : name[i] - '0';
    if (octave < -1) return false;
    // Bb5 gives 12 * 6 + 10 = 82. `midi` is written before the range check, so use it only when
    // the answer is true.
    midi = 12 * (octave + 1) + semitone;
    return midi >= 0 && midi <= 127;
}

double NoteName::MidiToFrequency(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

bool NoteName::ToFrequency(std::string_view name, double& hz) {
    int midi = 0;
    if (!ToMidi(name, midi)) return false;
    hz = MidiToFrequency(midi);
    return true;
}

} // namespace pb::sfx
