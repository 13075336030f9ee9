// The executable's command line: --help says what every option does,
// --version prints the version, and a refused value is refused with its
// reason.
#include "support/RunCommand.h"
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>

namespace pb {
namespace {

using test::RunCommand;

const std::string EXE = std::string(PB_BINARY_DIR) + "/picturebook";

TEST(CommandLineTest, HelpSaysWhatEveryOptionOfTheUsageDoes) {
    // Starts at a value that is neither success nor a refusal, so a code left unset cannot pass.
    int code = -1;
    const std::string out = RunCommand(EXE + " --help", code);
    EXPECT_EQ(code, 0);
    const size_t body = out.find("\n\n");
    // Must stop here on failure, since substr would throw on npos.
    ASSERT_NE(body, std::string::npos) << out;
    // The first blank line divides the usage from the descriptions. The second part keeps its
    // leading newlines, so an option on its first line can still match a pattern that begins with
    // a newline.
    const std::string usage = out.substr(0, body), help = out.substr(body);
    std::set<std::string> options;
    const std::regex option(R"(--[a-z-]+)");
    for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) options.insert(it->str());
    // A lower bound, so that a usage text in which few or no options are recognised does not pass
    // through a short or empty loop.
    EXPECT_GE(options.size(), 14u) << usage;
    for (const std::string& o : options) {
        // "  --size WxH   the window's ..." : the option opens a line and a description follows.
        const std::regex line("\n  " + o + R"(( [A-Za-z.\[\]]+)? +[a-z(])");
        // The pattern allows one argument word and then wants spaces and a lower-case letter or a
        // parenthesis: "--size WxH   the" matches, while an option with nothing after it does not.
        EXPECT_TRUE(std::regex_search(help, line)) << o << " is in the usage but --help does not say what it does";
    }
}

TEST(CommandLineTest, VersionPrintsTheVersion) {
    int code = -1;
    const std::string out = RunCommand(EXE + " --version", code);
    EXPECT_EQ(code, 0);
    // regex_match covers the whole output, so extra text or a lacking final newline fails.
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(picturebook \d+\.\d+\.\d+\n)"))) << out;
}

// The name becomes part of the test's name, so it must be unique and hold just letters, digits or
// underscores. The arguments are a std::string because one row joins in a folder's path.
struct Refused {
    const char* name;
    std::string args;
    const char* reason;
};
// GoogleTest finds this through the namespace of Refused and shows the arguments in its messages
// instead of the raw bytes.
void PrintTo(const Refused& r, std::ostream* os) { *os << r.args; }
class RefusedValueTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedValueTest, SaysWhy) {
    int code = -1;
    // Standard error is joined to standard output so that the reason is found on either stream.
    const std::string out = RunCommand(EXE + " " + GetParam().args + " 2>&1", code);
    EXPECT_EQ(code, 2) << out;
    // A substring search, so a row may give just the telling part of a message.
    EXPECT_NE(out.find(GetParam().reason), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValueTest,
    ::testing::Values(
        Refused{"SizeTooSmall", "--size 320x180",
                "--size 320x180: too small to show the book: its words would be under 12 pixels high; it needs at least "
                "480x270"},
        Refused{"SizeTooLarge", "--size 20000x1080", "--size 20000x1080: larger than 16384 pixels a side"},
        Refused{"SizeNotASize", "--size 1280", "--size 1280: expected WIDTHxHEIGHT in pixels, such as 1280x720"},
        Refused{"SizeMissing", "--size", "--size needs WIDTHxHEIGHT"},
        Refused{"DtZero", "--dt 0", "--dt 0: a frame must move the clock on"},
        Refused{"DtOverASecond", "--dt 2", "--dt 2: more than a second a frame"},
        Refused{"DtNotANumber", "--dt fast", "--dt fast: not a number of seconds"},
        Refused{"SeedNegative", "--seed -4", "--seed -4: not a whole number from 0 up"},
        Refused{"ContentNoFolder", "--content /nonexistent/book", "--content /nonexistent/book: no such folder"},
        Refused{"ContentNotABook", std::string("--content ") + PB_SOURCE_DIR + "/content",
                "not a book's folder: it has no book.json"},
        Refused{"CheckNoFolder", "--check /nonexistent/book", "--check /nonexistent/book: no such folder"},
        Refused{"MistypedOption", "--sise 640x360", "unknown option \"--sise\" (did you mean \"--size\"?)"}),
    [](const ::testing::TestParamInfo<Refused>& i) { return std::string(i.param.name); });

} // namespace
} // namespace pb
