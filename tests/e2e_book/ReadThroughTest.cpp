// The real book, end to end: from the title through the whole story in both
// modes, turning with the buttons as a reader would.
#include "scenes/PageList.h"
#include "support/BookDriver.h"
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

// Reads on with the next-page button until the book rests on `last`, each
// turn resting on the page the current one leads to in this mode; the pages
// turned to, in order.
std::vector<std::string> ReadOnTo(BookDriver& d, PID last) {
    std::vector<std::string> seen;
    for (int turn = 0; turn < PageList::Count() && d.PageId() != last; ++turn) {
        const PID next = d.Book()->GetCurrPage()->GetNextPageID();
        if (next == PID::_PAGE_COUNT_) break;
        TurnWith(d, "NextPageButton", next);
        if (::testing::Test::HasFatalFailure()) break;
        seen.push_back(PageName(next));
    }
    EXPECT_EQ(d.PageName(), PageName(last)) << "the reading stopped short";
    return seen;
}

// The pages the book lists after `from`, up to `to` and with it, but `skip`:
// the demo lists its pages in reading order, so a page added to the book is
// expected where it is listed, without a change to these tests.
std::vector<std::string> Listed(PID from, PID to, PID skip = PID::_PAGE_COUNT_) {
    std::vector<std::string> names;
    for (int i = static_cast<int>(from) + 1; i <= static_cast<int>(to); ++i)
        if (static_cast<PID>(i) != skip) names.push_back(PageName(static_cast<PID>(i)));
    return names;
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
    const PID first = d.Book()->m_FirstPage, map = d.Book()->m_MapPage, end = PageId("CREDITS");
    TurnWith(d, "ReadAndPlayButton", first);
    EXPECT_EQ(d.Book()->m_eMode, TheBook::BOOK_MODE::READ_AND_PLAY);
    EXPECT_EQ(ReadOnTo(d, map), Listed(first, map)) << "the story up to the map, in order";
    EXPECT_FALSE(d.Book()->m_NextPageButton->IsActiveSelf()) << "the map offers no next page";

    // The shop first, then the farm, then the florist: any order works. Each
    // visit reads its own pages in order and goes back to the map, and the
    // last on to the page for when every place has been seen to.
    using LOC = TheBook::MAP_LOCATIONS;
    const std::pair<const char*, LOC> visits[] = {
        {"ShopButton", LOC::SHOP}, {"FarmButton", LOC::FARM}, {"FloristButton", LOC::FLORIST}};
    for (size_t v = 0; v < 3; ++v) {
        const PID place = d.Book()->m_aMapLocationPages[static_cast<size_t>(visits[v].second)];
        TurnWith(d, visits[v].first, place);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        std::vector<std::string> seen = ReadOnTo(d, v < 2 ? map : d.Book()->m_FrustrationPage);
        ASSERT_FALSE(seen.empty());
        seen.pop_back();
        EXPECT_EQ(seen, Listed(place, static_cast<PID>(static_cast<int>(place) + static_cast<int>(seen.size()))))
            << visits[v].first << ": the place's pages, in order";
    }
    EXPECT_TRUE(d.Book()->HaveVisited(LOC::FARM));
    EXPECT_TRUE(d.Book()->HaveVisited(LOC::FLORIST));
    EXPECT_TRUE(d.Book()->HaveVisited(LOC::SHOP));
    EXPECT_EQ(d.Book()->m_eTobbinLocationOnMap, TheBook::TOBBIN_LOCATION_ON_MAP::FLORIST);
    EXPECT_EQ(ReadOnTo(d, end), Listed(d.Book()->m_FrustrationPage, end)) << "the story's end, in order";
    EXPECT_FALSE(d.Book()->m_NextPageButton->IsActiveSelf()) << "the credits offer no next page";

    TurnWith(d, "HomeButton", PID::TITLE);
    EXPECT_LE(d.MostPageScenes(), 3);
    CheckLogLines(d.LogLines());
}

TEST(ReadThroughTest, ReadOnlyReadsTheStoryStraightThrough) {
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    const PID first = d.Book()->m_FirstPage, end = PageId("CREDITS");
    TurnWith(d, "ReadOnlyButton", first);
    // Every page of the list in order but the map, which only playing visits.
    const std::vector<std::string> story = ReadOnTo(d, end);
    EXPECT_EQ(story, Listed(first, end, d.Book()->m_MapPage));
    // And back one page: a backward turn.
    ASSERT_GE(story.size(), 2u);
    TurnWith(d, "PrevPageButton", PageId(story[story.size() - 2]));
    EXPECT_LE(d.MostPageScenes(), 3);
    CheckLogLines(d.LogLines());
}

} // namespace
} // namespace pb::test
