// The search page in a small book: what each mode opens with, the things
// found by taps, the wand that ends the search and leads on to the story of
// the search, the throb that waits for the wand, and a new search per visit.
#include "SearchMapBook.h"

namespace pb {
namespace {

using test::PID;
using Mode = TheBook::BOOK_MODE;
using SearchPageTest = test::SearchMapBook;

const char* const MARKERS[] = {"CandleSparkles", "PotionSparkles", "SpellBookSparkles", "PantsSparkles"};
const char* const TARGETS[] = {"CandleButton", "PotionButton", "SpellBookButton", "PantsButton"};

struct OpeningCase {
    const char* name;
    Mode mode;
    bool words;
    const char* container; // the page's container after the pre-activate hook
    const char* pageClip;  // and its whole-page clip
    const char* heard;     // the first clip heard at rest
    bool thingsShown;
};

class SearchOpeningTest : public test::SearchMapBook, public ::testing::WithParamInterface<OpeningCase> {};

// Each activation rewrites the page's container and clip for the mode, and
// shows the things to find only when playing; the wand is there in both.
TEST_P(SearchOpeningTest, TheModeChoosesTheOpeningAndTheThingsToFind) {
    const OpeningCase& c = GetParam();
    StartOnSearch(c.mode, c.words);
    Page* page = book->GetPage(SEARCH);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->m_NarrationContainer.Get(), nullptr);
    EXPECT_EQ(page->m_NarrationContainer->GetGameObject()->Name(), c.container);
    ASSERT_TRUE(page->m_Narration);
    EXPECT_EQ(page->m_Narration->Name(), Clip(c.pageClip));
    EXPECT_TRUE(UntilPlaying(Clip(c.heard), 5)) << "heard " << PlayingClip();
    for (const char* m : MARKERS) EXPECT_EQ(Shown(m), c.thingsShown) << m;
    for (const char* t : TARGETS) EXPECT_EQ(Shown(t), c.thingsShown) << t;
    EXPECT_TRUE(Shown("WandButton"));
    EXPECT_EQ(MyCanvas::g_Inst->m_SearchScreenBackgroudImage->GetSprite(), page->m_PageImage);
    EXPECT_TRUE(page->m_PageImage);
}

INSTANTIATE_TEST_SUITE_P(Modes, SearchOpeningTest,
                         ::testing::Values(OpeningCase{"PlayWords", Mode::READ_AND_PLAY, true, "opening", "opening_1", "opening_1", true},
                                           OpeningCase{"PlayNoWords", Mode::READ_AND_PLAY, false, "opening", "opening_1", "opening_1", true},
                                           OpeningCase{"ReadWords", Mode::READ_ONLY, true, "normal", "search_page", "normal_1", false},
                                           OpeningCase{"ReadNoWords", Mode::READ_ONLY, false, "normal", "search_page", "search_page", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Words and voice on: a thing found is read at once over the opening, the
// wand ends the search, and two frames after the wand's clip the story of the
// search starts with its text; the button throbs once the story has ended.
TEST_F(SearchPageTest, PlayingTheThingsAreReadAndTheWandLeadsOnToTheStory) {
    StartOnSearch(Mode::READ_AND_PLAY);
    EXPECT_EQ(Reading(), "Opening1");
    EXPECT_EQ(BoxText(), "Look around");
    ASSERT_TRUE(UntilPlaying(Clip("opening_1"), 5));
    Frames(3);

    search->OnClickSearchCandle();
    EXPECT_FALSE(Shown("CandleSparkles"));
    EXPECT_FALSE(Shown("CandleButton"));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(Shown(MARKERS[i]) && Shown(TARGETS[i])) << TARGETS[i];
    EXPECT_EQ(Reading(), "FoundCandle");
    EXPECT_EQ(BoxText(), "A candle");
    EXPECT_FALSE(book->m_bAllowHint);
    // The opening fades for 0.2 s, then the candle speaks.
    EXPECT_TRUE(UntilPlaying(Clip("candle"), 9));
    ASSERT_GE(UntilQuiet(), 0);
    Frames(5);
    EXPECT_EQ(Reading(), "FoundCandle") << "the rest of the opening is not taken up again";
    EXPECT_FALSE(Throbbing()) << "the wand is still to find";

    listener->frames.clear();
    search->OnClickSearchWand();
    for (const char* m : MARKERS) EXPECT_FALSE(Shown(m)) << m;
    for (const char* t : TARGETS) EXPECT_FALSE(Shown(t)) << t;
    EXPECT_FALSE(Shown("WandButton"));
    EXPECT_EQ(BoxText(), "The wand");
    ASSERT_NE(book->m_QueuedNarrationContainer.Get(), nullptr);
    EXPECT_EQ(book->m_QueuedNarrationContainer->GetGameObject()->Name(), "normal");
    EXPECT_FALSE(book->m_TheTextBoxButton->IsActiveSelf()) << "the voice is on: no text button";
    ASSERT_GE(UntilQuiet(), 0);
    Frames(3);

    const auto& f = listener->frames;
    std::vector<std::string> clips;
    size_t lastPlaying = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (!f[i].clip.empty()) lastPlaying = i;
        if (f[i].clip.empty() || (!clips.empty() && clips.back() == f[i].clip)) continue;
        clips.push_back(f[i].clip);
        if (f[i].clip == Clip("normal_1")) {
            ASSERT_GE(i, 2u);
            EXPECT_TRUE(f[i - 1].clip.empty() && f[i - 2].clip == Clip("wand")) << "one silent frame after the wand";
            EXPECT_EQ(f[i].text, "He looks");
        }
    }
    EXPECT_EQ(clips, (std::vector<std::string>{Clip("wand"), Clip("normal_1"), Clip("normal_2"), Clip("normal_3")}));
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].throb, i > lastPlaying) << "frame " << i;
    EXPECT_EQ(BoxText(), "And the wand");
}

// Words off: each thing plays its own clip at once, a thing found cannot be
// found again, and the page's whole story follows the wand's clip.
TEST_F(SearchPageTest, WithTheWordsOffThingsPlayTheirClipsAndTheStoryFollowsTheWand) {
    StartOnSearch(Mode::READ_AND_PLAY, false);
    EXPECT_EQ(PlayingClip(), Clip("opening_1"));
    EXPECT_FALSE(book->m_CurrNarration);
    search->OnClickSearchCandle();
    EXPECT_EQ(PlayingClip(), Clip("candle"));
    EXPECT_FALSE(Shown("CandleButton")) << "no second tap on the candle";
    Frames(4);
    search->OnClickSearchPotion();
    EXPECT_EQ(PlayingClip(), Clip("potion"));
    Frames(4);
    search->OnClickSearchSpellBook();
    EXPECT_EQ(PlayingClip(), Clip("spell_book"));
    Frames(4);
    // A clip already playing is not started again.
    const float spoken = source->GetTime();
    ASSERT_GT(spoken, 0.0f);
    search->OnClickSearchSpellBook();
    EXPECT_EQ(source->GetTime(), spoken);

    listener->frames.clear();
    search->OnClickSearchWand();
    EXPECT_EQ(PlayingClip(), Clip("wand"));
    EXPECT_EQ(book->m_NarrationQueue.size(), 1u);
    EXPECT_FALSE(book->m_QueuedNarrationContainer);
    ASSERT_GE(UntilQuiet(), 0);
    Frames(2);
    std::vector<std::string> clips;
    for (const auto& h : listener->frames)
        if (!h.clip.empty() && (clips.empty() || clips.back() != h.clip)) clips.push_back(h.clip);
    EXPECT_EQ(clips, (std::vector<std::string>{Clip("wand"), Clip("search_page")}));
    EXPECT_TRUE(Throbbing());
}

// Reading only: the story is read, the button does not throb until the reader
// taps the wand, no hint is given, and the wand leads on to nothing more.
TEST_F(SearchPageTest, ReadingOnlyTheButtonWaitsForTheWand) {
    StartOnSearch(Mode::READ_ONLY);
    EXPECT_EQ(Reading(), "Normal1");
    ASSERT_GE(UntilQuiet(), 0);
    Frames(5 * 30);
    EXPECT_EQ(BoxText(), "And the wand");
    EXPECT_FALSE(Throbbing());
    EXPECT_FALSE(book->m_bHaveShownHint);

    search->OnClickSearchWand();
    EXPECT_EQ(Reading(), "FoundWand");
    EXPECT_FALSE(book->m_QueuedNarrationContainer) << "reading only, nothing follows the wand";
    ASSERT_EQ(book->m_NarrationQueue.size(), 1u);
    EXPECT_EQ(book->m_NarrationQueue.front()->Name(), Clip("wand"));
    EXPECT_FALSE(Throbbing());
    ASSERT_TRUE(UntilPlaying(Clip("wand")));
    ASSERT_GE(UntilQuiet(), 0);
    Frames(1);
    EXPECT_TRUE(Throbbing());
    Frames(10);
    EXPECT_EQ(Reading(), "FoundWand");
}

// The wand first ends the search with nothing else found; with the voice off
// the text button takes the reader from the wand to the story's first text.
TEST_F(SearchPageTest, TheWandFirstEndsTheSearchAndTheTextButtonLeadsOn) {
    StartOnSearch(Mode::READ_AND_PLAY, true, false);
    EXPECT_TRUE(book->m_TheTextBoxButton->IsActiveSelf()) << "two opening texts to step through";
    search->OnClickSearchWand();
    for (const char* m : MARKERS) EXPECT_FALSE(Shown(m)) << m;
    for (const char* t : TARGETS) EXPECT_FALSE(Shown(t)) << t;
    EXPECT_EQ(BoxText(), "The wand");
    EXPECT_TRUE(book->m_TheTextBoxButton->IsActiveSelf());
    Frames(3);
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(Throbbing()) << "the story is queued";

    book->OnClickTextBoxButton();
    EXPECT_EQ(BoxText(), "He looks");
    EXPECT_EQ(Reading(), "Normal1");
    EXPECT_FALSE(book->m_QueuedNarrationContainer);
    EXPECT_TRUE(book->m_TheTextBoxButton->IsActiveSelf());
    book->OnClickTextBoxButton();
    book->OnClickTextBoxButton();
    EXPECT_EQ(BoxText(), "And the wand");
    EXPECT_FALSE(book->m_TheTextBoxButton->IsActiveSelf());
    Frames(2);
    EXPECT_TRUE(Throbbing());
}

// Hints: given once the opening has been heard and nobody acted for three
// seconds; any thing found before then keeps it away for the page.
TEST_F(SearchPageTest, AThingFoundKeepsTheHintAway) {
    for (bool tap : {false, true}) {
        SCOPED_TRACE(tap ? "a thing found" : "nothing done");
        StartOnSearch(Mode::READ_AND_PLAY);
        if (tap) search->OnClickSearchPants();
        ASSERT_GE(UntilQuiet(), 0);
        Frames(4 * 30);
        EXPECT_EQ(book->m_bHaveShownHint, !tap);
        EXPECT_EQ(Reading(), tap ? "FoundPants" : "hint");
        TurnTo(MAP);
    }
}

// Every visit starts a new search: leaving empties the background once the
// page's scene has gone, and coming back shows every thing again.
TEST_F(SearchPageTest, LeavingAndComingBackStartsANewSearch) {
    StartOnSearch(Mode::READ_AND_PLAY);
    search->OnClickSearchCandle();
    search->OnClickSearchWand();
    TurnTo(MAP);
    for (int i = 0; i < 60 && SceneLoaded("P_SEARCH"); ++i) Frames(1);
    EXPECT_FALSE(SearchPageFns::g_Inst) << "the page's scene is unloaded";
    EXPECT_EQ(MyCanvas::g_Inst->m_SearchScreenBackgroudImage->GetSprite(), nullptr);

    TurnTo(SEARCH, false);
    for (const char* m : MARKERS) EXPECT_TRUE(Shown(m)) << m;
    for (const char* t : TARGETS) EXPECT_TRUE(Shown(t)) << t;
    EXPECT_TRUE(Shown("WandButton"));
    EXPECT_NE(MyCanvas::g_Inst->m_SearchScreenBackgroudImage->GetSprite(), nullptr);
    EXPECT_EQ(Reading(), "Opening1");
    EXPECT_FALSE(Throbbing());
}

} // namespace
} // namespace pb
