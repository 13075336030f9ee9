// The executable on a machine that lacks something: no sound card, a display
// that cannot open a window, a home it cannot write. Each is said once, as
// one warning, and the book carries on.
#include "support/TempFolder.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace pb;
namespace fs = std::filesystem;

class QuietRunTest : public ::testing::Test {
protected:

    struct Run {
        int code;
        std::string out, err;
        std::vector<std::string> warnings;
    };
    // In the test's folder; `env` and `wrap` (e.g. a timeout) go before the
    // executable. A window leaves a D-Bus buffer LeakSanitizer must not count.
    Run Start(const std::string& env, const std::string& wrap, const std::string& args) {
        const std::string cmd = "cd " + m_Dir.string() + " && " + env + " LSAN_OPTIONS=suppressions=" + PB_SOURCE_DIR +
                                "/tests/support/lsan-window.supp " + wrap + " " + PB_BINARY_DIR +
                                "/picturebook --content " + PB_BINARY_DIR + "/book " + args + " > out.txt 2> err.txt";
        const int status = std::system(cmd.c_str());
        Run r{WEXITSTATUS(status), test::ReadText(m_Dir / "out.txt"), test::ReadText(m_Dir / "err.txt"), {}};
        std::istringstream lines(r.err);
        for (std::string l; std::getline(lines, l);)
            if (l.rfind("warning: ", 0) == 0 || l.rfind("error: ", 0) == 0 || l.rfind("ALSA", 0) == 0) r.warnings.push_back(l);
        return r;
    }
    test::TempFolder m_Folder{"pb-quiet"};
    const fs::path m_Dir = m_Folder.Path();
};

TEST_F(QuietRunTest, WithoutASoundCardTheWindowRunsSilently) {
    // Ended as a reader ends it: by closing (SIGINT is SDL's quit).
    Run r = Start("SDL_VIDEODRIVER=dummy DISPLAY=:0 SDL_AUDIODRIVER=nosuchdriver",
                  "timeout --preserve-status -s INT 10", "--window --size 480x270 --data " + (m_Dir / "data").string());
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.warnings.size(), 1u) << r.err;
    EXPECT_NE(r.warnings[0].find("no sound device"), std::string::npos) << r.warnings[0];
    EXPECT_NE(r.warnings[0].find("the book plays silently"), std::string::npos) << r.warnings[0];
}

TEST_F(QuietRunTest, ADisplayThatCannotOpenAWindowReadsTheBookHeadless) {
    // A coarse step keeps the tour short under the sanitizers.
    Run r = Start("SDL_VIDEODRIVER=nosuchdriver DISPLAY=:0 SDL_AUDIODRIVER=dummy", "", "--size 480x270 --dt 0.5");
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.warnings.size(), 1u) << r.err;
    EXPECT_NE(r.warnings[0].find("no window"), std::string::npos) << r.warnings[0];
    EXPECT_NE(r.out.find("tour: 21 pages photographed"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(m_Dir / "picturebook-tour" / "00-TITLE.png"));
}

TEST_F(QuietRunTest, AHomeThatCannotBeWrittenKeepsNoSettingsAndSaysSoOnce) {
    // Its parent is a file: the folder cannot be made, as on a read-only home.
    std::ofstream(m_Dir / "home") << "not a folder";
    std::ofstream(m_Dir / "script.txt") << "frames 10\nclick VoiceButton\nclick VoiceButton\nclick WordsButton\n"
                                           "click ReadOnlyButton\nwait 3\nstate bed.json\nquit\n";
    Run r = Start("", "", "--script script.txt --data " + (m_Dir / "home" / "picturebook").string());
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.warnings.size(), 1u) << r.err;
    EXPECT_NE(r.warnings[0].find("cannot make the folder"), std::string::npos) << r.warnings[0];
    EXPECT_NE(test::ReadText(m_Dir / "bed.json").find("\"page\": \"BED\""), std::string::npos) << "the book read on";
}

} // namespace
