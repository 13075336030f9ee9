// A track's notes: lengths carried on, chords, rests, fractions, and bar
// lines that catch a note of the wrong length.
#include "sfx/Score.h"

#include <gtest/gtest.h>

namespace pb::sfx {
namespace {

// Starting at beat 8, the notes fall at 8, 9, 12 and 14. The rest adds no note but moves the next
// one on from 12.5 to 14, and the chord gives two notes that share beat and length.
TEST(Score, ReadsNotesChordsRestsAndLengths) {
    std::vector<ScoreNote> notes;
    double beats = 0;
    std::string error;
    ASSERT_TRUE(Score::Parse("C4:1 E4:3 | G4:1/2:0.5 r:1.5 C3+G3:2 |", 4, 8, notes, beats, error)) << error;
    // The total is the length of the text, 1 + 3 + 0.5 + 1.5 + 2, not the beat where it ends,
    // which is 16.
    EXPECT_DOUBLE_EQ(beats, 8);
    // Stops the test on a wrong count, since the loop below indexes want by the notes' own size.
    ASSERT_EQ(notes.size(), 5u);
    const struct {
        double beat, beats;
        int midi;
        double velocity;
    } want[] = {{8, 1, 60, 1}, {9, 3, 64, 1}, {12, 0.5, 67, 0.5}, {14, 2, 48, 1}, {14, 2, 55, 1}};
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_DOUBLE_EQ(notes[i].beat, want[i].beat) << i;
        EXPECT_DOUBLE_EQ(notes[i].beats, want[i].beats) << i;
        EXPECT_EQ(notes[i].midi, want[i].midi) << i;
        EXPECT_DOUBLE_EQ(notes[i].velocity, want[i].velocity) << i;
    }
}

TEST(Score, NamesTheTokenAtFault) {
    const struct {
        const char* text;
        const char* message;
    } table[] = {
        {"C4:1 X4:1", "token 2 \"X4:1\": \"X4\" is not a note name"},
        {"C4:1 E4:0", "token 2 \"E4:0\": the length \"0\" is not a number of beats"},
        {"C4:1/0", "token 1 \"C4:1/0\": the length"},
        {"C4:1:1.5", "token 1 \"C4:1:1.5\": the velocity \"1.5\""},
        {"C4:1:1:1", "token 1 \"C4:1:1:1\": expected NOTE[:BEATS[:VELOCITY]]"},
        {"C4:1 E4:1 G4:1 | C5", "token 4 \"|\": the bar line falls at beat 3"},
        {"C4+:1", "token 1 \"C4+:1\": \"\" is not a note name"},
    };
    for (const auto& row : table) {
        std::vector<ScoreNote> notes;
        double beats = 0;
        std::string error;
        EXPECT_FALSE(Score::Parse(row.text, 4, 0, notes, beats, error)) << row.text;
        EXPECT_NE(error.find(row.message), std::string::npos) << row.text << " -> " << error;
    }
}

} // namespace
} // namespace pb::sfx
