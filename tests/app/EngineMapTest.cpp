// The engine's map (src/platform/README.md) against the code it describes: the
// frame order RunFrame runs, the paths it names and the test folders it lists.
#include "platform/app/Engine.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each path in these tests hangs off the source root fixed at build time, so the result does not
// depend on the working directory if that root is absolute.
const fs::path kRoot = PB_SOURCE_DIR;

// A file that cannot be opened yields an empty vector rather than an error, so a caller has to
// notice emptiness itself.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines of one "## Title" section.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& l : lines) {
        // The third character must be a space, so a "### " subheading stays inside its section,
        // while the next "## " heading ends it. The title has to match the whole rest of the line.
        if (l.rfind("## ", 0) == 0)
            inside = l == "## " + title;
        else if (inside)
            out.push_back(l);
    }
    return out;
}

TEST(EngineMapTest, FrameOrderIsTheOneRunFrameRuns) {
    const auto map = Lines(kRoot / "src/platform/README.md");
    ASSERT_FALSE(map.empty()) << "src/platform/README.md is missing";
    std::vector<std::string> documented;
    // Matches a numbered item whose name comes first in backticks, so "3. `Update` moves things"
    // gives "Update".
    const std::regex step(R"(^\d+\. `([A-Za-z]+)`)");
    for (const std::string& l : Section(map, "A frame")) {
        std::smatch m;
        if (std::regex_search(l, m, step)) documented.push_back(m[1]);
    }
    std::vector<std::string> ran;
    for (const pb::FrameStep& s : pb::Engine::FrameSteps()) ran.push_back(s.name);
    // Comparing vectors makes order and repeats count, not just which names occur.
    EXPECT_EQ(documented, ran) << "the map's \"A frame\" list and Engine::FrameSteps() disagree";
}

TEST(EngineMapTest, EveryPathItNamesExists) {
    const auto map = Lines(kRoot / "src/platform/README.md");
    // Repository paths in backticks: src/..., tests/..., content/..., tools/..., cmake/...
    const std::regex path(R"(`((?:src|tests|content|tools|cmake|bench)/[A-Za-z0-9_./]*)`)");
    // Without this count the test would pass on a missing file or on a pattern that matches
    // nothing.
    int seen = 0;
    for (const std::string& l : map)
        for (std::sregex_iterator it(l.begin(), l.end(), path), end; it != end; ++it) {
            ++seen;
            EXPECT_TRUE(fs::exists(kRoot / (*it)[1].str())) << (*it)[1] << " is named in the map but does not exist";
        }
    EXPECT_GT(seen, 10);
}

TEST(EngineMapTest, TestTableListsEveryTestFolder) {
    const auto map = Lines(kRoot / "src/platform/README.md");
    // Sets are compared here, so the order of the table's rows does not matter.
    std::set<std::string> listed;
    const std::regex row(R"(^\| `tests/([A-Za-z0-9_]+)/` \|)");
    for (const std::string& l : Section(map, "Which tests test what")) {
        std::smatch m;
        if (std::regex_search(l, m, row)) listed.insert(m[1]);
    }
    std::set<std::string> folders;
    // The iterator does not descend, so only direct subfolders of tests count and loose files are
    // skipped.
    for (const auto& e : fs::directory_iterator(kRoot / "tests"))
        if (e.is_directory()) folders.insert(e.path().filename().string());
    EXPECT_EQ(listed, folders) << "a test folder was added, renamed or removed: update the map's table";
}

} // namespace
