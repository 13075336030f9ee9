// The real executable, headless, driven by scripts.
#include "support/RunCommand.h"
#include "support/TempFolder.h"
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct PlayerRun {
    int code;
    std::string err;
};

class PlayerTest : public ::testing::Test {
protected:
    // Writes the script to a file, runs the player through the shell and hands back its exit code
    // with all it wrote to stderr. The file is named script.txt on each run, which is why the
    // expected messages below begin with that name. Text in extra lands on the command line before
    // the redirection.
    PlayerRun Play(const std::string& script, const std::string& extra = "") {
        fs::path s = m_Dir / "script.txt";
        // The temporary stream closes at the end of this statement, so the script is on disk
        // before the player starts.
        std::ofstream(s) << script;
        fs::path errFile = m_Dir / "stderr.txt";
        std::string cmd = std::string(PB_BINARY_DIR) + "/picturebook --headless --content " + PB_SOURCE_DIR +
                          "/tests/data/minibook --script " + s.string() + " " + extra + " 2> " + errFile.string();
        int status = std::system(cmd.c_str());
        std::stringstream ss;
        ss << std::ifstream(errFile).rdbuf();
        // std::system returns a wait status, not the exit code itself; WEXITSTATUS takes the code
        // out of it.
        return {WEXITSTATUS(status), ss.str()};
    }
    pb::test::TempFolder m_Dir{"pb-player"};
};

TEST_F(PlayerTest, FramesThenStateWritesTheDump) {
    fs::path out = m_Dir / "out.json";
    PlayerRun r = Play("# three frames, then the dump\nframes 3\nstate " + out.string() + "\n");
    // Stderr is attached to the failure, since it holds the player's own reason.
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream f(out);
    ASSERT_TRUE(f) << "no dump written";
    nlohmann::json j = nlohmann::json::parse(f);
    EXPECT_EQ(j["frame"], 3);
    // No --dt is given, so three frames of the default 1/30 s make 0.1 s.
    EXPECT_NEAR(j["time"].get<double>(), 0.1, 1e-9);
    ASSERT_EQ(j["scenes"].size(), 1u);
    EXPECT_EQ(j["scenes"][0]["name"], "Startup");
    EXPECT_EQ(j["scenes"][0]["roots"][0]["name"], "Startup");
    EXPECT_TRUE(j["log"].is_array());
}

TEST_F(PlayerTest, TheFrameStepFollowsDt) {
    fs::path out = m_Dir / "out.json";
    // Half a second in steps of 0.05 s is 10 frames; at the default 1/30 s it would be 15, so the
    // count shows that --dt took effect.
    PlayerRun r = Play("wait 0.5\nstate " + out.string() + "\n", "--dt 0.05");
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json j = nlohmann::json::parse(std::ifstream(out));
    EXPECT_EQ(j["frame"], 10);
}

TEST_F(PlayerTest, AResizeChangesTheFrameAndF11AsksForFullScreen) {
    fs::path after = m_Dir / "after.json", shot = m_Dir / "after.png", full = m_Dir / "full.json";
    // Both dumps come from one run, and their place in the script matters: the first is written
    // after the resize but before the key press, so it must still show fullScreen false.
    PlayerRun r = Play("frames 2\nresize 300 200\nframes 1\nstate " + after.string() + "\nscreenshot " + shot.string() +
                       "\nkey f11\nstate " + full.string() + "\n");
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json j = nlohmann::json::parse(std::ifstream(after));
    EXPECT_EQ(j["screen"]["width"], 300);
    EXPECT_EQ(j["screen"]["height"], 200);
    EXPECT_EQ(j["screen"]["fullScreen"], false);
    // IMG_Load returns null on failure, and the surface it returns belongs to the caller, hence
    // the SDL_FreeSurface below.
    SDL_Surface* png = IMG_Load(shot.string().c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    // The picture itself is measured, since the dump could report the new size while the frame was
    // still drawn at the old one.
    EXPECT_EQ(png->w, 300);
    EXPECT_EQ(png->h, 200);
    SDL_FreeSurface(png);
    // F11 asks for full screen; a headless run keeps the choice.
    j = nlohmann::json::parse(std::ifstream(full));
    EXPECT_EQ(j["screen"]["fullScreen"], true);
}

// A script with a faulty line, and a piece of the text that stderr must contain for it.
struct BadLine {
    const char* script;
    const char* message;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class BadScriptTest : public PlayerTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadScriptTest, ExitsNonZeroAndNamesTheLine) {
    PlayerRun r = Play(GetParam().script);
    EXPECT_NE(r.code, 0);
    // A substring search lets an expected message stop early, as the list of known keys does.
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadScriptTest,
    ::testing::Values(BadLine{"frames 1\njump 3\n", "script.txt:2: unknown command \"jump\""},
                      BadLine{"frames x\n", "script.txt:1: frames needs a whole number"},
                      BadLine{"frames 1\n\ntap 10\n", "script.txt:3: usage: tap X Y"},
                      BadLine{"key f1\n", "script.txt:1: unknown key \"f1\" (known: escape, back, space"},
                      BadLine{"resize 800\n", "script.txt:1: usage: resize WIDTH HEIGHT"},
                      BadLine{"resize 800 8\n", "script.txt:1: resize needs a width and a height in whole pixels"},
                      BadLine{"resize 80.5 60\n", "script.txt:1: resize needs a width and a height in whole pixels"},
                      BadLine{"frames 1\nclick Startup/Nobody\n", "script.txt:2: no object at \"Startup/Nobody\""},
                      // Beyond an int these once ran nothing, silently.
                      BadLine{"frames 3000000000\n", "script.txt:1: frames needs a whole number from 0 to 10000000"},
                      BadLine{"wait 1e300\n", "script.txt:1: wait needs seconds from 0 to 86400, got \"1e300\""},
                      BadLine{"tap 1e300 5\n", "script.txt:1: tap needs pixel coordinates X Y, each within 1000000"}));

} // namespace

namespace {

using pb::test::RunCommand;

TEST(ContentCheckTest, ReportsEveryProblemWithFileAndPlaceAndFails) {
    int code = 0;
    std::string out = RunCommand(std::string(PB_BINARY_DIR) + "/picturebook --check " + PB_SOURCE_DIR + "/tests/data/badbook", code);
    // The code must be exactly 1, so a crash or another kind of failure does not pass as a
    // finding.
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("scenes/Startup.json: /objects/0/components/0/type: unknown type \"NoSuchType\""), std::string::npos) << out;
    EXPECT_NE(out.find("scenes/Startup.json: /objects/1/bogus: unknown key \"bogus\""), std::string::npos) << out;
    EXPECT_NE(out.find("scenes/Broken.json: line 2, column 1: malformed JSON"), std::string::npos) << out;
    // Together with the three messages above, the total shows that the check goes on past a
    // problem and past a file it cannot parse, and that it reports nothing extra.
    EXPECT_NE(out.find("3 problems found"), std::string::npos) << out;
}

// The minibook is also the content the PlayerTest scripts run on, so a problem in it would show up
// here by file and place.
TEST(ContentCheckTest, PassesAGoodFolder) {
    int code = 0;
    std::string out = RunCommand(std::string(PB_BINARY_DIR) + "/picturebook --check " + PB_SOURCE_DIR + "/tests/data/minibook", code);
    EXPECT_EQ(code, 0) << out;
}

} // namespace
