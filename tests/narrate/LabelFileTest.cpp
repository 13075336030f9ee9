// A recording's label file gives its word start times, and a wrong one is
// refused with a message that says what to fix.
#include "narrate/LabelFile.h"

#include <gtest/gtest.h>

namespace pb::narrate {
namespace {

const std::string FILE = "content/book/narration/bed_1.txt";

struct Result {
    bool ok = false;
    std::vector<double> times;
    std::string messages;
};

// A text of `words` words whose labels name no word, or the text itself.
std::string Words(size_t n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += (i ? " w" : "w") + std::to_string(i);
    return t;
}

Result Check(const std::string& labels, const std::string& text, double clipSeconds) {
    Result r;
    ContentErrors errors;
    std::vector<Label> parsed;
    r.ok = LabelFile::Parse(labels, FILE, parsed, errors) &&
           LabelFile::WordTimes(parsed, text, clipSeconds, FILE, r.times, errors);
    for (const auto& e : errors.List()) r.messages += e.ToString() + "\n";
    EXPECT_EQ(r.ok, errors.IsEmpty()) << r.messages;
    return r;
}

TEST(LabelFile, PointAndRegionLabelsGiveStartTimes) {
    // Region and point labels, CRLF line ends, a frequency line of the editor
    // and a blank line at the end.
    const Result r = Check("0.000000\t0.000000\tOnce\r\n"
                           "0.412500\t0.700000\tupon\r\n"
                           "\\\t100.0\t4000.0\r\n"
                           "0.700000\t0.700000\t\r\n\r\n",
                           "Once upon a-time", 1.5);
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(r.times, (std::vector<double>{0.0, 0.4125, 0.7}));
}

TEST(LabelFile, TooFewLabelsNamesTheFileAndBothCounts) {
    const Result r = Check("0\t0\tOnce\n0.4\t0.4\tupon\n", "Once upon a time", 2.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, FILE + ": 2 labels for a text of 4 words; give one label per space-separated word\n");
}

TEST(LabelFile, DecreasingTimesAreRefusedAtTheirLine) {
    const Result r = Check("0\t0\ta\n0.9\t0.9\tb\n0.5\t0.5\tc\n", "a b c", 2.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, FILE + ": line 3: label 3 starts at 0.500 s, before label 2 (0.900 s)\n");
}

TEST(LabelFile, ALabelPastTheClipsEndIsRefused) {
    const Result r = Check("0\t0\ta\n1.2\t2.1\tb\n", "a b", 2.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, FILE + ": line 2: label 2 reaches 2.100 s, past the end of the clip (2.000 s)\n");
    // The editor's rounding to the microsecond is not a fault.
    EXPECT_TRUE(Check("0\t0\ta\n1.2\t2.000100\tb\n", "a b", 2.0).ok);
}

TEST(LabelFile, MalformedLinesNameTheirLine) {
    const Result r = Check("0\t0\ta\n0,5\t0,5\tb\nhello\n1.0\t0.8\tc\n", Words(4), 2.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, FILE + ": line 2: expected start<TAB>end<TAB>label, times in seconds\n" + FILE +
                              ": line 3: expected start<TAB>end<TAB>label, times in seconds\n" + FILE +
                              ": line 4: the label ends (0.800 s) before it starts (1.000 s)\n");
}

// A label names the word it times; an editor's slip (a label dragged past
// its neighbour, one deleted and another added) shows as the wrong word at
// a place, reported once, at the first such label.
TEST(LabelFile, ALabelNamingAnotherWordThanTheTextsIsRefusedAtItsLine) {
    const std::string text = "\"Ring, ring!\" goes the clock.";
    // Case, punctuation and typographic apostrophes do not count.
    EXPECT_TRUE(Check("0\t0\tring\n0.3\t0.3\tRING\n0.6\t0.6\t\n0.9\t0.9\tthe\n1.2\t1.2\tclock\n", text, 2).ok);
    EXPECT_TRUE(Check("0\t0\tTobbin\u2019s\n", "Tobbin's", 1).ok);
    const Result r = Check("0\t0\tRing,\n0.3\t0.3\tgoes\n0.6\t0.6\tthe\n0.9\t0.9\tclock\n1.2\t1.2\tring\n", text, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, FILE + ": line 2: label 2 says \"goes\" where word 2 of the text is \"ring!\"\" (and 3 more "
                                 "labels after it disagree): the labels follow the text word by word; put this "
                                 "label's word and time right, or delete the label file to have the recording "
                                 "aligned again\n");
}

TEST(LabelFile, WrittenLabelsReadBackAsTheyWere) {
    const std::vector<Label> labels = {{0.25, 0.5, "It", 0}, {0.5, 0.9, "was", 0}, {1.125, 1.75, "bedtime.", 0}};
    const std::string text = LabelFile::Write(labels);
    EXPECT_EQ(text, "0.250000\t0.500000\tIt\n0.500000\t0.900000\twas\n1.125000\t1.750000\tbedtime.\n");
    const Result r = Check(text, "It was bedtime.", 2);
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(r.times, (std::vector<double>{0.25, 0.5, 1.125}));
}

} // namespace
} // namespace pb::narrate
