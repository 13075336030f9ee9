// Note names give the frequencies of equal temperament, and anything else is refused.
#include "sfx/NoteName.h"

#include <gtest/gtest.h>

namespace pb::sfx {
namespace {

// Checks both conversions of a note name, to a MIDI number and to a frequency, and that malformed
// or out-of-range names are refused.
TEST(NoteName, NamesGiveEqualTemperedFrequencies) {
    const struct {
        const char* name;
        int midi;
        double hz;
    } table[] = {
        {"A4", 69, 440.0},     {"C4", 60, 261.6256}, {"C#4", 61, 277.1826}, {"Db4", 61, 277.1826},
        {"F#3", 54, 184.9972}, {"Bb2", 46, 116.5409}, {"B3", 59, 246.9417}, {"Cb4", 59, 246.9417},
        {"E5", 76, 659.2551},  {"A0", 21, 27.5},      {"C8", 108, 4186.009}, {"C-1", 0, 8.175799},
        {"G9", 127, 12543.85},
    };
    for (const auto& row : table) {
        int midi = -1;
        double hz = 0;
        EXPECT_TRUE(NoteName::ToMidi(row.name, midi)) << row.name;
        EXPECT_EQ(midi, row.midi) << row.name;
        EXPECT_TRUE(NoteName::ToFrequency(row.name, hz)) << row.name;
        // The tolerance is relative, to suit the table's seven digits from 8 Hz to 12 kHz. C4 is
        // 440 * 2^((60 - 69) / 12) = 261.6256.
        EXPECT_NEAR(hz, row.hz, row.hz * 2e-6) << row.name;
    }
}

TEST(NoteName, RefusesWhatIsNotANoteName) {
    // "G#9" and "Cb-1" are well formed but would be 128 and -1, just outside 0 to 127.
    for (const char* bad : {"", "A", "H4", "a4", "C#", "C##4", "C10", "C-2", "4C", "C4 ", "Ab9x", "G#9", "Cb-1", "r"}) {
        int midi = -1;
        EXPECT_FALSE(NoteName::ToMidi(bad, midi)) << '"' << bad << '"';
    }
}

} // namespace
} // namespace pb::sfx
