// Next and previous pages by mode and visited locations.
#include "book/Page.h"
#include "book/TheBook.h"
#include "support/EngineFixture.h"

namespace pb {
namespace {

using PID = TheBook::PAGE_ID;
using Mode = TheBook::BOOK_MODE;
using Loc = TheBook::MAP_LOCATIONS;

// Pages by their place in a page list; which are the map and the
// frustration page is the book's to say.
constexpr PID MAP{3}, FRUSTRATION{9}, KIDS{10}, TREE{1}, FLORIST{5}, SEARCH{2}, FARM_2{4};

// Checks which page follows or precedes another. A page answers from its own next and previous
// fields, from per-mode arrays when its behaviour depends on the mode, or, where the answer is
// none, from a branch between the book's map and frustration pages. That branch reads the visited
// flags and page ids held by the book, so the tests change the book and ask the same page again.
// The later tests cover how the book records visits and how a bound call takes over the next-page
// button.
class PageGraphTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        book = GameObject::Create("Book")->AddComponent<TheBook>();
        book->m_MapPage = MAP;
        book->m_FrustrationPage = FRUSTRATION;
        page = GameObject::Create("Page")->AddComponent<Page>();
    }
    void Visit(std::initializer_list<Loc> locs) {
        // The location's enum value is the index into the book's flags. Writing them directly
        // leaves the hero's place on the map as it was, unlike RecordVisits.
        for (Loc l : locs) book->m_abHaveVisited[static_cast<size_t>(l)] = true;
    }
    TheBook* book = nullptr;
    Page* page = nullptr;
};

TEST_F(PageGraphTest, FixedNextPageOfNoneAnswersNoneUnlessThePageCarriesAVisitedFlag) {
    page->m_NextPage = PID::_PAGE_COUNT_;
    EXPECT_EQ(page->GetNextPageID(), PID::_PAGE_COUNT_);
    // The flag alone turns "none" into the branch. No location is marked as visited in the book
    // yet, so the branch gives the map.
    page->m_bHaveVisitedShop = true;
    EXPECT_EQ(page->GetNextPageID(), MAP);
    Visit({Loc::FARM, Loc::FLORIST, Loc::SHOP});
    EXPECT_EQ(page->GetNextPageID(), FRUSTRATION);
    page->m_NextPage = KIDS;
    EXPECT_EQ(page->GetNextPageID(), KIDS) << "an authored next page wins over the branch";
}

TEST_F(PageGraphTest, ModeDependentPagesUseTheirArrayAndBranchOnNoneWithoutAnyFlag) {
    page->m_bBehaviourChangesAccordingToMode = true;
    page->m_NextPage = TREE; // ignored in this case
    // The index is the mode: entry 0 serves READ_AND_PLAY and has no page, entry 1 serves
    // READ_ONLY and has FLORIST.
    page->m_aNextPages = {PID::_PAGE_COUNT_, FLORIST};
    book->m_eMode = Mode::READ_AND_PLAY;
    EXPECT_EQ(page->GetNextPageID(), MAP);
    Visit({Loc::FARM, Loc::FLORIST});
    EXPECT_EQ(page->GetNextPageID(), MAP) << "two of three places is still the map";
    Visit({Loc::SHOP});
    EXPECT_EQ(page->GetNextPageID(), FRUSTRATION);
    // Nothing is cached: the mode switch answers at once.
    book->m_eMode = Mode::READ_ONLY;
    EXPECT_EQ(page->GetNextPageID(), FLORIST);
}

TEST_F(PageGraphTest, PreviousPageFallsBackAndNeverBranches) {
    page->m_PrevPage = SEARCH;
    page->m_aPrevPages = {PID::_PAGE_COUNT_, FARM_2};
    EXPECT_EQ(page->GetPrevPageID(), SEARCH) << "not mode-dependent: the arrays are ignored";
    page->m_bBehaviourChangesAccordingToMode = true;
    book->m_eMode = Mode::READ_AND_PLAY;
    // The entry for this mode is none, so the answer falls back to m_PrevPage and does not go to
    // the map.
    EXPECT_EQ(page->GetPrevPageID(), SEARCH);
    book->m_eMode = Mode::READ_ONLY;
    EXPECT_EQ(page->GetPrevPageID(), FARM_2);
}

TEST_F(PageGraphTest, VisitsAreRecordedResetFirstThenFarmFloristShop) {
    // Both marks must be gone after RecordVisits. If the reset ran after the page's own flags were
    // recorded, FARM would be lost as well.
    Visit({Loc::SHOP, Loc::FLORIST});
    page->m_bResetVisited = true;
    page->m_bHaveVisitedFarm = true;
    book->RecordVisits(*page);
    EXPECT_TRUE(book->HaveVisited(Loc::FARM));
    EXPECT_FALSE(book->HaveVisited(Loc::FLORIST));
    EXPECT_FALSE(book->HaveVisited(Loc::SHOP));
    EXPECT_EQ(book->m_eTobbinLocationOnMap, TheBook::TOBBIN_LOCATION_ON_MAP::FARM);

    Page* multi = GameObject::Create("Multi")->AddComponent<Page>();
    // This page does not reset, and it sets two flags at once. They are applied in the order farm,
    // florist, shop, so SHOP is written last.
    multi->m_bHaveVisitedFarm = multi->m_bHaveVisitedShop = true;
    book->RecordVisits(*multi);
    EXPECT_EQ(book->m_eTobbinLocationOnMap, TheBook::TOBBIN_LOCATION_ON_MAP::SHOP) << "the last flag places the hero";
    book->ResetMapLocationsVisited();
    EXPECT_EQ(book->m_eTobbinLocationOnMap, TheBook::TOBBIN_LOCATION_ON_MAP::HOME);
    EXPECT_EQ(book->GetMapOrFrustratedPageID(), MAP);
}

TEST_F(PageGraphTest, TheBranchGoesWhereTheBookSaysAndNowhereInABookWithoutAMap) {
    page->m_NextPage = PID::_PAGE_COUNT_;
    page->m_bHaveVisitedFarm = true;
    book->m_MapPage = KIDS;
    EXPECT_EQ(page->GetNextPageID(), KIDS);
    // With no visit recorded the branch picks the map page, and its value of none is passed on
    // unchanged.
    book->m_MapPage = PID::_PAGE_COUNT_;
    EXPECT_EQ(page->GetNextPageID(), PID::_PAGE_COUNT_) << "no map: the visit is the story's end";
}

TEST_F(PageGraphTest, OverrideOfTheNextPageButtonRunsOnlyWithABoundCall) {
    EXPECT_FALSE(page->OverrideTurnToNextPage());
    int calls = 0;
    // The lambda counts into a local variable, so the listener must not be invoked after this test
    // body ends.
    page->m_OverrideNextPageButton.AddListener(page, [&](const void*) { ++calls; });
    EXPECT_TRUE(page->OverrideTurnToNextPage());
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace pb
