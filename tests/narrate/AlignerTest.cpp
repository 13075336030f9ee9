// Recorded narration aligned to its text: a voice whose word times are known
// (festival's diphone voice, not the book's) found where it says each word,
// and the recordings and texts an author can get wrong.
#include "narrate/Aligner.h"
#include "narrate/Synthesiser.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pb::narrate {
namespace {

// Twelve words, with quotation marks and punctuation touching several of them, so that the word
// count holds only if punctuation adds no words of its own.
const char* TEXT = "\"Hello, Farmer Barley!\" says Tobbin. \"Do you know what day it is?\"";

// Tobbin is the book's own name, so its sounds have to be given here. RefusesWhatItCannotFollow
// shows what happens to a name that neither the lexicon nor the recogniser knows.
Lexicon Book() {
    Lexicon lex;
    ContentErrors errors;
    EXPECT_TRUE(Lexicon::Parse("TOBBIN T AA1 B IH0 N\n", "lexicon.txt", lex, errors));
    return lex;
}

// Speaks one text and gives back its clip with the word times. The check is an EXPECT because
// ASSERT cannot be used in a function that returns a value; on failure an empty Speech comes back
// instead of indexing an empty list.
Speech Say(const std::string& text, int rate) {
    VoiceSettings v;
    v.voice = "kal_diphone";
    v.rate = rate;
    std::vector<Speech> out;
    std::string error;
    EXPECT_TRUE(Synthesiser::SpeakAll({text}, v, Book(), 1, out, error)) << error;
    return out.empty() ? Speech{} : out[0];
}

DecodedAudio Pcm(const SpeechClip& c) { return DecodedAudio{1, c.sampleRate, c.samples}; }

TEST(Aligner, FindsEachWordOfAVoiceWhoseTimesAreKnown) {
    for (int rate : {120, 160}) {
        const Speech s = Say(TEXT, rate);
        std::vector<AlignedWord> words;
        std::string error;
        ASSERT_TRUE(Aligner::Align(Pcm(s.clip), TEXT, Book(), words, error)) << error;
        // Both lists are indexed together below, so their sizes must agree before the loop starts.
        ASSERT_EQ(words.size(), s.clip.wordTimes.size());
        std::vector<double> off;
        for (size_t i = 0; i < words.size(); ++i) {
            off.push_back(std::fabs(words[i].start - s.clip.wordTimes[i]));
            // A single word may be up to 0.1 s off, while the median below is held to 0.03 s. One
            // hard word is tolerated, but a general drift is not.
            EXPECT_LT(off.back(), 0.1) << words[i].text << " at rate " << rate;
            EXPECT_GT(words[i].end, words[i].start);
        }
        std::sort(off.begin(), off.end());
        // For the twelve sorted distances of this text, index 6 is the upper of the two middle
        // values.
        EXPECT_LT(off[off.size() / 2], 0.03) << "median at rate " << rate;
    }
}

TEST(Aligner, RefusesWhatItCannotFollow) {
    const Speech s = Say("It was bedtime.", 140);
    std::vector<AlignedWord> words;
    std::string error;
    // The lexicon is empty, yet "was" and "bedtime" raise no complaint: ordinary words come from
    // the recogniser's own dictionary. The word number in the message counts from 1.
    EXPECT_FALSE(Aligner::Align(Pcm(s.clip), "Zorblat was bedtime.", Lexicon{}, words, error));
    EXPECT_EQ(error, "the aligner does not know the word \"Zorblat\" (word 1): add it to the book's lexicon "
                     "(narration/lexicon.txt)");
    // The words are known ones, but the recording says three of the eleven, so the failure lies in
    // following the sound and not in the vocabulary.
    EXPECT_FALSE(Aligner::Align(Pcm(s.clip), "It was bedtime, and the moon was up over the hill.", Lexicon{},
                                words, error));
    // Finding the phrase at position 0 checks how the message begins and leaves its ending free.
    EXPECT_EQ(error.rfind("the recording cannot be followed through the text", 0), 0u) << error;
    // A dash and an ellipsis are separated by a space like words but have no reading, so nothing
    // is left to align.
    EXPECT_FALSE(Aligner::Align(Pcm(s.clip), "— …", Lexicon{}, words, error));
    EXPECT_EQ(error, "the text has no words to align");
}

// A word the recording does not say is doubtful; the words it says are not.
TEST(Aligner, DoubtsAWordTheRecordingDoesNotSay) {
    const Speech s = Say("The sun is up, and Tobbin opens his eyes to look at the clock.", 140);
    const std::string changed = "The sun is up, and Tobbin opens his pencil to look at the clock.";
    std::vector<AlignedWord> words;
    std::string error;
    // One wrong word must not make the whole alignment fail: the call succeeds, and the mismatch
    // shows in the confidence of "pencil", which stands where the voice says "eyes".
    ASSERT_TRUE(Aligner::Align(Pcm(s.clip), changed, Book(), words, error)) << error;
    for (const AlignedWord& w : words) {
        if (w.text == "pencil") {
            EXPECT_LT(w.confidence, Aligner::DOUBTFUL);
        } else {
            EXPECT_GE(w.confidence, Aligner::DOUBTFUL) << w.text;
        }
    }
}

// A label file may hold corrections made by hand: the command will not write
// over one unless told to.
TEST(Aligner, TheCommandLeavesAnExistingLabelFileAlone) {
    namespace fs = std::filesystem;
    const test::TempFolder dir{"pb-align"};
    const fs::path text = dir / "text.txt", labels = dir / "labels.txt", err = dir / "err.txt";
    std::ofstream(text) << "It was bedtime.";
    std::ofstream(labels) << "0.5\t0.5\tIt\n";
    const std::string cmd = std::string(PB_BINARY_DIR) + "/narrate align " + PB_SOURCE_DIR +
                            "/tests/narrate/data/tone_1200ms.ogg " + text.string() + " " + labels.string() + " 2> " +
                            err.string();
    const int status = std::system(cmd.c_str());
    // std::system gives back a wait status, not the exit code. An exit code of 1 arrives as 256 on
    // Linux, and WEXITSTATUS turns it back into 1.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(test::ReadText(err), "narrate: " + labels.string() +
                             " exists (it may hold corrections made by hand): give another file, or --replace to "
                             "write over it\n");
    // The message alone would not prove that the file was spared, so its content is compared too.
    EXPECT_EQ(test::ReadText(labels), "0.5\t0.5\tIt\n");
}

// Each inner list is one way to say the piece, and a number may have several: 100 is "a hundred"
// or "one hundred". Outer punctuation falls away, an inner apostrophe stays, a hyphen separates
// words, and a lone dash gives no reading at all.
TEST(Aligner, ReadsAPieceAsTheRecognisersWords) {
    using R = std::vector<std::vector<std::string>>;
    const struct {
        const char* piece;
        R readings;
    } cases[] = {
        {"\"Ding-a-ling!\"", {{"ding", "a", "ling"}}},
        {"Tobbin's", {{"tobbin's"}}},
        {"'Hello,'", {{"hello"}}},
        {"—", {}},
        {"22", {{"twenty", "two"}}},
        {"22nd", {{"twenty", "second"}}},
        {"3.5", {{"three", "point", "five"}}},
        {"100", {{"a", "hundred"}, {"one", "hundred"}}},
        {"1,005", {{"one", "thousand", "and", "five"}, {"one", "thousand", "five"}}},
        {"1990",
         {{"nineteen", "ninety"},
          {"one", "thousand", "nine", "hundred", "and", "ninety"},
          {"one", "thousand", "nine", "hundred", "ninety"}}},
        {"1905",
         {{"nineteen", "oh", "five"},
          {"one", "thousand", "nine", "hundred", "and", "five"},
          {"one", "thousand", "nine", "hundred", "five"}}},
        {"7-year-old", {{"seven", "year", "old"}}},
    };
    for (const auto& c : cases) {
        R want = c.readings;
        // Readings gives its result in sorted order, so the table is sorted before comparing and
        // its cases may be written in whatever order reads best.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Aligner::Readings(c.piece), want) << c.piece;
    }
}

} // namespace
} // namespace pb::narrate

namespace pb::narrate {
namespace {

// "stomps" and "Pickle's" are not in the recogniser's dictionary, "stomp" and
// "pickle" are: said as their regular forms, they align.
TEST(Aligner, SaysRegularFormsOfTheWordsItKnows) {
    // Covers the possessive and the endings -s, -ed, -ing and -est.
    const std::string text = "Mr Pickle's shop. Tobbin stomps and stomped, stomping crossest.";
    VoiceSettings v;
    v.voice = "kal_diphone";
    std::vector<Speech> out;
    std::string error;
    Lexicon lex;
    ContentErrors errors;
    ASSERT_TRUE(Lexicon::Parse("TOBBIN T AA1 B IH0 N\n", "lexicon.txt", lex, errors));
    // The same lexicon goes to the synthesiser and to the aligner, so both take Tobbin to sound
    // alike.
    ASSERT_TRUE(Synthesiser::SpeakAll({text}, v, lex, 1, out, error)) << error;
    std::vector<AlignedWord> words;
    ASSERT_TRUE(Aligner::Align(DecodedAudio{1, out[0].clip.sampleRate, out[0].clip.samples}, text, lex, words, error))
        << error;
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_NEAR(words[i].start, out[0].clip.wordTimes[i], 0.1) << words[i].text;
}

} // namespace
} // namespace pb::narrate
