// The executable's own headless run, as `tools/run-book` opens it without a
// display: the tour reads the book from the title to the credits, answering
// the pages that wait for the reader, and photographs every page.
#include "platform/render/Image.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The map page TheBook names, among these scene objects and their children.
std::string MapPage(const json& objects) {
    for (const json& o : objects) {
        for (const json& c : o.value("components", json::array()))
            if (c.value("type", "") == "TheBook") return c.value("fields", json::object()).value("m_MapPage", "");
        if (std::string page = MapPage(o.value("children", json::array())); !page.empty()) return page;
    }
    return "";
}

TEST(TourTest, PhotographsEveryPageFromTheTitleToTheCredits) {
    const pb::test::TempFolder dir{"pb-tour"};
    // A coarser step than the book's 30 frames a second keeps the read short
    // under the sanitizers; narration, turns and waits all go by the clock.
    const std::string cmd = "cd " + dir.String() + " && " + PB_BINARY_DIR + "/picturebook --headless --dt 0.1 --content " +
                            PB_BINARY_DIR + "/book > out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    std::stringstream out;
    out << std::ifstream(dir / "out.txt").rdbuf();
    ASSERT_EQ(WEXITSTATUS(status), 0) << out.str().substr(out.str().size() > 4000 ? out.str().size() - 4000 : 0);

    // The read-only story: every page of the book's list but the map, which
    // only reading and playing visits, in the list's order (the demo lists
    // its pages in reading order), so that a page added to the book is
    // expected here without a change to this test.
    const json book = json::parse(std::ifstream(fs::path(PB_BINARY_DIR) / "book" / "book.json"));
    const std::string mapPage =
        MapPage(json::parse(std::ifstream(fs::path(PB_BINARY_DIR) / "book" / "scenes" / "Main.json"))["objects"]);
    ASSERT_FALSE(mapPage.empty()) << "the demo book names its map page";
    std::vector<std::string> pages;
    for (const json& p : book["pages"])
        if (p["name"] != mapPage) pages.push_back(p["name"]);
    EXPECT_NE(out.str().find("tour: " + std::to_string(pages.size()) + " pages photographed into picturebook-tour/"),
              std::string::npos)
        << out.str().substr(out.str().size() > 2000 ? out.str().size() - 2000 : 0);
    for (size_t i = 0; i < pages.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%02zu-%s.png", i, pages[i].c_str());
        std::string error;
        const pb::Image shot = pb::Image::Load((dir / "picturebook-tour" / name).string(), error);
        ASSERT_FALSE(shot.Empty()) << name << ": " << error;
        EXPECT_EQ(shot.Width(), 1280) << name;
        EXPECT_EQ(shot.Height(), 720) << name;
    }
}

} // namespace
