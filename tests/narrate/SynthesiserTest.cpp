// Synthesised narration with either synthesiser: one start time per
// space-separated word whatever the text holds, speech where the times say it
// is, the book's voice at a child's pace, and the errors an author meets.
#include "narrate/Festival.h"
#include "narrate/Loudness.h"
#include "narrate/NarrationText.h"
#include "narrate/Synthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pb::narrate {
namespace {

// RMS of a stretch of the clip, 0..1 of full scale.
double Rms(const SpeechClip& c, double from, double to) {
    // Times become sample indices by truncation, and the window is the half-open range [a, b). A
    // start before 0 is raised to 0 and an end past the clip is cut to its last sample, so callers
    // may ask for a window that runs over the end.
    const auto a = static_cast<size_t>(std::max(0.0, from) * c.sampleRate);
    const auto b = std::min(c.samples.size(), static_cast<size_t>(to * c.sampleRate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(c.samples[i]) * c.samples[i];
    // An empty window, such as one wholly past the end of the clip, counts as silence instead of
    // dividing by zero.
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
}

// The first 10 ms window whose loudness passes a twentieth of the loudest one.
double Onset(const SpeechClip& c) {
    // Two passes over the same 10 ms windows: the first finds the loudest, the second the first to
    // pass the threshold. As the threshold is relative to the clip itself, the result does not
    // depend on the clip having been levelled. In an all-zero clip no window is above 0, and the
    // clip's length comes back.
    const double step = 0.01;
    double loudest = 0;
    for (double t = 0; t < c.Length(); t += step) loudest = std::max(loudest, Rms(c, t, t + step));
    for (double t = 0; t < c.Length(); t += step)
        if (Rms(c, t, t + step) > loudest / 20) return t;
    return c.Length();
}

// Any name but espeak-ng's gets the default settings, which the tests below rely on to mean
// festival with the book's voice.
VoiceSettings Voice(const char* synthesiser) {
    VoiceSettings v;
    if (std::string(synthesiser) == VoiceSettings::ESPEAK) {
        v.synthesiser = VoiceSettings::ESPEAK;
        v.voice = "en+f2";
    }
    return v;
}

// One word to a line, followed by its phonemes, with a stress digit on each vowel. The check is an
// EXPECT because gtest's ASSERT macros return without a value and so cannot be used in a function
// that returns one.
Lexicon BookWords() {
    Lexicon lex;
    ContentErrors errors;
    EXPECT_TRUE(Lexicon::Parse("TOBBIN T AA1 B IH0 N\nZOE Z OW1 IY0\n", "lexicon.txt", lex, errors));
    return lex;
}

// Speaks a single text with the book's lexicon. A text the synthesiser cannot time word by word is
// not a failed call: SpeakAll still returns true and the complaint is in the Speech's problems, so
// callers look there before they use the clip. If nothing came back, an empty Speech is returned
// so that out[0] is not read.
Speech Speak(const std::string& text, const VoiceSettings& v) {
    std::vector<Speech> out;
    std::string error;
    EXPECT_TRUE(Synthesiser::SpeakAll({text}, v, BookWords(), 1, out, error)) << error;
    return out.empty() ? Speech{} : out[0];
}

struct WordsCase {
    const char* synthesiser;
    const char* text;
};

class SynthesisedWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SynthesisedWords, OneStartTimePerWordInOrderInsideTheClip) {
    const std::string text = GetParam().text;
    Speech speech = Speak(text, Voice(GetParam().synthesiser));
    ASSERT_TRUE(speech.problems.empty()) << speech.problems[0];
    SpeechClip& clip = speech.clip;
    // Levelled first, so that the fixed loudness floor of 0.02 below means the same for either
    // synthesiser and any voice.
    Loudness::Normalise(clip.samples, clip.sampleRate);
    const auto words = NarrationText::Split(text);
    // Fatal, because the loop indexes wordTimes by the position of the word in the text.
    ASSERT_EQ(clip.wordTimes.size(), words.size()) << text;
    ASSERT_GT(clip.Length(), 0.5f);
    // Two running times: one for the last piece of any kind, one for the last piece with a letter
    // or digit. Both begin below zero so that a first word at exactly 0 s passes the strict
    // comparison too.
    float before = -1, spokenBefore = -1;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string piece = text.substr(words[i].byteBegin, words[i].byteEnd - words[i].byteBegin);
        const float t = clip.wordTimes[i];
        EXPECT_GE(t, 0.0f) << piece;
        EXPECT_LE(t, clip.Length()) << piece;
        // Equal times are allowed here: a lone dash, or the empty piece between two spaces, may
        // share its start with a neighbour.
        EXPECT_GE(t, before) << "word " << i << " \"" << piece << "\" of: " << text;
        // A piece with something to say starts after the last one that had,
        // and there is speech where it starts.
        if (std::any_of(piece.begin(), piece.end(), [](unsigned char c) { return std::isalnum(c); })) {
            EXPECT_GT(t, spokenBefore) << "word " << i << " \"" << piece << "\" of: " << text;
            // Within a quarter second: a stop's closure is silent and slowed.
            EXPECT_GT(Rms(clip, t, t + 0.25), 0.02) << "no speech at word " << i << " \"" << piece << "\"";
            spokenBefore = t;
        }
        before = t;
    }
}

// The texts mix what makes word counts drift: doubled, leading and trailing spaces, dashes
// standing alone, curly quotes, and numbers read as several words. The text with "Zoë's café" is
// given to espeak-ng only, since festival refuses accented letters.
INSTANTIATE_TEST_SUITE_P(
    Texts, SynthesisedWords,
    ::testing::Values(WordsCase{"festival", "Once upon a time, there was a hedgehog."},
                      WordsCase{"festival", "\"Wake up!\" said Mum. \"It's nearly eight o'clock.\""},
                      WordsCase{"festival", "Tobbin’s hat,  his  boots and — at last — his coat."},
                      WordsCase{"festival", "He counted 22 sheep, then 3.5 more, then 1,000! Mr Fox said Er... Hmm,"},
                      WordsCase{"festival", " Where is it?   Under the bed... or in the shed?! "},
                      WordsCase{"espeak-ng", "Once upon a time, there was a hedgehog."},
                      WordsCase{"espeak-ng", "\"Wake up!\" said Mum. \"It's nearly eight o'clock.\""},
                      WordsCase{"espeak-ng", "Tobbin’s hat,  his  boots and — at last — his coat."},
                      WordsCase{"espeak-ng", "He counted 22 sheep, then 3.5 more, then 1,000!"},
                      WordsCase{"espeak-ng", " Where is it?   Under the bed... or in the shed?! "},
                      WordsCase{"espeak-ng", "Zoë's café sold 2nd-hand red-hot buns; yum…"}));

// Words a minute from the first word's start to the end of the speech.
double Pace(const SpeechClip& clip, const VoiceSettings& v) {
    // The lead-in and the tail are taken off because they are silence that does not scale with the
    // rate. 26 words over 11.14 s of speech, for example, come to 26 * 60 / 11.14, about 140. The
    // clip needs at least one word time, as front() of an empty vector is undefined.
    return static_cast<double>(clip.wordTimes.size()) * 60 / (clip.Length() - v.tailSeconds - clip.wordTimes.front());
}

// The book's voice on a passage of a picture book: at the rate the book
// asks, no word before it is heard, at one loudness once levelled, a silent
// tail.
TEST(Synthesiser, TheBooksVoiceSpeaksAtTheBooksRate) {
    const std::string text = "Tobbin opens his eyes. The sun is up! \"Hooray!\" he shouts. He jumps out of bed, and "
                             "he runs to the window to see the birds.";
    VoiceSettings voice;
    Speech speech = Speak(text, voice);
    SpeechClip& clip = speech.clip;
    ASSERT_EQ(clip.wordTimes.size(), 26u);
    // Measured while the settings still hold the default rate and before Normalise rewrites the
    // samples in place.
    const double onset = Onset(clip), wpm = Pace(clip, voice);
    voice.rate = 110;
    // Only the pace of this second reading is kept; the checks on level and tail below are all on
    // the first clip.
    const double slower = Pace(Speak(text, voice).clip, voice);
    Loudness::Normalise(clip.samples, clip.sampleRate);
    const Loudness::Level level = Loudness::Measure(clip.samples, clip.sampleRate);
    std::printf("prose: %.3f s at %d Hz, speech %.1f dBFS, peak %.1f dBFS, onset %.3f s, first word %.3f s, "
                "%.0f words a minute at rate 140, %.0f at 110\n",
                clip.Length(), clip.sampleRate, level.speechDb, level.peakDb, onset, clip.wordTimes.front(), wpm,
                slower);
    EXPECT_NEAR(onset, clip.wordTimes.front(), 0.05);
    EXPECT_NEAR(wpm, 140, 20);
    // The ratio, about 0.79, is held more tightly than the pace itself: a voice may be somewhat
    // fast or slow on this passage, but it must follow a change of rate in proportion.
    EXPECT_NEAR(slower / wpm, 110.0 / 140, 0.05);
    EXPECT_NEAR(level.speechDb, Loudness::TARGET_DB, 0.5);
    EXPECT_LT(level.peakDb, Loudness::CEILING_DB);
    // Checked after levelling, so a gain that lifted faint noise in the tail would show here.
    EXPECT_LT(Rms(clip, clip.Length() - 0.3, clip.Length()), 0.001) << "the tail is silent";
    EXPECT_TRUE(speech.unknownWords.empty());
}

TEST(Synthesiser, NamesTheWordsTheVoiceWouldGuessAt) {
    const Speech festival = Speak("Tobbin met Zorblat and Quillifer by the stomping sheep.", VoiceSettings{});
    ASSERT_TRUE(festival.problems.empty());
    std::vector<std::string> words;
    // Each entry pairs a word with the voice's guess at it. The guess only has to exist, since its
    // content belongs to the voice; the words themselves must come in the order of the text.
    for (const auto& [w, guess] : festival.unknownWords) {
        words.push_back(w);
        EXPECT_FALSE(guess.empty()) << w;
    }
    // Tobbin is in the book's lexicon; "stomping" is made from a word the voice knows.
    EXPECT_EQ(words, (std::vector<std::string>{"Zorblat", "Quillifer"}));
}

struct ErrorCase {
    const char* what;
    VoiceSettings voice;
    const char* path;  // PATH for the run; null: as it is
    const char* error; // "*" stands for what depends on the machine
};

// The error, with anything standing for each "*" of the pattern.
bool Matches(const std::string& s, const std::string& pattern) {
    // "at" is where the search in s goes on, "from" where the next part of the pattern begins.
    // With "ab*cd*ef" and "abXcdYef", "ab" must open the string (at = 2), "cd" is found at 3 (at =
    // 5), and the tail "ef" must close it.
    size_t at = 0, from = 0;
    for (size_t star; (star = pattern.find('*', from)) != std::string::npos; from = star + 1) {
        const std::string part = pattern.substr(from, star - from);
        const size_t found = from == 0 ? (s.compare(0, part.size(), part) == 0 ? 0 : std::string::npos)
                                       : s.find(part, at);
        if (found == std::string::npos) return false;
        at = found + part.size();
    }
    const std::string tail = pattern.substr(from);
    // No star was met, so the whole string must be equal.
    if (from == 0) return s == pattern;
    // The size test keeps the tail from reusing characters already matched: "ab" does not match
    // "ab*b". It also keeps the subtraction from wrapping when s is shorter than the tail.
    return s.size() >= at + tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class SynthesiserErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SynthesiserErrors, RefuseWithWhatToDo) {
    const ErrorCase& c = GetParam();
    // Copied into a string, because the pointer getenv returns may no longer be valid once setenv
    // has changed the variable.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (c.path) setenv("PATH", c.path, 1);
    std::vector<Speech> out;
    std::string error;
    const bool ok = Synthesiser::SpeakAll({"Hello."}, c.voice, Lexicon{}, 2, out, error);
    // Put back before anything is checked, since the environment belongs to the whole process and
    // later tests must still find the synthesisers.
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(Matches(error, c.error)) << c.what << ": " << error;
}

// The default pitch of 50 is the one value festival's voices accept, so a case that is not about
// pitch does not trip over it.
VoiceSettings With(std::string synthesiser, std::string voice, int pitch = 50) {
    VoiceSettings v;
    v.synthesiser = std::move(synthesiser);
    v.voice = std::move(voice);
    v.pitch = pitch;
    return v;
}

// Only the list of installed voices varies between machines, so only the first pattern has stars,
// and it still demands that the book's voice be in that list. The other messages must match to the
// letter. The case without festival keeps the default settings and changes nothing but PATH.
INSTANTIATE_TEST_SUITE_P(
    Cases, SynthesiserErrors,
    ::testing::Values(
        ErrorCase{"an unknown festival voice", With("festival", "cmu_us_nobody"), nullptr,
                  "festival has no voice \"cmu_us_nobody\" (it has: *cmu_us_slt_arctic_hts*); the book's voice "
                  "cmu_us_slt_arctic_hts is the Debian package festvox-us-slt-hts"},
        ErrorCase{"a voice name that is not a name", With("festival", "x) (system \"rm\""), nullptr,
                  "\"x) (system \"rm\"\" is not a festival voice name (letters, digits and _ only)"},
        ErrorCase{"festival not installed", VoiceSettings{}, "/nonexistent",
                  "festival is not installed: install the Debian package festival (and festvox-us-slt-hts for the "
                  "book's voice), or choose \"synthesiser\": \"espeak-ng\" in book.json"},
        ErrorCase{"a pitch festival cannot give", With("festival", "cmu_us_slt_arctic_hts", 60), nullptr,
                  "festival's voices speak at their own pitch: leave \"pitch\" out (or 50), or choose "
                  "\"synthesiser\": \"espeak-ng\""},
        ErrorCase{"an unknown espeak-ng voice", With("espeak-ng", "no-such-voice"), nullptr,
                  "the speech synthesiser has no voice \"no-such-voice\""},
        ErrorCase{"an unknown synthesiser", With("sam", "x"), nullptr,
                  "no synthesiser \"sam\": choose \"festival\" or \"espeak-ng\""}));

// festival's own tokens matched to the text's words, one to one.
TEST(Festival, AWordFestivalReadsAsTwoIsRefusedNamingIt) {
    // The text's words are split at spaces only, so "ran\thome." is one word, while festival also
    // breaks at the tab and hands back "ran" by itself.
    const Speech s = Speak("Tobbin ran\thome.", VoiceSettings{});
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_EQ(s.problems[0], "festival read the text differently from its words: at word 2 \"ran\thome.\" it read "
                             "\"ran\"; write the word another way (spaces only between words)");
}

struct TokenCase {
    const char* what;
    const char* text;
    std::vector<Festival::Token> tokens;
    // Looked at only when the problem is empty; the refused cases leave it empty.
    std::vector<float> times;
    const char* problem;
};

// Builds a token as festival would report it, with one spoken word for each start. No starts means
// a token with nothing said, and -1 a part with no start of its own, like the ending of a
// possessive.
Festival::Token T(const char* text, std::vector<double> starts) {
    Festival::Token t{std::string(Festival::Bare(text)), text, {}};
    for (double s : starts) t.words.push_back({"w", s, true, ""});
    return t;
}

class FestivalTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(FestivalTokens, OneTimePerPieceOrTheWordWhereTheyPart) {
    const TokenCase& c = GetParam();
    std::vector<float> times;
    std::string problem;
    const bool ok = Festival::TimesFromTokens(c.text, c.tokens, times, problem);
    EXPECT_EQ(problem, c.problem) << c.what;
    // The return value and the message must agree: success leaves the problem empty, refusal fills
    // it.
    EXPECT_EQ(ok, *c.problem == '\0') << c.what;
    if (ok) {
        // Exact comparison of floats works because each time is a token's start narrowed to float,
        // with no arithmetic on the way.
        EXPECT_EQ(times, c.times) << c.what;
    }
}

// A piece without speech takes the time of the piece before it: "A  B" splits into "A", "" and "B"
// and gives 0.1, 0.1, 0.4. The lone quote before "Er..." has no token at all and is treated alike.
// Tests are named by index because the descriptions hold spaces, which gtest does not allow in a
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FestivalTokens,
    ::testing::Values(
        TokenCase{"a number read as words starts at its first", "I am 22.",
                  {T("I", {0.1}), T("am", {0.3}), T("22.", {0.5, 0.9})}, {0.1f, 0.3f, 0.5f}, ""},
        TokenCase{"a possessive said with its word", "Tobbin's hat",
                  {T("Tobbin's", {0.2, -1}), T("hat", {0.7})}, {0.2f, 0.7f}, ""},
        TokenCase{"a dash with nothing to say starts with the word before", "so - sleepy",
                  {T("so", {0.1}), T("-", {}), T("sleepy", {0.6})}, {0.1f, 0.1f, 0.6f}, ""},
        TokenCase{"empty pieces between two spaces", "A  B", {T("A", {0.1}), T("B", {0.4})}, {0.1f, 0.1f, 0.4f}, ""},
        TokenCase{"punctuation festival keeps its own way", "\"Mum.\" \" Er...", {T("\"Mum\"", {0.1}), T("Er", {0.5})},
                  {0.1f, 0.1f, 0.5f}, ""},
        TokenCase{"a word read differently", "dress-up yes", {T("dress", {0.1}), T("-up", {0.3}), T("yes", {0.5})}, {},
                  "festival read the text differently from its words: at word 1 \"dress-up\" it read \"dress\"; "
                  "write the word another way (spaces only between words)"},
        TokenCase{"fewer tokens than words", "A B", {T("A", {0.1})}, {},
                  "festival read the text differently from its words: at word 2 \"B\" it read nothing more; write "
                  "the word another way (spaces only between words)"},
        TokenCase{"more tokens than words", "A", {T("A", {0.1}), T("B", {0.2})}, {},
                  "festival read more than the text's words: \"B\" after the last word"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// One character may become several, as the ellipsis turns into three dots, so byte positions in
// the original text do not carry over to the plain one. The refusal quotes the whole word and
// counts words from 1.
TEST(Festival, TypographicPunctuationBecomesPlainAndOtherLettersAreRefused) {
    std::string out, problem;
    EXPECT_TRUE(Festival::AsciiText("“Tobbin’s” hat — at last…", out, problem));
    EXPECT_EQ(out, "\"Tobbin's\" hat - at last...");
    EXPECT_FALSE(Festival::AsciiText("a café", out, problem));
    EXPECT_EQ(problem, "the word \"café\" (word 2) has a letter festival cannot read: festival speaks English in "
                       "plain letters; for another language choose \"synthesiser\": \"espeak-ng\"");
}

} // namespace
} // namespace pb::narrate

namespace pb::narrate {
namespace {

// Where a listener is given time: after a sentence, after a clause, by
// lengthening festival's own pause from its middle, else before the next word.
TEST(Festival, PausesFollowSentencesAndClauses) {
    Festival::Record r;
    // Each pair is the begin and end of a silence festival made itself, in seconds.
    r.pauses = {{0.0, 0.2}, {1.0, 1.2}, {3.0, 3.8}};
    // "Hello, Rosie! Oh - yes" : Hello 0.2, Rosie 0.6 (no pause before it),
    // Oh 1.2 (after a 0.2 s pause), "-" nothing to say, yes 2.0.
    const std::vector<float> times = {0.2f, 0.6f, 1.2f, 1.2f, 2.0f, 3.8f};
    // One time is passed for each of the six pieces, the dash included, which repeats the time of
    // "Oh".
    const auto pauses = Festival::Pauses("Hello, Rosie! Oh - yes. Done.", times, r);
    ASSERT_EQ(pauses.size(), 3u);
    EXPECT_NEAR(pauses[0].first, 0.6, 1e-6); // no pause of its own: before "Rosie"
    EXPECT_DOUBLE_EQ(pauses[0].second, Festival::CLAUSE_PAUSE);
    EXPECT_NEAR(pauses[1].first, 1.1, 1e-6); // the middle of festival's pause
    // Only the shortfall is added: festival's own 0.2 s counts towards the sentence pause.
    EXPECT_NEAR(pauses[1].second, Festival::SENTENCE_PAUSE - 0.2, 1e-9);
    EXPECT_NEAR(pauses[2].first, 2.0, 1e-6); // the dash is a clause
    EXPECT_DOUBLE_EQ(pauses[2].second, Festival::CLAUSE_PAUSE);
    // "yes." to "Done." is already 0.8 s apart: nothing added.

    std::vector<float> samples(40, 1.0f), moved = times;
    // At 10 samples a second, 0.3 s is 3 samples and 0.5 s is 5, so 40 grow to 48. The input is
    // all ones, which makes every zero counted an inserted one.
    Festival::AddPauses({{0.6, 0.3}, {1.1, 0.5}}, 10, samples, moved);
    EXPECT_EQ(samples.size(), 48u);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0.0f), 8);
    EXPECT_EQ(samples[6], 0.0f) << "the silence goes where the word started";
    // Both pauses are placed in the clip's time before any insertion. A word at or after a pause
    // moves by its length: 0.6 becomes 0.9 after the first, and 1.2 becomes 2.0 after both, 0.3 +
    // 0.5 later. The word at 0.2 comes before either and stays.
    const std::vector<float> want = {0.2f, 0.9f, 2.0f, 2.0f, 2.8f, 4.6f};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(moved[i], want[i], 1e-6) << i;
}

} // namespace
} // namespace pb::narrate
