// The book remembers: a reading left mid-way, the process ended and started
// again, goes on from the same page in the same mode with the same places
// visited; damaged settings give the defaults and one warning; and runs that
// are not to touch a family's settings do not. The book is the small second
// one (content/lantern), reached through its own fields, not its page names:
// what is tested is the book's memory, not a story.
#include "book/ReadingMemory.h"
#include "platform/app/UserSettings.h"
#include "scenes/PageList.h"
#include "support/BookDriver.h"
#include "support/TempFolder.h"

#include <nlohmann/json.hpp>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace pb::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150;
const std::string BOOK = std::string(PB_BINARY_DIR) + "/lantern";

// The name of the book's page at `place` in its page list.
std::string ListedPage(size_t place) {
    return json::parse(std::ifstream(BOOK + "/book.json"))["pages"].at(place)["name"].get<std::string>();
}

// The book's own document in a data folder.
fs::path OwnFile(const fs::path& data) {
    return data / UserSettings::DocumentName(
                      json::parse(std::ifstream(BOOK + "/book.json"))["title"].get<std::string>(), "lantern");
}

// The book in this process, with its settings in `data`.
BookDriver OpenBook(const fs::path& data, bool bFresh = false, const std::string& book = BOOK) {
    return BookDriver(640, 360, "", data.string(), bFresh, [&](EngineConfig& c) { c.contentRoot = book; });
}

class RememberTest : public ::testing::Test {
protected:

    struct Run {
        int code;
        std::string err;
    };
    // The executable on the book, headless, with a script; `env` goes before
    // the command.
    Run Play(const std::string& name, const std::string& script, const std::string& args, const std::string& env = "") {
        const fs::path s = m_Dir / (name + ".txt"), err = m_Dir / (name + ".err");
        std::ofstream(s) << script;
        const std::string cmd = "cd " + m_Dir.string() + " && " + env + " " + PB_BINARY_DIR +
                                "/picturebook --content " + BOOK + " --script " + s.string() + " " + args + " 2> " +
                                err.string();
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

TEST_F(RememberTest, AReadingLeftMidWayGoesOnAfterARestart) {
    // Words off, read-and-play, one page on from the first: a page to go on from.
    const std::string data = "--data " + (m_Dir / "data").string();
    Run r = Play("first",
                 "frames 10\nclick WordsButton\nclick ReadAndPlayButton\nwait 3\nstate first.json\n"
                 "click NextPageButton\nwait 3\nstate left.json\nquit\n",
                 data);
    ASSERT_EQ(r.code, 0) << r.err;
    const json left = Dump("left.json");
    ASSERT_NE(left["page"], "TITLE") << "the script no longer reads on";
    ASSERT_NE(left["page"], Dump("first.json")["page"]) << "the script no longer turns a page";
    const json saved = json::parse(std::ifstream(OwnFile(m_Dir / "data")));
    EXPECT_EQ(saved["words"], false);
    EXPECT_EQ(saved["position"]["page"], left["page"]);
    EXPECT_EQ(saved["position"]["mode"], "READ_AND_PLAY");

    r = Play("second", "frames 10\nstate title.json\nclick ContinueButton\nwait 3\nstate continued.json\nquit\n", data);
    ASSERT_EQ(r.code, 0) << r.err;
    const json title = Dump("title.json");
    EXPECT_EQ(title["page"], "TITLE") << "the book opens on its title, as always";
    EXPECT_EQ(title["memory"]["continueOffered"], true);
    EXPECT_EQ(title["wantText"], false);
    EXPECT_EQ(title["wantVoice"], true);
    const json on = Dump("continued.json");
    EXPECT_EQ(on["page"], left["page"]);
    EXPECT_EQ(on["mode"], "READ_AND_PLAY");
    EXPECT_EQ(on["textBox"]["shown"], false) << "the words stay off";
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

TEST_F(RememberTest, EachBookOfAFamilyKeepsItsOwnPlaceAndSwitches) {
    // Two books with the same page names, as one author's books may have,
    // and one data folder, as a family has.
    const fs::path data = m_Dir / "data";
    auto copyBook = [&](const std::string& folder, const std::string& title) {
        fs::copy(BOOK, m_Dir / folder, fs::copy_options::recursive);
        json manifest = json::parse(std::ifstream(m_Dir / folder / "book.json"));
        manifest["title"] = title;
        std::ofstream(m_Dir / folder / "book.json") << manifest.dump(2);
        return m_Dir / folder;
    };
    const fs::path first = copyBook("first", "Nell's Little Lantern"),
                   second = copyBook("second", "Nell's Big Lantern");
    auto atTitle = [](BookDriver& d) {
        return d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60);
    };
    PID firstLeft{}, secondLeft{};
    {
        // The first read a page past its first, read only, the voice off.
        BookDriver d = OpenBook(data, false, first.string());
        ASSERT_TRUE(atTitle(d));
        ASSERT_TRUE(d.Click("VoiceButton"));
        ASSERT_TRUE(d.Click("ReadOnlyButton"));
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(d.Book()->m_FirstPage); }, TURN_FRAMES));
        firstLeft = d.Book()->GetCurrPage()->GetNextPageID();
        ASSERT_TRUE(d.Click("NextPageButton"));
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(firstLeft); }, TURN_FRAMES));
        d.Frame();
        UserSettings::Flush();
    }
    {
        // The second has nothing of the first's, and is left on its first page.
        BookDriver d = OpenBook(data, false, second.string());
        ASSERT_TRUE(atTitle(d));
        EXPECT_FALSE(ReadingMemory::g_Inst->m_ContinueButton->IsActiveSelf()) << "the first book's place is offered";
        EXPECT_TRUE(d.Book()->m_bWantVoice) << "the first book's switch carried over";
        ASSERT_TRUE(d.Click("ReadAndPlayButton"));
        secondLeft = d.Book()->m_FirstPage;
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(secondLeft); }, TURN_FRAMES));
        d.Frame();
        UserSettings::Flush();
    }
    ASSERT_NE(firstLeft, secondLeft);

    // Each goes on from its own place; the first from a folder it was moved
    // to, for a family's books move.
    fs::rename(first, m_Dir / "moved");
    struct Back {
        fs::path book;
        PID page;
        TheBook::BOOK_MODE mode;
        bool voice;
    };
    for (const Back& b : {Back{m_Dir / "moved", firstLeft, TheBook::BOOK_MODE::READ_ONLY, false},
                          Back{second, secondLeft, TheBook::BOOK_MODE::READ_AND_PLAY, true}}) {
        SCOPED_TRACE(b.book.filename().string());
        BookDriver d = OpenBook(data, false, b.book.string());
        ASSERT_TRUE(atTitle(d));
        EXPECT_EQ(d.Book()->m_bWantVoice, b.voice);
        ASSERT_TRUE(d.Click("ContinueButton"));
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(b.page); }, TURN_FRAMES));
        EXPECT_EQ(d.Book()->m_eMode, b.mode);
    }
    // A document each, named without anything a title could smuggle into a path.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 2u);
    for (const std::string& n : names)
        EXPECT_EQ(n.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."), std::string::npos) << n;
}

TEST_F(RememberTest, ThePlacesVisitedGoOnWithTheReading) {
    // As a visit to the farm on a map leaves the book; a book without a map
    // keeps them all the same, for the saved file has the same shape for
    // every book.
    const fs::path data = m_Dir / "data";
    PID left{};
    {
        BookDriver d = OpenBook(data);
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
        ASSERT_TRUE(d.Click("ReadAndPlayButton"));
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(d.Book()->m_FirstPage); }, TURN_FRAMES));
        d.Book()->m_abHaveVisited[static_cast<size_t>(TheBook::MAP_LOCATIONS::FARM)] = true;
        d.Book()->m_eTobbinLocationOnMap = TheBook::TOBBIN_LOCATION_ON_MAP::FARM;
        left = d.Book()->GetCurrPage()->GetNextPageID();
        ASSERT_TRUE(d.Click("NextPageButton"));
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(left); }, TURN_FRAMES));
        d.Frame();
        UserSettings::Flush();
    }
    BookDriver d = OpenBook(data);
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    EXPECT_EQ(d.Book()->m_abHaveVisited, (std::array<bool, 3>{})) << "a new reading has visited nothing";
    ASSERT_TRUE(d.Click("ContinueButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(left); }, TURN_FRAMES));
    EXPECT_EQ(d.Book()->m_eMode, TheBook::BOOK_MODE::READ_AND_PLAY);
    EXPECT_EQ(d.Book()->m_abHaveVisited, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(d.Book()->m_eTobbinLocationOnMap, TheBook::TOBBIN_LOCATION_ON_MAP::FARM);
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
    std::ofstream(OwnFile(m_Dir / "data"))
        << R"({"version": 1, "words": false, "voice": false, "position": {"page": ")" + ListedPage(2) +
               R"(", "mode": "READ_AND_PLAY", "visited": {"FARM": false, "FLORIST": false, "SHOP": false}, "heroOnMap": "HOME"}})";
    BookDriver d = OpenBook(m_Dir / "data", true);
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    EXPECT_TRUE(d.Book()->m_bWantText);
    EXPECT_TRUE(d.Book()->m_bWantVoice);
    EXPECT_FALSE(ReadingMemory::g_Inst->m_ContinueButton->IsActiveSelf());
    ASSERT_TRUE(d.Click("VoiceButton"));
    d.Frame();
    UserSettings::Flush();
    const json saved = json::parse(std::ifstream(OwnFile(m_Dir / "data")));
    EXPECT_EQ(saved["voice"], false);
    EXPECT_EQ(saved["words"], true);
    EXPECT_FALSE(saved.contains("position"));
}

// A book with no file of its own yet starts from the one file every book
// shared before: the family's switches, and the place if it is one of this
// book's pages (the only book that can have left it there).
class EarlierFileTest : public RememberTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EarlierFileTest, IsTakenOverOnceByABookWithoutItsOwn) {
    const bool bOwnPage = GetParam();
    const fs::path data = m_Dir / "data", earlier = data / UserSettings::EARLIER_DOCUMENT;
    fs::create_directories(data);
    auto earlierText = [&](bool voice) {
        return std::string(R"({"version": 1, "words": false, "voice": )") + (voice ? "true" : "false") +
               R"(, "position": {"page": ")" + (bOwnPage ? ListedPage(2) : "SHOP_1") +
               R"(", "mode": "READ_AND_PLAY", "visited": {"FARM": false, "FLORIST": false, "SHOP": false}, "heroOnMap": "HOME"}})";
    };
    std::ofstream(earlier) << earlierText(true);
    {
        BookDriver d = OpenBook(data);
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
        EXPECT_FALSE(d.Book()->m_bWantText) << "the family's switch is lost";
        EXPECT_EQ(ReadingMemory::g_Inst->m_ContinueButton->IsActiveSelf(), bOwnPage);
        EXPECT_EQ(Warnings(), 0) << "another book's place is no fault of this one";
        UserSettings::Flush();
    }
    ASSERT_TRUE(fs::exists(OwnFile(data))) << "the book did not take the shared file over";
    const json own = json::parse(std::ifstream(OwnFile(data)));
    EXPECT_EQ(own["words"], false);
    EXPECT_EQ(own.contains("position"), bOwnPage);
    EXPECT_EQ(test::ReadText(earlier), earlierText(true)) << "the shared file is left as it was";

    // Once taken over, the book reads its own.
    std::ofstream(earlier) << earlierText(false);
    BookDriver d = OpenBook(data);
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    EXPECT_TRUE(d.Book()->m_bWantVoice);
}

INSTANTIATE_TEST_SUITE_P(Places, EarlierFileTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& i) {
    return i.param ? "ItsOwnPage" : "AnotherBooksPage";
});

TEST_F(RememberTest, HomeKeepsTheReadingAndTheLastPageEndsIt) {
    BookDriver d = OpenBook(m_Dir / "data");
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
    ASSERT_TRUE(d.GoTo(static_cast<PID>(PageList::Count() - 1)));
    d.Frame();
    UserSettings::Flush();
    EXPECT_FALSE(json::parse(std::ifstream(OwnFile(m_Dir / "data"))).contains("position"));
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
    const fs::path data = m_Dir / "data", file = OwnFile(data);
    fs::create_directories(data);
    if (c.folder) fs::create_directories(file);
    else std::ofstream(file) << c.contents;

    BookDriver d = OpenBook(data);
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    EXPECT_EQ(d.Book()->m_bWantText, c.words);
    EXPECT_TRUE(d.Book()->m_bWantVoice);
    EXPECT_FALSE(ReadingMemory::g_Inst->m_ContinueButton->IsActiveSelf());
    EXPECT_EQ(Warnings(file.string()), 1);

    // The book reads on, and what it then keeps is whole again (or, where
    // it cannot be kept, nothing more is said).
    ASSERT_TRUE(d.Click("ReadOnlyButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(d.Book()->m_FirstPage); }, TURN_FRAMES));
    d.Frame();
    UserSettings::Flush();
    EXPECT_EQ(Warnings(), 1);
    if (!c.folder) {
        const json saved = json::parse(std::ifstream(file));
        EXPECT_EQ(saved["position"]["page"], TheBook::PageName(d.Book()->m_FirstPage));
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
