#pragma once
#include <string_view>

namespace pb::sfx {

// Scientific pitch names ("C4", "F#3", "Bb5") in equal temperament, A4 = 440 Hz.
class NoteName {
public:
    // The MIDI number of a name (C4 = 60), or false when it is not one:
    // a letter A to G, an optional # or b, and an octave from -1 to 9.
    static bool ToMidi(std::string_view name, int& midi);
    static double MidiToFrequency(double midi);
    static bool ToFrequency(std::string_view name, double& hz);
};

} // namespace pb::sfx
