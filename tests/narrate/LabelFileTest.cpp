// A recording's label file gives its word start times, and a wrong one is
// refused with a message that says what to fix.
#include "narrate/LabelFile.h"

#include <gtest/gtest.h>

namespace pb::narrate {
namespace {

const std::string FILE = "content/book/narration/recorded/bed_1.txt";

struct Result {
    bool ok = false;
    std::vector<double> times;
    std::string messages;
};

Result Check(const std::string& labels, size_t words, double clipSeconds) {
    Result r;
    ContentErrors errors;
    std::vector<Label> parsed;
    r.ok = LabelFile::Parse(labels, FILE, parsed, errors) &&
           LabelFile::WordTimes(parsed, words, clipSeconds, FILE, r.times, errors);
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
                           "0.700000\t0.700000\ta time\r\n\r\n",
                           3, 1.5);
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(r.times, (std::vector<double>{0.0, 0.4125, 0.7}));
}

TEST(LabelFile, TooFewLabelsNamesTheFileAndBothCounts) {
    const Result r = Check("0\t0\tOnce\n0.4\t0.4\tupon\n", 4, 2.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, FILE + ": 2 labels for a text of 4 words; give one label per space-separated word\n");
}

TEST(LabelFile, DecreasingTimesAreRefusedAtTheirLine) {
    const Result r = Check("0\t0\ta\n0.9\t0.9\tb\n0.5\t0.5\tc\n", 3, 2.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, FILE + ": line 3: label 3 starts at 0.500 s, before label 2 (0.900 s)\n");
}

TEST(LabelFile, ALabelPastTheClipsEndIsRefused) {
    const Result r = Check("0\t0\ta\n1.2\t2.1\tb\n", 2, 2.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, FILE + ": line 2: label 2 reaches 2.100 s, past the end of the clip (2.000 s)\n");
    // The editor's rounding to the microsecond is not a fault.
    EXPECT_TRUE(Check("0\t0\ta\n1.2\t2.000100\tb\n", 2, 2.0).ok);
}

TEST(LabelFile, MalformedLinesNameTheirLine) {
    const Result r = Check("0\t0\ta\n0,5\t0,5\tb\nhello\n1.0\t0.8\tc\n", 4, 2.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, FILE + ": line 2: expected start<TAB>end<TAB>label, times in seconds\n" + FILE +
                              ": line 3: expected start<TAB>end<TAB>label, times in seconds\n" + FILE +
                              ": line 4: the label ends (0.800 s) before it starts (1.000 s)\n");
}

} // namespace
} // namespace pb::narrate
