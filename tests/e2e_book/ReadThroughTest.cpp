// The real book, end to end: from the title through the whole story in both
// modes, turning with the buttons as a reader would.
#include "support/BookDriver.h"
#include <algorithm>

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150; // a turn, with its page's load, well inside five seconds
// A stamping page plays its finish before it turns: half a second of climbing
// rage, three seconds at full rage, then the magic spell to its end.
constexpr int FINISH_FRAMES = 6 * 30;

bool IsStampingPage(PID p) {
    return p == PageId("STAMP_FARMER") || p == PageId("STAMP_FLORIST") || p == PageId("STAMP_SHOP") || p == PageId("STAMP_FRUSTRATION");
}

// Turns with a button and checks that the book comes to rest on the page.
void TurnWith(BookDriver& d, const std::string& button, PID expect) {
    const int limit = TURN_FRAMES + (button == "NextPageButton" && IsStampingPage(d.PageId()) ? FINISH_FRAMES : 0);
    ASSERT_TRUE(d.Click(button));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(expect); }, limit))
        << button << ": expected to rest on " << PageName(expect) << ", on " << PageName(d.PageId());
}

// Every load is answered by its line, and every unload by its two lines in order.
void CheckLogLines(const std::vector<std::string>& log) {
    int loads = 0, unloads = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("MySceneManager: Scene loaded - ", 0) == 0) ++loads;
        if (log[i].rfind("Unloaded scene: ", 0) == 0) {
            ++unloads;
            bool assets = false;
            for (size_t j = i + 1; j < log.size() && !assets; ++j) assets = log[j] == "Unloaded assets";
            EXPECT_TRUE(assets) << "no \"Unloaded assets\" after " << log[i];
        }
    }
    EXPECT_GT(loads, 0);
    EXPECT_GT(unloads, 0);
    EXPECT_LE(unloads, loads);
}

TEST(ReadThroughTest, ReadAndPlayVisitsThePlacesFromTheMapThenGoesHome) {
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    TurnWith(d, "ReadAndPlayButton", PageId("BED"));
    EXPECT_EQ(d.Book()->m_eMode, TheBook::BOOK_MODE::READ_AND_PLAY);
    for (PID p : {PageId("TREE"), PageId("DRESS_UP"), PageId("SEARCHING"), PageId("SEARCH"), PageId("MAP")}) TurnWith(d, "NextPageButton", p);
    EXPECT_FALSE(d.Book()->m_NextPageButton->IsActiveSelf()) << "the map offers no next page";

    // The shop first, then the farm, then the florist: any order works.
    struct Visit {
        const char* button;
        std::vector<PID> pages;
    };
    const Visit visits[] = {{"ShopButton", {PageId("SHOP_ARRIVAL"), PageId("SHOP_1"), PageId("STAMP_SHOP"), PageId("SHOP_2")}},
                            {"FarmButton", {PageId("FARMER_1"), PageId("STAMP_FARMER"), PageId("FARMER_2")}},
                            {"FloristButton", {PageId("FLORIST_1"), PageId("STAMP_FLORIST"), PageId("FLORIST_2")}}};
    for (size_t v = 0; v < 3; ++v) {
        TurnWith(d, visits[v].button, visits[v].pages.front());
        for (size_t i = 1; i < visits[v].pages.size(); ++i) TurnWith(d, "NextPageButton", visits[v].pages[i]);
        TurnWith(d, "NextPageButton", v < 2 ? PageId("MAP") : PageId("STAMP_FRUSTRATION"));
    }
    EXPECT_TRUE(d.Book()->HaveVisited(TheBook::MAP_LOCATIONS::FARM));
    EXPECT_TRUE(d.Book()->HaveVisited(TheBook::MAP_LOCATIONS::FLORIST));
    EXPECT_TRUE(d.Book()->HaveVisited(TheBook::MAP_LOCATIONS::SHOP));
    EXPECT_EQ(d.Book()->m_eTobbinLocationOnMap, TheBook::TOBBIN_LOCATION_ON_MAP::FLORIST);
    for (PID p : {PageId("KIDS"), PageId("PARCEL"), PageId("LAUGHING"), PageId("CREDITS")}) TurnWith(d, "NextPageButton", p);
    EXPECT_FALSE(d.Book()->m_NextPageButton->IsActiveSelf()) << "the credits offer no next page";

    TurnWith(d, "HomeButton", PID::TITLE);
    EXPECT_LE(d.MostPageScenes(), 3);
    CheckLogLines(d.LogLines());
}

TEST(ReadThroughTest, ReadOnlyReadsTheStoryStraightThrough) {
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    TurnWith(d, "ReadOnlyButton", PageId("BED"));
    const PID story[] = {PageId("TREE"),          PageId("DRESS_UP"),  PageId("SEARCHING"), PageId("SEARCH"),       PageId("FARMER_1"),
                         PageId("STAMP_FARMER"),  PageId("FARMER_2"),  PageId("FLORIST_1"), PageId("STAMP_FLORIST"), PageId("FLORIST_2"),
                         PageId("SHOP_ARRIVAL"),  PageId("SHOP_1"),    PageId("STAMP_SHOP"), PageId("SHOP_2"),      PageId("STAMP_FRUSTRATION"),
                         PageId("KIDS"),          PageId("PARCEL"),    PageId("LAUGHING"),  PageId("CREDITS")};
    for (PID p : story) TurnWith(d, "NextPageButton", p);
    // And back one page: a backward turn.
    TurnWith(d, "PrevPageButton", PageId("LAUGHING"));
    EXPECT_LE(d.MostPageScenes(), 3);
    CheckLogLines(d.LogLines());
}

} // namespace
} // namespace pb::test
