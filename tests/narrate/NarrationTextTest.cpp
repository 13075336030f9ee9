// Splitting a narration text into the pieces the text box colours, and giving
// each piece one start time from the synthesiser's word events.
#include "narrate/NarrationText.h"

#include <gtest/gtest.h>

namespace pb::narrate {
namespace {

std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> out;
    for (const WordSpan& w : NarrationText::Split(text)) out.push_back(text.substr(w.byteBegin, w.byteEnd - w.byteBegin));
    return out;
}

TEST(NarrationText, SplitsAtEverySingleSpace) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Pieces("A B C"), (V{"A", "B", "C"}));
    EXPECT_EQ(Pieces("A  B"), (V{"A", "", "B"}));
    EXPECT_EQ(Pieces(" A "), (V{"", "A", ""}));
    EXPECT_EQ(Pieces(""), (V{""}));
    EXPECT_EQ(Pieces("it's 22, ok—fine!"), (V{"it's", "22,", "ok—fine!"}));
}

TEST(NarrationText, CountsCodePointsNotBytes) {
    // "Zoë’s" is 5 code points in 8 bytes; the synthesiser counts code points.
    const auto w = NarrationText::Split("Zoë’s hat");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].byteEnd, 8u);
    EXPECT_EQ(w[0].charEnd, 5);
    EXPECT_EQ(w[1].charBegin, 6);
    EXPECT_EQ(w[1].charEnd, 9);
}

SpeechEvent W(int position, float seconds) { return {SpeechEvent::WORD, position, seconds}; }
SpeechEvent P(float seconds) { return {SpeechEvent::PHONEME, 0, seconds}; }
SpeechEvent E(float seconds) { return {SpeechEvent::END, 0, seconds}; }

// Phonemes as the synthesiser transcribes these words on their own.
int Phonemes(std::string_view piece) {
    if (piece == "was") return 3; // w 0 z
    if (piece == "the") return 2; // D @
    return static_cast<int>(piece.size());
}

struct EventCase {
    const char* what;
    const char* text;
    std::vector<SpeechEvent> events; // positions count code points from 1
    std::vector<float> expect;
};

class TimesFromEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(TimesFromEvents, OneTimePerPieceNeverDecreasing) {
    const EventCase& c = GetParam();
    EXPECT_EQ(NarrationText::TimesFromEvents(c.text, c.events, Phonemes), c.expect) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimesFromEvents,
    ::testing::Values(
        EventCase{"one event per word", "A B C", {W(1, 0.0f), W(3, 0.5f), W(5, 1.0f)}, {0.0f, 0.5f, 1.0f}},
        // "22" is spoken as "twenty two": two events inside one piece.
        EventCase{"a number spoken as two words", "I am 22 now",
                  {W(1, 0), W(3, 0.3f), W(6, 0.6f), W(7, 0.9f), W(9, 1.4f)}, {0, 0.3f, 0.6f, 1.4f}},
        // A dash on its own is not spoken; it goes with the word before it.
        EventCase{"an unspoken piece", "so — sleepy", {W(1, 0), W(6, 0.8f)}, {0, 0, 0.8f}},
        EventCase{"two spaces", "A  B", {W(1, 0), W(4, 0.5f)}, {0, 0, 0.5f}},
        EventCase{"an event on a space belongs to the next word", "A  B", {W(1, 0), W(2, 0.5f)}, {0, 0, 0.5f}},
        EventCase{"a leading space starts at 0", " A", {W(2, 0.2f)}, {0, 0.2f}},
        EventCase{"events out of order never make time go back", "A B C", {W(1, 0), W(5, 0.7f), W(3, 0.9f)},
                  {0, 0.9f, 0.9f}},
        EventCase{"an event past the text is ignored", "A B", {W(1, 0), W(3, 0.4f), W(9, 2.0f)}, {0, 0.4f}},
        EventCase{"no events at all", "— …", {}, {0, 0}},
        EventCase{"code points after a multi-byte letter", "Zoë’s hat", {W(1, 0), W(7, 0.6f)}, {0, 0.6f}},
        // "there was" as one word: D e@ w 0 z. "was" starts at its own first phoneme.
        EventCase{"two words spoken as one",
                  "there was a",
                  {W(1, 1.0f), P(1.01f), P(1.08f), P(1.2f), P(1.3f), P(1.4f), W(11, 1.6f)},
                  {1.0f, 1.2f, 1.6f}},
        EventCase{"three words spoken as one, a dash among them",
                  "in — the was",
                  {W(1, 0.0f), P(0.0f), P(0.1f), P(0.2f), P(0.3f), P(0.4f), P(0.5f), P(0.6f), E(0.8f)},
                  {0.0f, 0.0f, 0.2f, 0.4f}},
        // Without phonemes to count, the left-out word gets its share of the letters.
        EventCase{"a left-out word without phonemes", "there was a", {W(1, 1.0f), W(11, 1.8f)},
                  {1.0f, 1.5f, 1.8f}},
        EventCase{"a left-out last word without phonemes", "in the", {W(1, 2.0f), E(3.0f)}, {2.0f, 2.4f}}));

} // namespace
} // namespace pb::narrate
