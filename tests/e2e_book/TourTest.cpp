// The executable's own headless run, as `tools/run-book` opens it without a
// display: the tour reads the book from the title to the credits, answering
// the pages that wait for the reader, and photographs every page.
#include "platform/render/Image.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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
    EXPECT_NE(out.str().find("tour: 21 pages photographed into picturebook-tour/"), std::string::npos);

    // The read-only story: every page but the map, in reading order.
    const std::vector<std::string> pages = {
        "TITLE",        "BED",         "TREE",           "DRESS_UP",     "SEARCHING",          "SEARCH",
        "FARMER_1",     "STAMP_FARMER", "FARMER_2",      "FLORIST_1",    "STAMP_FLORIST",      "FLORIST_2",
        "SHOP_ARRIVAL", "SHOP_1",       "STAMP_SHOP",    "SHOP_2",       "STAMP_FRUSTRATION",  "KIDS",
        "PARCEL",       "LAUGHING",     "CREDITS"};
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
