// What an author is told about a recording before a child hears it: made-up
// recordings (a steady tone for speech, zeros for pauses) with one fault each.
#include "narrate/RecordingCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pb::narrate {
namespace {

// Samples per second for each made-up recording; a 2 s piece is 32000 samples per channel.
constexpr int RATE = 16000;

// Pieces of a recording: seconds of tone at an amplitude (0: silence).
struct Piece {
    // Cut down to whole samples when the piece is generated.
    double seconds;
    // Above 1 the tone is cut off at full scale, which is how the clipped case is made.
    double amplitude;
};

// Joins the pieces end to end, restarting the tone at zero in each.
DecodedAudio Recording(std::initializer_list<Piece> pieces, int channels = 1) {
    DecodedAudio pcm{channels, RATE, {}};
    for (const Piece& p : pieces) {
        const auto n = static_cast<size_t>(p.seconds * RATE);
        for (size_t i = 0; i < n; ++i) {
            const double v = p.amplitude * std::sin(2 * M_PI * 220.0 * static_cast<double>(i) / RATE);
            // Channels are interleaved and carry the same sample. At amplitude 1.5 the clamp
            // flattens the peaks to 1, as an overdriven input would.
            for (int c = 0; c < channels; ++c) pcm.samples.push_back(static_cast<float>(std::clamp(v, -1.0, 1.0)));
        }
    }
    return pcm;
}

// Writes each note as its time in seconds with two decimals, then its message. A recording without
// notes gives an empty string.
std::string Notes(const DecodedAudio& pcm, size_t words) {
    std::string s;
    for (const RecordingNote& n : RecordingCheck::Check(pcm, words)) {
        char at[32];
        std::snprintf(at, sizeof at, "%.2f: ", n.at);
        s += at + n.message + "\n";
    }
    return s;
}

// Shared by the notes for silence at the start and at the end.
const std::string TRIM =
    ": trim it in an audio editor (then delete its label file, if any, to have it aligned again)\n";

// Expected times are sums of the pieces: the long pause begins at 0.3 + 2 = 2.30 s, the closing
// silence at 1.5 + 4 = 5.50 s. A tone of amplitude 0.004 has an RMS of about 0.0028, which is the
// -51 dBFS in the quiet case.
TEST(RecordingCheck, NamesEachFaultWithItsTimeAndWhatToDo) {
    const struct {
        const char* what;
        DecodedAudio pcm;
        // Sets the expected reading time, about 0.43 s a word: 30 words give 12.9 s and 3 give 1.3
        // s. Cases about other faults need a count that suits their tone, or a length note would
        // join in.
        size_t words;
        std::string notes;
    } cases[] = {
        {"a good take", Recording({{0.3, 0}, {2, 0.2}, {0.6, 0}, {2, 0.2}, {0.4, 0}}), 10, ""},
        {"a pause a child waits through", Recording({{0.3, 0}, {2, 0.2}, {2.5, 0}, {2, 0.2}, {0.4, 0}}), 10,
         "2.30: 2.5 s of silence: a child waits through it; shorten the pause in an audio editor (then delete its "
         "label file, if any, to have it aligned again)\n"},
        {"silence before and after", Recording({{1.5, 0}, {4, 0.2}, {2, 0}}), 10,
         "0.00: the recording starts with 1.5 s of silence" + TRIM + "5.50: the recording ends with 2.0 s of silence" +
             TRIM},
        {"far too short", Recording({{0.2, 0}, {2, 0.2}, {0.2, 0}}), 30,
         "0.20: much shorter than its text: 2.0 s of speech for a text of 30 words (read aloud it takes about "
         "12.9 s); check that this is the recording of this text, all of it\n"},
        {"far too long", Recording({{0.2, 0}, {8, 0.2}, {0.2, 0}}), 3,
         "0.20: much longer than its text: 8.0 s of speech for a text of 3 words (read aloud it takes about 1.3 s); "
         "check that it says only this text (a page read in one take is named after the page's whole-page clip)\n"},
        {"clipped", Recording({{0.2, 0}, {2, 0.2}, {0.5, 1.5}, {0.2, 0}}, 2), 8,
         "2.20: clipped at 2.20 s, 2.25 s, 2.30 s (10 places in all): the input level was too high; record it again "
         "with the level lower (the loudest words peaking around -6 dBFS)\n"},
        {"recorded far from the microphone", Recording({{0.2, 0}, {3, 0.004}, {0.2, 0}}), 7,
         "0.20: recorded very quietly (speech at -51 dBFS): levelling it brings up the room's noise too; record it "
         "again nearer the microphone or with the input level higher\n"},
        {"nothing at all", Recording({{3, 0}}), 7,
         "0.00: the recording is silent: check the microphone and its input level, and record again\n"},
    };
    // The whole text is compared, so an unexpected second note fails a case too.
    for (const auto& c : cases) EXPECT_EQ(Notes(c.pcm, c.words), c.notes) << c.what;
}

// The tone runs from 0.5 s to 0.5 + 1.2 = 1.7 s, and each edge may be off by 11 ms. Pure silence
// has no span and must return false.
TEST(RecordingCheck, FindsWhereTheSpeechIs) {
    double first = 0, last = 0;
    ASSERT_TRUE(RecordingCheck::SpeechSpan(Recording({{0.5, 0}, {1.2, 0.1}, {0.8, 0}}), first, last));
    EXPECT_NEAR(first, 0.5, 0.011);
    EXPECT_NEAR(last, 1.7, 0.011);
    EXPECT_FALSE(RecordingCheck::SpeechSpan(Recording({{1, 0}}), first, last));
}

} // namespace
} // namespace pb::narrate
