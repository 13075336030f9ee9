// The settings file itself: where it lives, that a write replaces it whole
// or not at all, and that the app's settings are written off the frame loop,
// the newest text winning, with one warning a run when they cannot be.
#include "platform/app/FileSettingsStore.h"
#include "platform/app/UserSettings.h"
#include "platform/core/Debug.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace pb {
namespace {

namespace fs = std::filesystem;
using Read = SettingsStore::ReadResult;

// Tests the settings at two levels: FileSettingsStore called directly on folders under a temporary
// one, and UserSettings opened over such stores, both with its writer thread and without.
// UserSettings and Debug are reached without an object, so their state outlasts a single test; the
// fixture therefore empties the log before each test and closes the settings after it. The tests
// judge by what is on disk, what Load gives back and how many warnings the log holds. The document
// names at the end need no files and are compared as text.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetEcho(false);
        Debug::Clear();
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the settings are closed
        // while m_Folder still exists.
        UserSettings::Close();
        Debug::SetEcho(true);
    }
    static int Warnings() {
        int n = 0;
        // The comparison is a bool, so it adds 1 for a warning and 0 for any other line.
        for (const Debug::Line& l : Debug::Lines()) n += l.level == Debug::Level::Warning;
        return n;
    }
    test::TempFolder m_Folder{"pb-settings"};
    // Initialised from m_Folder, so it must stay declared after it: members are built in the order
    // of declaration.
    const fs::path m_Dir = m_Folder.Path();
};

TEST_F(SettingsStoreTest, AWriteMakesTheFolderAndReplacesTheFileWhole) {
    FileSettingsStore store(m_Dir / "a" / "b", "settings.json");
    std::string text, error;
    EXPECT_EQ(store.Read(text, error), Read::Missing) << "nothing kept yet";
    // The first text is the longer on purpose. Writing "second" over its start without cutting the
    // file would leave "second and longer than the second".
    ASSERT_TRUE(store.Write("first, and longer than the second", error)) << error;
    ASSERT_TRUE(store.Write("second", error)) << error;
    ASSERT_EQ(store.Read(text, error), Read::Found) << error;
    EXPECT_EQ(text, "second");
    // Nothing is left beside it.
    int files = 0;
    // Counts every entry, so a file written aside and not renamed or removed would make it 2.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(m_Dir / "a" / "b")) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsStoreTest, AFailedWriteLeavesTheOldFile) {
    FileSettingsStore store(m_Dir, "settings.json");
    std::string text, error;
    ASSERT_TRUE(store.Write("old", error)) << error;
    // The file written aside cannot be made: the write fails before the rename.
    fs::create_directories(m_Dir / ("settings.json." + std::to_string(::getpid()) + ".new"));
    // The folder made above must bear the very name the store writes aside to: the file's name,
    // this process's id and ".new". If that naming changes in the store, this write succeeds and
    // the test fails.
    EXPECT_FALSE(store.Write("new", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    ASSERT_EQ(store.Read(text, error), Read::Found);
    EXPECT_EQ(text, "old");
}

TEST_F(SettingsStoreTest, WhatIsNotASettingsFileIsNotRead) {
    std::string text, error;
    fs::create_directories(m_Dir / "folder" / "settings.json");
    FileSettingsStore folder(m_Dir / "folder", "settings.json");
    EXPECT_EQ(folder.Read(text, error), Read::Failed);
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    EXPECT_FALSE(folder.Write("x", error));
    EXPECT_TRUE(fs::is_directory(m_Dir / "folder" / "settings.json")) << "the folder is left alone";

    // One byte over the limit, the smallest size to be refused. The unnamed stream closes at the
    // end of the statement, so the whole file is on disk before Read looks at it.
    std::ofstream(m_Dir / "big.json") << std::string(FileSettingsStore::MAX_BYTES + 1, ' ');
    FileSettingsStore big(m_Dir, "big.json");
    EXPECT_EQ(big.Read(text, error), Read::Failed);
    EXPECT_NE(error.find("too large"), std::string::npos) << error;

    // A folder that cannot be made (here its parent is a file): nothing to
    // read there, and no way to write.
    std::ofstream(m_Dir / "plain") << "x";
    FileSettingsStore under(m_Dir / "plain" / "picturebook", "settings.json");
    // A path that runs through a plain file counts as Missing, not Failed, so a reader sees it as
    // nothing saved yet; only the write reports an error.
    EXPECT_EQ(under.Read(text, error), Read::Missing);
    EXPECT_FALSE(under.Write("x", error));
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
}

TEST_F(SettingsStoreTest, TheDefaultFolderFollowsTheDataHome) {
    struct Env {
        const char* xdg;
        const char* home;
        const char* expect; // empty: none, with an error
    };
    // An absolute XDG_DATA_HOME wins over HOME and gets just the app's name added; HOME gets
    // .local/share as well. With neither set there is no folder to name.
    const Env cases[] = {{"/data/home", "/home/kid", "/data/home/picturebook"},
                         // A relative XDG_DATA_HOME is to be ignored.
                         {"relative/data", "/home/kid", "/home/kid/.local/share/picturebook"},
                         {nullptr, "/home/kid", "/home/kid/.local/share/picturebook"},
                         {nullptr, nullptr, ""}};
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied at once, because setenv and unsetenv may invalidate what getenv returned. After the
    // loop the old pointers are only tested for null, to tell a variable that was unset from one
    // that was empty.
    const std::string keepXdg = savedXdg ? savedXdg : "", keepHome = savedHome ? savedHome : "";
    for (const Env& c : cases) {
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else ::unsetenv("XDG_DATA_HOME");
        if (c.home) ::setenv("HOME", c.home, 1);
        else ::unsetenv("HOME");
        std::string error;
        EXPECT_EQ(FileSettingsStore::DefaultFolder("picturebook", error).string(), c.expect);
        // An error must come exactly when no folder does: both sides are true for a row with a
        // path and false for the last row.
        EXPECT_EQ(error.empty(), *c.expect != '\0') << error;
    }
    // The environment belongs to the whole process, so it is put back for later tests. The loop
    // uses EXPECT, not ASSERT, so a failed row still gets here.
    if (savedXdg) ::setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    if (savedHome) ::setenv("HOME", keepHome.c_str(), 1);
    else ::unsetenv("HOME");
}

TEST_F(SettingsStoreTest, TheNewestTextIsWrittenOnTheWriterThread) {
    UserSettings::Open(std::make_unique<FileSettingsStore>(m_Dir, "settings.json"), false, true);
    // Saves come faster than a disk need take them. Texts in between may be skipped, but "text
    // 199" must be the one that stays.
    for (int i = 0; i < 200; ++i) UserSettings::Save("text " + std::to_string(i));
    // The file is read right after this, so Flush has to wait until the writer thread has
    // finished.
    UserSettings::Flush();
    EXPECT_EQ(test::ReadText(m_Dir / "settings.json"), "text 199");
    std::string text;
    EXPECT_TRUE(UserSettings::Load(text));
    EXPECT_EQ(text, "text 199");

    // --fresh: what was saved is not read, and the next save replaces it.
    UserSettings::Open(std::make_unique<FileSettingsStore>(m_Dir, "settings.json"), true, true);
    EXPECT_FALSE(UserSettings::Load(text));
    UserSettings::Save("fresh");
    // No Flush here: Close itself must see the pending save onto the disk.
    UserSettings::Close();
    EXPECT_EQ(test::ReadText(m_Dir / "settings.json"), "fresh");
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(SettingsStoreTest, SettingsThatCannotBeKeptAreToldOnceARun) {
    std::ofstream(m_Dir / "plain") << "x";
    // Opening again starts a new run, so the second pass must warn afresh after the log is
    // cleared.
    for (bool threaded : {false, true}) {
        Debug::Clear();
        UserSettings::Open(std::make_unique<FileSettingsStore>(m_Dir / "plain", "settings.json"), false, threaded);
        std::string text;
        EXPECT_FALSE(UserSettings::Load(text));
        for (int i = 0; i < 5; ++i) {
            UserSettings::Save("again");
            // Flushing after each save makes five separate failures; without it the thread could
            // merge them into one, and a single warning would prove nothing.
            UserSettings::Flush();
        }
        UserSettings::Close();
        // An ASSERT, because back() on an empty log in the next check would be undefined.
        ASSERT_EQ(Warnings(), 1) << (threaded ? "threaded" : "at once");
        EXPECT_NE(Debug::Lines().back().text.find(m_Dir.string() + "/plain"), std::string::npos) << Debug::Lines().back().text;
    }
    // Without a store, nothing is read or written, and nothing is said.
    Debug::Clear();
    UserSettings::Open(nullptr, false, true);
    std::string text;
    EXPECT_FALSE(UserSettings::IsEnabled());
    EXPECT_FALSE(UserSettings::Load(text));
    UserSettings::Save("nowhere");
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(SettingsStoreTest, ABookWithoutItsOwnTextStartsFromTheEarlierOneAndWritesOnlyItsOwn) {
    std::ofstream(m_Dir / "shared.json") << "earlier";
    auto open = [&](bool bFresh) {
        // The third argument is off, so Save writes before it returns and the files can be read
        // without a Flush. The last argument is the earlier store, which is only a source to read
        // from.
        UserSettings::Open(std::make_unique<FileSettingsStore>(m_Dir, "own.json"), bFresh, false,
                           std::make_unique<FileSettingsStore>(m_Dir, "shared.json"));
    };
    open(false);
    std::string text;
    ASSERT_TRUE(UserSettings::Load(text));
    EXPECT_EQ(text, "earlier");
    EXPECT_TRUE(UserSettings::IsLoadedFromEarlier());
    EXPECT_EQ(UserSettings::LoadedFrom(), (m_Dir / "shared.json").string());
    UserSettings::Save("mine");
    EXPECT_EQ(test::ReadText(m_Dir / "own.json"), "mine");
    EXPECT_EQ(test::ReadText(m_Dir / "shared.json"), "earlier");

    open(false);
    ASSERT_TRUE(UserSettings::Load(text));
    EXPECT_EQ(text, "mine");
    EXPECT_FALSE(UserSettings::IsLoadedFromEarlier());
    // Now that own.json exists it wins, and the place loaded from is the place written to.
    EXPECT_EQ(UserSettings::LoadedFrom(), UserSettings::Where());

    // --fresh reads neither.
    fs::remove(m_Dir / "own.json");
    open(true);
    // With own.json gone, an ordinary open would fall back to "earlier" as at the start, so a
    // false here shows that the fresh flag shuts off the shared file too.
    EXPECT_FALSE(UserSettings::Load(text));
    EXPECT_EQ(Warnings(), 0);
}

// A book's document is named from its title, which is the author's text: a
// name must be safe as a file name and a storage key whatever the title
// holds, stay apart from other titles', and never change for a title (a
// family's place is found by it).
TEST(BookDocumentNameTest, IsSafeBoundedAndItsTitlesOwn) {
    struct Case {
        std::string title, folder, start;
    };
    // Apostrophes vanish and other runs of unusable characters become one hyphen, so the first two
    // titles share a start and only the checksum parts them. The folder fills in for an empty
    // title, and the title's part is cut at 40 characters.
    const std::vector<Case> cases = {
        {"Nell's Little Lantern", "lantern", "book-nells-little-lantern-"},
        {"Nells Little Lantern", "lantern", "book-nells-little-lantern-"},
        {"Tobbin Gets Cross \u2014 The Secret Party", "book", "book-tobbin-gets-cross-the-secret-party-"},
        {"../../etc/passwd", "book", "book-etc-passwd-"},
        {"C:\\Books\\Night", "book", "book-c-books-night-"},
        {"", "lantern", "book-lantern-"},
        {"", "", "book-"},
        {"\u306d\u3053", "book", "book-"},
        {std::string(100, 'z') + " and more", "book", "book-" + std::string(40, 'z') + "-"},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        const std::string name = UserSettings::DocumentName(c.title, c.folder);
        SCOPED_TRACE(c.title + " -> " + name);
        // Searching backwards from position 0 can match only there, which makes this a test of the
        // prefix.
        EXPECT_EQ(name.rfind(c.start, 0), 0u);
        EXPECT_EQ(name.size(), c.start.size() + 8 + 5) << "the start, a checksum, .json";
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."), std::string::npos);
        // The longest row reaches 59: "book-" is 5, the cut title 40, its hyphen 1, the checksum 8
        // and ".json" 5.
        EXPECT_LE(name.size(), 60u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), cases.size()) << "two titles share a document";
    EXPECT_EQ(UserSettings::DocumentName("Nell's Little Lantern", "moved"),
              UserSettings::DocumentName("Nell's Little Lantern", "lantern"))
        << "a book moved to another folder loses its place";
    // Pins the full name, checksum included, since the checks above would still pass if the
    // checksum were worked out differently.
    EXPECT_EQ(UserSettings::DocumentName("Nell's Little Lantern", "lantern"), "book-nells-little-lantern-b60ee42b.json")
        << "the name changed: every family's kept place would be lost";
}

} // namespace
} // namespace pb
