// The executable on a machine that lacks something: no sound card, a display
// that cannot open a window, a home it cannot write. Each is said once, as
// one warning, and the book carries on. The book is the small second one
// (content/lantern): what is tested is the executable, not a story.
#include "support/TempFolder.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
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
                                "/picturebook --content " + PB_BINARY_DIR + "/lantern " + args +
                                " > out.txt 2> err.txt";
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
    // Read to its end: a picture of every page it said it photographed.
    int said = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + std::min(r.out.size(), r.out.find("tour: ")), "tour: %d pages", &said), 1)
        << r.out;
    EXPECT_GT(said, 1) << r.out;
    int shots = 0;
    for (const auto& e : fs::directory_iterator(m_Dir / "picturebook-tour")) shots += e.path().extension() == ".png";
    EXPECT_EQ(shots, said);
    EXPECT_TRUE(fs::exists(m_Dir / "picturebook-tour" / "00-TITLE.png"));
}

TEST_F(QuietRunTest, AHomeThatCannotBeWrittenKeepsNoSettingsAndSaysSoOnce) {
    // Its parent is a file: the folder cannot be made, as on a read-only home.
    std::ofstream(m_Dir / "home") << "not a folder";
    std::ofstream(m_Dir / "script.txt") << "frames 10\nclick VoiceButton\nclick VoiceButton\nclick WordsButton\n"
                                           "click ReadOnlyButton\nwait 3\nstate read.json\nquit\n";
    Run r = Start("", "", "--script script.txt --data " + (m_Dir / "home" / "picturebook").string());
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.warnings.size(), 1u) << r.err;
    EXPECT_NE(r.warnings[0].find("cannot make the folder"), std::string::npos) << r.warnings[0];
    const nlohmann::json dump = nlohmann::json::parse(test::ReadText(m_Dir / "read.json"), nullptr, false);
    ASSERT_TRUE(dump.is_object()) << "no state written";
    EXPECT_NE(dump.value("page", "TITLE"), "TITLE") << "the book did not read on";
}

} // namespace
