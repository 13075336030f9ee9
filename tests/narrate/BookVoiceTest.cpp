// What a book says about its voice: the narration settings of book.json and
// the lexicon of its own words, each mistake named by file and place.
#include "narrate/BookVoice.h"
#include "narrate/Lexicon.h"

#include <gtest/gtest.h>

namespace pb::narrate {
namespace {

// Joins the errors one to a line in the order they were reported. Comparing the whole string
// therefore also catches a missing, extra or misplaced message.
std::string Messages(const ContentErrors& errors) {
    std::string s;
    for (const auto& e : errors.List()) s += e.ToString() + "\n";
    return s;
}

// Each setting is given a value of its own, so one stored in the wrong field would show. The
// startScene key beside the section belongs to the book and is passed over without an error.
TEST(BookVoice, TakesTheBooksSettingsOverTheDefaults) {
    VoiceSettings v;
    ContentErrors errors;
    ASSERT_TRUE(BookVoice::ParseSettings(
        R"({"startScene": "Main", "narration": {"synthesiser": "espeak-ng", "voice": "en+f4", "rate": 120,
            "pitch": 55, "range": 40, "wordGap": 1, "volume": 90, "tail": 0.5}})",
        "book.json", v, errors))
        << Messages(errors);
    EXPECT_EQ(v.synthesiser, "espeak-ng");
    EXPECT_EQ(v.voice, "en+f4");
    EXPECT_EQ(v.rate, 120);
    EXPECT_EQ(v.pitch, 55);
    EXPECT_EQ(v.range, 40);
    EXPECT_EQ(v.wordGap, 1);
    EXPECT_EQ(v.volume, 90);
    EXPECT_FLOAT_EQ(v.tailSeconds, 0.5f);

    // A book without a narration section is valid. Its settings are compared through Describe with
    // those of a fresh VoiceSettings, so the test need not repeat the default values.
    VoiceSettings plain;
    ASSERT_TRUE(BookVoice::ParseSettings(R"({"startScene": "Main"})", "book.json", plain, errors));
    EXPECT_EQ(plain.Describe(), VoiceSettings{}.Describe()) << "no section: the defaults";
}

// The message is the complete expected output, including the line break that Messages adds after
// each error.
struct SettingsCase {
    const char* json;
    const char* message;
};

class BookVoiceErrors : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(BookVoiceErrors, NameThePlace) {
    VoiceSettings v;
    ContentErrors errors;
    EXPECT_FALSE(BookVoice::ParseSettings(GetParam().json, "book.json", v, errors));
    EXPECT_EQ(Messages(errors), GetParam().message);
}

// Each case holds one mistake, and the path in the message leads to the setting at fault. The rate
// of 30 lies below the lower limit of 60. The last case cannot be parsed at all, so its message
// has a file but no path.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookVoiceErrors,
    ::testing::Values(
        SettingsCase{R"({"narration": "festival"})",
                     "book.json: /narration: expected an object such as {\"synthesiser\": \"festival\", \"voice\": "
                     "\"cmu_us_slt_arctic_hts\", \"rate\": 130}\n"},
        SettingsCase{R"({"narration": {"rate": 30}})", "book.json: /narration/rate: expected a whole number from 60 to 400\n"},
        SettingsCase{R"({"narration": {"pitch": "high"}})",
                     "book.json: /narration/pitch: expected a whole number from 0 to 100\n"},
        SettingsCase{R"({"narration": {"speed": 1}})",
                     "book.json: /narration/speed: unknown setting; the narration takes synthesiser, voice, rate, "
                     "pitch, range, wordGap, volume and tail\n"},
        SettingsCase{R"({"narration": {"synthesiser": "sam"}})",
                     "book.json: /narration/synthesiser: no synthesiser \"sam\": choose \"festival\" or \"espeak-ng\"\n"},
        SettingsCase{R"({"narration": {"voice": ""}})", "book.json: /narration/voice: expected a name\n"},
        SettingsCase{R"({"narration": {"tail": -1}})",
                     "book.json: /narration/tail: expected the seconds of silence after the last word, 0 to 5\n"},
        SettingsCase{"{", "book.json: malformed JSON\n"}));

TEST(Lexicon, FindsAWordWhateverItsCaseAndPunctuation) {
    Lexicon lex;
    ContentErrors errors;
    ASSERT_TRUE(Lexicon::Parse("# the book's names\nTOBBIN  T AA1 B IH0 N  # the hero\n\nhmm HH M\n", "lexicon.txt",
                               lex, errors))
        << Messages(errors);
    // Six lines of input give two entries: comment lines and blank lines count for nothing, and a
    // # after the phonemes ends the entry.
    ASSERT_EQ(lex.Entries().size(), 2u);
    for (const char* w : {"Tobbin", "TOBBIN", "Tobbin's", "\"Tobbin!\"", "tobbin,"}) {
        const Lexicon::Entry* e = lex.Find(w);
        ASSERT_TRUE(e) << w;
        // Entries are kept in lower case, and the spellings above, the possessive included, lead
        // to the same one. A plain s is not stripped, so "Tobbins" below is another word and is
        // not found.
        EXPECT_EQ(e->word, "tobbin");
    }
    EXPECT_FALSE(lex.Find("Tobbins"));
    EXPECT_EQ(lex.Find("Hmm,")->phonemes, (std::vector<std::string>{"HH", "M"}));
    // An entry used twice is listed once, and the order is not that of the lexicon file, where
    // TOBBIN comes first.
    EXPECT_EQ(lex.UsedBy("\"Hmm,\" says Tobbin. Tobbin's hat."), "hmm HH M\ntobbin T AA1 B IH0 N\n");
    EXPECT_EQ(lex.UsedBy("Nobody here."), "");
}

TEST(Lexicon, SpeaksAsEspeakPhonemes) {
    Lexicon lex;
    ContentErrors errors;
    ASSERT_TRUE(Lexicon::Parse("TOBBIN T AA1 B IH0 N\nPYJAMAS P AH0 JH AA1 M AH0 Z\nBIRTHDAY B ER1 TH D EY2\n",
                               "lexicon.txt", lex, errors));
    // The stress digit becomes a mark before the vowel: AA1 turns into 'A: and IH0 into a bare I.
    // In "birthday" the secondary stress of EY2 gives a comma, hence ,eI.
    EXPECT_EQ(Lexicon::EspeakPhonemes(*lex.Find("tobbin")), "t'A:bIn");
    EXPECT_EQ(Lexicon::EspeakPhonemes(*lex.Find("pyjamas")), "p@dZ'A:m@z");
    EXPECT_EQ(Lexicon::EspeakPhonemes(*lex.Find("birthday")), "b'3:Td,eI");
}

TEST(Lexicon, RefusesWhatIsNotAnEntryNamingTheLine) {
    Lexicon lex;
    ContentErrors errors;
    EXPECT_FALSE(Lexicon::Parse("TOBBIN\nPIP P IH P\nMO M OW1 Q\nSHH SH1\n\"POP\" P AA1 P\nZED Z EH0 D\n"
                                "PIP P IH1 P\nPIP P IY1 P\n",
                                "lexicon.txt", lex, errors));
    EXPECT_EQ(Messages(errors),
              "lexicon.txt: line 1: \"TOBBIN\" has no phonemes; write the word, then its phonemes, e.g. TOBBIN T "
              "AA1 B IH0 N\n"
              "lexicon.txt: line 2: the vowel \"IH\" needs its stress: IH0, IH1 or IH2\n"
              "lexicon.txt: line 3: \"Q\" is not an ARPAbet phoneme (AA AE AH AO AW AY EH ER EY IH IY OW OY UH UW, "
              "B CH D DH F G HH JH K L M N NG P R S SH T TH V W Y Z ZH)\n"
              "lexicon.txt: line 4: the consonant \"SH1\" takes no stress digit\n"
              "lexicon.txt: line 5: \"\"POP\"\" is not a word: write it without the punctuation around it\n"
              "lexicon.txt: line 6: \"ZED\" has no stressed vowel: mark one with 1\n"
              "lexicon.txt: line 8: \"pip\" is already given on line 7\n");
}

} // namespace
} // namespace pb::narrate
