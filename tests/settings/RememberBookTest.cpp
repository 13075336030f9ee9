// The real book remembers: a reading left mid-way, the process ended and
// started again, goes on from the same page in the same mode with the same
// places visited; damaged settings give the defaults and one warning; and
// runs that are not to touch a family's settings do not.
#include "book/ReadingMemory.h"
#include "platform/app/UserSettings.h"
#include "support/BookDriver.h"
#include "support/TempFolder.h"

#include <nlohmann/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pb::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150;

class RememberTest : public ::testing::Test {
protected:

    struct Run {
        int code;
        std::string err;
    };
    // The executable on the demo book, headless, with a script; `env` goes
    // before the command.
    Run Play(const std::string& name, const std::string& script, const std::string& args, const std::string& env = "") {
        const fs::path s = m_Dir / (name + ".txt"), err = m_Dir / (name + ".err");
        std::ofstream(s) << script;
        const std::string cmd = "cd " + m_Dir.string() + " && " + env + " " + PB_BINARY_DIR + "/picturebook --content " +
                                PB_BINARY_DIR + "/book --script " + s.string() + " " + args + " 2> " + err.string();
        const int status = std::system(cmd.c_str());
        return {WEXITSTATUS(status), test::ReadText(err)};
    }
    json Dump(const std::string& name) const { return json::parse(std::ifstream(m_Dir / name)); }
    static int Warnings(const std::string& naming = "") {
        int n = 0;
        for (const Debug::Line& l : Debug::Lines())
            n += l.level == Debug::Level::Warning && l.text.find(naming) != std::string::npos;
        return n;
    }
    test::TempFolder m_Folder{"pb-remember"};
    const fs::path m_Dir = m_Folder.Path();
};

// At 1280x720, where the README's coordinates are given.
const char* READ_TO_THE_FARM = R"(frames 10
click WordsButton
click ReadAndPlayButton
wait 2
click NextPageButton
wait 2
click NextPageButton
wait 3
press 225 267
move 430 250
move 640 229
release 640 229
wait 1
press 1060 303
move 850 420
move 640 537
release 640 537
wait 1
press 200 640
move 400 635
move 590 630
release 590 630
wait 1
press 1080 640
move 880 635
move 690 630
release 690 630
wait 6
click NextPageButton
wait 3
click NextPageButton
wait 3
click CandleButton
wait 1
click PotionButton
wait 1
click SpellBookButton
wait 1
click PantsButton
wait 1
click WandButton
wait 5
click NextPageButton
wait 3
click FarmButton
wait 3
click NextPageButton
wait 3
click NextPageButton
wait 8
state left.json
quit
)";

TEST_F(RememberTest, AReadingLeftMidWayGoesOnAfterARestart) {
    const std::string data = "--data " + (m_Dir / "data").string();
    Run r = Play("first", READ_TO_THE_FARM, data);
    ASSERT_EQ(r.code, 0) << r.err;
    const json left = Dump("left.json");
    ASSERT_EQ(left["page"], "FARMER_2") << "the script no longer reaches the farm";
    const json saved = json::parse(std::ifstream(m_Dir / "data" / "settings.json"));
    EXPECT_EQ(saved["words"], false);
    EXPECT_EQ(saved["position"]["page"], "FARMER_2");

    r = Play("second", R"(frames 10
state title.json
click ContinueButton
wait 3
state continued.json
click NextPageButton
wait 3
state map.json
)",
             data);
    ASSERT_EQ(r.code, 0) << r.err;
    const json title = Dump("title.json");
    EXPECT_EQ(title["page"], "TITLE") << "the book opens on its title, as always";
    EXPECT_EQ(title["memory"]["continueOffered"], true);
    EXPECT_EQ(title["wantText"], false);
    EXPECT_EQ(title["wantVoice"], true);
    const json on = Dump("continued.json");
    EXPECT_EQ(on["page"], "FARMER_2");
    EXPECT_EQ(on["mode"], "READ_AND_PLAY");
    EXPECT_EQ(on["visited"], left["visited"]);
    EXPECT_EQ(on["visited"]["FARM"], true);
    EXPECT_EQ(on["heroOnMap"], "FARM");
    EXPECT_EQ(on["textBox"]["shown"], false) << "the words stay off";
    // The visits matter: back on the map, the farm has been seen to.
    const json map = Dump("map.json");
    EXPECT_EQ(map["page"], "MAP");
    EXPECT_EQ(map["map"]["shown"]["FarmButton"], false);
    EXPECT_EQ(map["map"]["shown"]["ShopButton"], true);
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

TEST_F(RememberTest, ScriptedRunsLeaveTheFamilysSettingsAlone) {
    // Whatever home a run has, a script without --data neither reads nor
    // writes there; --data is the only way in.
    const fs::path home = m_Dir / "home", xdg = m_Dir / "xdg";
    fs::create_directories(home);
    fs::create_directories(xdg / "picturebook");
    std::ofstream(xdg / "picturebook" / "settings.json") << R"({"version": 1, "words": false, "voice": false})";
    const std::string env = "HOME=" + home.string() + " XDG_DATA_HOME=" + xdg.string();
    Run r = Play("script", "frames 10\nstate title.json\nclick VoiceButton\nclick ReadOnlyButton\nwait 3\nquit\n", "", env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Dump("title.json")["wantText"], true) << "the saved settings were read";
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_EQ(test::ReadText(xdg / "picturebook" / "settings.json"), R"({"version": 1, "words": false, "voice": false})");
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::recursive_directory_iterator(xdg)) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST_F(RememberTest, FreshIgnoresWhatWasSavedAndThenKeepsItsOwn) {
    fs::create_directories(m_Dir / "data");
    std::ofstream(m_Dir / "data" / "settings.json")
        << R"({"version": 1, "words": false, "voice": false, "position": {"page": "TREE", "mode": "READ_AND_PLAY", "visited": {"FARM": false, "FLORIST": false, "SHOP": false}, "heroOnMap": "HOME"}})";
    BookDriver d(640, 360, "", (m_Dir / "data").string(), true);
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    EXPECT_TRUE(d.Book()->m_bWantText);
    EXPECT_TRUE(d.Book()->m_bWantVoice);
    EXPECT_FALSE(ReadingMemory::g_Inst->m_ContinueButton->IsActiveSelf());
    ASSERT_TRUE(d.Click("VoiceButton"));
    d.Frame();
    UserSettings::Flush();
    const json saved = json::parse(std::ifstream(m_Dir / "data" / "settings.json"));
    EXPECT_EQ(saved["voice"], false);
    EXPECT_EQ(saved["words"], true);
    EXPECT_FALSE(saved.contains("position"));
}

TEST_F(RememberTest, HomeKeepsTheReadingAndTheLastPageEndsIt) {
    BookDriver d(640, 360, "", (m_Dir / "data").string());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    GameObject* cont = ReadingMemory::g_Inst->m_ContinueButton.Get();
    ASSERT_NE(cont, nullptr);
    EXPECT_FALSE(cont->IsActiveSelf()) << "nothing to go on with yet";
    ASSERT_TRUE(d.Click("ReadOnlyButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(d.Book()->m_FirstPage); }, TURN_FRAMES));
    const PID second = d.Book()->GetCurrPage()->GetNextPageID();
    ASSERT_TRUE(d.Click("NextPageButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(second); }, TURN_FRAMES));
    ASSERT_TRUE(d.Click("HomeButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE); }, TURN_FRAMES));
    d.Frame();
    EXPECT_TRUE(cont->IsActiveInHierarchy()) << "home mid-way: the title offers to go on";
    ASSERT_TRUE(d.Click("ContinueButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(second); }, TURN_FRAMES));

    // Read to the end: the next reading starts again.
    ASSERT_TRUE(d.GoTo(PageId("CREDITS")));
    d.Frame();
    UserSettings::Flush();
    EXPECT_FALSE(json::parse(std::ifstream(m_Dir / "data" / "settings.json")).contains("position"));
    ASSERT_TRUE(d.Click("HomeButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE); }, TURN_FRAMES));
    d.Frame();
    EXPECT_FALSE(cont->IsActiveSelf());
}

struct DamagedCase {
    const char* name;
    std::string contents; // empty with folder: a folder where the file should be
    bool folder;
    bool words; // what the book starts with
};

class DamagedSettingsTest : public RememberTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedSettingsTest, GiveTheDefaultsAndOneWarning) {
    const DamagedCase& c = GetParam();
    const fs::path data = m_Dir / "data", file = data / "settings.json";
    fs::create_directories(data);
    if (c.folder) fs::create_directories(file);
    else std::ofstream(file) << c.contents;

    BookDriver d(640, 360, "", data.string());
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    EXPECT_EQ(d.Book()->m_bWantText, c.words);
    EXPECT_TRUE(d.Book()->m_bWantVoice);
    EXPECT_FALSE(ReadingMemory::g_Inst->m_ContinueButton->IsActiveSelf());
    EXPECT_EQ(Warnings(file.string()), 1);

    // The book reads on, and what it then keeps is whole again (or, where
    // it cannot be kept, nothing more is said).
    ASSERT_TRUE(d.Click("ReadOnlyButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PageId("BED")); }, TURN_FRAMES));
    d.Frame();
    UserSettings::Flush();
    EXPECT_EQ(Warnings(), 1);
    if (!c.folder) {
        const json saved = json::parse(std::ifstream(file));
        EXPECT_EQ(saved["position"]["page"], "BED");
        EXPECT_EQ(saved["words"], c.words);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettingsTest,
    ::testing::Values(
        DamagedCase{"Empty", "", false, true},
        DamagedCase{"TruncatedMidValue", R"({"version": 1, "words": false, "voice": fa)", false, true},
        DamagedCase{"WrongTypes", R"({"version": 1, "words": "off", "voice": 0, "position": "TREE"})", false, true},
        // The rest of a file with an unknown page is kept: here the words off.
        DamagedCase{"AnUnknownPageName",
                    R"({"version": 1, "words": false, "voice": true, "position": {"page": "SHOP_7", "mode": "READ_ONLY", "visited": {"FARM": false, "FLORIST": false, "SHOP": false}, "heroOnMap": "HOME"}})",
                    false, false},
        DamagedCase{"AFolderWhereTheFileShouldBe", "", true, true}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace pb::test
