// A bad recipe is refused with a message naming the file and the place.
#include "SfxTestUtil.h"

#include <gtest/gtest.h>

namespace pb::sfx {
namespace {

// Feeds small recipes to the parser and compares what comes back: error texts for faulty ones, the
// finished layers for a sound one. Expected errors are this file prefix followed by the place and
// the reason. The music tests build their recipes by filling one template, so each row differs
// only in its instrument and notes.
const std::string FILE = "content/book/sounds/x.json: ";

TEST(RecipeParser, NamesTheFileAndThePlaceOfEachFault) {
    const struct {
        const char* json;
        const char* message;
    } table[] = {
        {"{\"length\": 1,\n \"layers\": [}", "line 2, column 13: malformed JSON"},
        {R"([1, 2])", "/: expected an object, found an array"},
        {R"({"layers": [{}]})", "/: \"length\" is missing"},
        {R"({"length": 1, "layers": []})", "/layers: expected a list of at least one layer"},
        {R"({"length": 1, "layer": [{}]})", "/layer: unknown key \"layer\""},
        {R"({"length": 1, "layers": [{"atack": 0.1}]})", "/layers/0/atack: unknown key \"atack\" (known here: about, at,"},
        {R"({"length": 1, "layers": [{"freq": "H4"}]})", "/layers/0/freq: \"H4\" is not a note name"},
        {R"({"length": 1, "layers": [{"freq": true}]})", "/layers/0/freq: expected a number of Hz, a note name"},
        {R"({"length": 1, "layers": [{"freq": [[0, 100], [0.5, 200], [0.2, 300]]}]})",
         "/layers/0/freq/2/0: the points' times must not go back"},
        {R"({"length": 1, "layers": [{"wave": "sine"}, {"wave": "sqare"}]})",
         "/layers/1/wave: \"sqare\" is not one of sine, triangle, saw, square, noise, fm, pluck"},
        {R"({"length": 1, "layers": [{"gain": -1}]})", "/layers/0/gain: -1 is outside 0 to 16"},
        {R"({"length": 1, "layers": [{"at": 2}]})", "/layers/0/at: the layer starts at 2 s, after the sound's end at 1 s"},
        {R"({"length": 1, "layers": [{"colour": "pink"}]})", "/layers/0/colour: a colour is for \"wave\": \"noise\" only"},
        {R"({"length": 1, "layers": [{"wave": "pluck", "freq": {"from": 100, "to": 200}}]})",
         "/layers/0/freq: a pluck's frequency is fixed"},
        {R"({"length": 1, "layers": [{"envelope": {"type": "exp"}}]})", "/layers/0/envelope: \"decay\" is missing"},
        {R"({"length": 1, "layers": [{"filters": [{"type": "lowpass", "freq": 500, "Q": 2}]}]})",
         "/layers/0/filters/0/Q: unknown key \"Q\""},
        {R"({"length": 1, "layers": [{}], "effects": [{"type": "echo"}]})", "/effects/0: \"delay\" is missing"},
        {R"({"length": 1, "layers": [{}], "loop": {"crossfade": 2}})", "/loop/crossfade: the crossfade (2 s) is longer than the loop (1 s)"},
        {R"({"length": 1, "layers": [{}], "peak": 0.5, "rms": 0.1})", "/rms: give a peak or an RMS level, not both"},
        {R"({"length": 1, "layers": [{}], "peak": 1.2})", "/peak: 1.2 is outside 0.01 to 0.98"},
    };
    for (const auto& row : table) {
        const std::string errors = test::Errors(row.json);
        // A search, not an equality, so a row may give just the start of a long message, and other
        // errors may stand beside it.
        EXPECT_NE(errors.find(FILE + row.message), std::string::npos) << row.json << "\n -> " << errors;
    }
}

// Two bars of 4 make a loop of 8 beats; at 120 beats a minute a beat is 0.5 s and the loop 4 s.
// The gate of 0.5 lets a note sound for half its written time.
const char* MUSIC = R"({"tempo": 120, "beatsPerBar": 4, "bars": 2,
  "instruments": {"harp": {"wave": "pluck", "gate": 0.5}},
  "tracks": [{"instrument": "%I%", "notes": "%N%"}]})";

std::string Music(const std::string& instrument, const std::string& notes) {
    std::string s = MUSIC;
    // Both markers must stay in the template: without one, find gives npos and replace throws
    // std::out_of_range.
    s.replace(s.find("%I%"), 3, instrument);
    s.replace(s.find("%N%"), 3, notes);
    return s;
}

TEST(RecipeParser, MusicFaultsNameTheTrack) {
    const struct {
        // Owns its text, unlike the table above: Music returns a temporary, and a pointer into it
        // would dangle.
        std::string json;
        const char* message;
    } table[] = {
        {Music("lute", "C4:8"), "/tracks/0/instrument: no instrument is called \"lute\""},
        {Music("harp", "C4:4 | D4:3"), "/tracks/0/notes: the track lasts 7 beats, the loop 8 (2 bars of 4)"},
        {Music("harp", "C4:3 | D4:5"), "/tracks/0/notes: token 2 \"|\": the bar line falls at beat 3"},
        {Music("harp", "C4:4 Q4:4"), "/tracks/0/notes: token 2 \"Q4:4\": \"Q4\" is not a note name"},
    };
    // Tokens are counted from 1 and a bar line counts as one, so in "C4:3 | D4:5" the bar is token
    // 2. That row adds up to the full 8 beats, so the misplaced bar is its only fault; "C4:4 |
    // D4:3" has its bar right but adds up to 7.
    for (const auto& row : table) {
        const std::string errors = test::Errors(row.json);
        EXPECT_NE(errors.find(FILE + row.message), std::string::npos) << row.json << "\n -> " << errors;
    }
}

TEST(RecipeParser, MusicBecomesOneLayerANoteOnTheBeat) {
    // The chord gives two layers with the same start, and the rest gives none but moves time on: 1
    // + 1 + 2 beats put A4 at beat 4, which is 2.0 s. Its 4 beats last 2 s, halved by the gate to
    // 1.0 s.
    const Recipe r = test::Parse(Music("harp", "C4:1 E4+G4:1 r:2 | A4:4"));
    EXPECT_TRUE(r.music);
    EXPECT_DOUBLE_EQ(r.length, 4.0);
    EXPECT_EQ(r.loop.mode, LoopSpec::Mode::WRAP);
    // An ASSERT, so that the loop below never indexes past the layers.
    ASSERT_EQ(r.layers.size(), 4u);
    const struct {
        double at, length, hz;
    } want[] = {{0, 0.25, 261.6256}, {0.5, 0.25, 329.6276}, {0.5, 0.25, 391.9954}, {2.0, 1.0, 440}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(r.layers[i].at, want[i].at) << i;
        EXPECT_DOUBLE_EQ(r.layers[i].length, want[i].length) << i;
        EXPECT_NEAR(r.layers[i].freq.First(), want[i].hz, 1e-3) << i;
        EXPECT_EQ(r.layers[i].wave, Wave::PLUCK);
    }
}

} // namespace
} // namespace pb::sfx
