// The pace of reading: the next-page throb, auto-continue, the flashing
// next-text button and the hint.
#include "ReadingFixture.h"
#include <functional>

namespace pb {
namespace {

using test::Sample;
using ACS = TheBook::AUTO_CONTINUE_STATE;

const Color FLASH{62.0f / 255.0f, 108.0f / 255.0f, 1.0f, 1.0f};

void ExpectColour(const Color& got, const Color& want, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, 2e-3f) << where;
    EXPECT_NEAR(got.g, want.g, 2e-3f) << where;
    EXPECT_NEAR(got.b, want.b, 2e-3f) << where;
    EXPECT_NEAR(got.a, want.a, 2e-3f) << where;
}

using ReadingPaceTest = test::ReadingFixture;

// Voice and words on: after each clip one silent frame, then the next
// element's text and clip on the second; after the last, the state stays
// waiting and the next-page button throbs from the first silent frame.
TEST_F(ReadingPaceTest, AutoContinueStepsOnTheSecondSilentFrame) {
    GiveClips(0.4f, 0.3f, 0.5f);
    OpenPage();
    Frames(60);
    const auto& s = probe->samples;
    std::vector<std::string> clips;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].clip.empty() || (!clips.empty() && clips.back() == s[i].clip)) continue;
        clips.push_back(s[i].clip);
        if (i == 0) continue;
        EXPECT_TRUE(s[i - 1].clip.empty() && s[i - 2].clip == clips[clips.size() - 2])
            << "exactly one silent frame before " << s[i].clip;
        EXPECT_EQ(s[i - 1].autoContinue, ACS::FINISHED_SAMPLE);
        EXPECT_EQ(s[i].autoContinue, ACS::WAITING_FOR_NEXT);
        EXPECT_EQ(s[i].element, static_cast<int>(clips.size()) - 1);
        EXPECT_EQ(s[i].text, elements[clips.size() - 1]->m_TheText);
        EXPECT_EQ(s[i + 1].autoContinue, ACS::NARRATING);
    }
    EXPECT_EQ(clips, (std::vector<std::string>{"narration/e1", "narration/e2", "narration/e3"}));
    size_t lastPlaying = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].playing) lastPlaying = i;
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].throb, i > lastPlaying) << "frame " << i;
    EXPECT_EQ(s.back().autoContinue, ACS::WAITING_FOR_NEXT);
    EXPECT_EQ(book->m_iCurrNarrationIndex, 3) << "the step past the last element changes nothing else";
    EXPECT_EQ(BoxText(), "Six");
    EXPECT_FALSE(NextTextShown());
}

// A clip that the queue check starts between the two silent frames puts the
// state back to narrating: no step.
TEST_F(ReadingPaceTest, AClipStartedBetweenTheSilentFramesCancelsTheStep) {
    GiveClips(0.3f, 0.3f, 0.3f);
    OpenPage();
    for (int i = 0; i < 30 && book->m_eAutoContinueState != ACS::FINISHED_SAMPLE; ++i) Frames(1);
    ASSERT_EQ(book->m_eAutoContinueState, ACS::FINISHED_SAMPLE);
    book->QueueNarration(hint->m_TheSample);
    Frames(1);
    EXPECT_EQ(PlayingClip(), "narration/hint");
    EXPECT_EQ(book->m_eAutoContinueState, ACS::NARRATING);
    EXPECT_EQ(book->m_iCurrNarrationIndex, 0);
}

struct OffCase {
    const char* name;
    bool words, voice;
};

class AutoContinueOffTest : public test::ReadingFixture, public ::testing::WithParamInterface<OffCase> {};

TEST_P(AutoContinueOffTest, NeedsBothVoiceAndWords) {
    GiveClips(0.3f, 0.3f, 0.3f);
    page->m_Narration = test::ToneClip("narration/page", 0.3f);
    book->m_bWantText = GetParam().words;
    book->m_bWantVoice = GetParam().voice;
    OpenPage();
    Frames(30);
    for (const Sample& x : probe->samples) EXPECT_EQ(x.autoContinue, ACS::IDLE);
    EXPECT_EQ(book->m_iCurrNarrationIndex, 0);
    EXPECT_TRUE(Throbbing()) << "a page of one clip, or of none, is read once it is silent";
}

INSTANTIATE_TEST_SUITE_P(Switches, AutoContinueOffTest,
                         ::testing::Values(OffCase{"WordsOff", false, true}, OffCase{"BothOff", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The page counts as read only when nothing was queued at the start of the
// check, the source is silent and the last element is up.
struct ThrobCase {
    const char* name;
    std::function<void(TheBook&, test::ReadingFixture&)> setUp;
    bool throb;
};

class ThrobTest : public test::ReadingFixture, public ::testing::WithParamInterface<ThrobCase> {
public:
    NarrationContainer* Container() const { return container; }
    NarrationElement* Hint() const { return hint; }
    NarrationElement* Element(int i) const { return elements[static_cast<size_t>(i)]; }
};

TEST_P(ThrobTest, ThrobsOnlyWhenThePageCountsAsRead) {
    GiveClips(1, 1, 1);
    book->m_bWantVoice = false;
    book->StartNarrationContainer(container, nullptr);
    book->m_iCurrNarrationIndex = 2;
    book->m_NextPageButtonScript->SetThrob(!GetParam().throb);
    GetParam().setUp(*book, *this);
    Frames(1);
    EXPECT_EQ(Throbbing(), GetParam().throb);
}

ThrobTest* Self(test::ReadingFixture& f) { return static_cast<ThrobTest*>(&f); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ThrobTest,
    ::testing::Values(
        ThrobCase{"LastElementUp", [](TheBook&, test::ReadingFixture&) {}, true},
        ThrobCase{"MoreElementsFollow", [](TheBook& b, test::ReadingFixture&) { b.m_iCurrNarrationIndex = 1; }, false},
        // Taken (in silence) by this very check: still not read on this frame.
        ThrobCase{"AClipWasQueued",
                  [](TheBook& b, test::ReadingFixture& f) { b.QueueNarration(Self(f)->Element(0)->m_TheSample); }, false},
        ThrobCase{"AContainerIsQueued",
                  [](TheBook& b, test::ReadingFixture& f) { b.m_QueuedNarrationContainer = Self(f)->Container(); }, false},
        ThrobCase{"AnElementIsQueued",
                  [](TheBook& b, test::ReadingFixture& f) { b.QueueNarrationElement(Self(f)->Hint()); }, false},
        ThrobCase{"TheLastClipPlays",
                  [](TheBook& b, test::ReadingFixture& f) {
                      b.m_bWantVoice = true;
                      b.StartNarrationSound(Self(f)->Element(2)->m_TheSample);
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

class ThrobHookTest : public test::ReadingFixture {
protected:
    std::string PageFields() const override {
        return R"(, "m_OverrideNextButtonThrob": [{"target": "#hooks", "method": "Hit"}])";
    }
};

TEST_F(ThrobHookTest, APageWithAThrobHookLetsTheHookDecide) {
    GiveClips(0.2f, 0.2f, 0.2f);
    OpenPage();
    Frames(40);
    const int readFrames = hooks->hits;
    EXPECT_GT(readFrames, 0);
    EXPECT_FALSE(Throbbing());
    int notRead = 0;
    for (const Sample& x : probe->samples) notRead += x.playing || x.element < 2;
    EXPECT_EQ(readFrames + notRead, 40) << "the hook is asked on every read frame, and only then";
}

// Voice off, words on: the shown button flashes on a 1.2 s cycle, white to
// the flash colour in 0.6 s and back.
TEST_F(ReadingPaceTest, TheNextTextButtonFlashesOnATwelveTenthsCycle) {
    GiveClips(1, 1, 1);
    book->m_bWantVoice = false;
    OpenPage();
    ASSERT_TRUE(NextTextShown());
    Frames(60);
    const auto& s = probe->samples;
    const Color mid = Color::Lerp(Color::White(), FLASH, 0.5f);
    ExpectColour(s[8].colour, mid, "0.3 s");
    ExpectColour(s[17].colour, FLASH, "0.6 s");
    ExpectColour(s[26].colour, mid, "0.9 s");
    ExpectColour(s[35].colour, Color::White(), "1.2 s");
    ExpectColour(s[44].colour, mid, "1.5 s");
    ExpectColour(s[53].colour, FLASH, "1.8 s");
    EXPECT_TRUE(book->m_bFlashingNextTextButton);
}

// While a page turns the button is white and its cycle starts again from
// white after the turn.
TEST_F(ReadingPaceTest, TheFlashRestartsFromWhiteAfterATurn) {
    GiveClips(1, 1, 1);
    book->m_bWantVoice = false;
    OpenPage();
    Frames(9);
    ASSERT_LT(probe->samples.back().colour.r, 0.9f) << "mid-cycle before the turn";
    book->TurnToPage(page);
    // The animator takes the trigger after this frame's updates.
    const size_t from = probe->samples.size() + 1;
    Frames(30);
    const auto& s = probe->samples;
    size_t after = 0; // the first frame that is not white again
    for (size_t i = from; i < s.size() && !after; ++i)
        if (s[i].colour.r < 0.999f) after = i;
    ASSERT_GT(after, from + 6) << "white through a quarter-second turn";
    ExpectColour(s[after].colour, Color::Lerp(Color::White(), FLASH, 1.0f / 18.0f), "first frame after the turn");
    ExpectColour(s[after + 8].colour, Color::Lerp(Color::White(), FLASH, 0.5f), "0.3 s after the turn");
}

TEST_F(ReadingPaceTest, AHiddenButtonTurnsWhiteAndKeepsItsFlashingFlag) {
    GiveClips(1, 1, 1);
    book->m_bWantVoice = false;
    OpenPage();
    Frames(9);
    ASSERT_LT(probe->samples.back().colour.r, 0.9f);
    book->ShowTextButton(false);
    ExpectColour(book->m_NextTextButtonImage->GetColor(), Color::White(), "hidden");
    EXPECT_TRUE(book->m_bFlashingNextTextButton);
}

// The hint: read-and-play, the page read, 3 s of doing nothing.
class HintTest : public test::ReadingFixture {
protected:
    std::string PageFields() const override {
        return R"(, "m_OverrideNextPageButton": [{"target": "#hooks", "method": "Hit"}])";
    }
    // Reads the page to its end; the frame of the first silence after it.
    size_t ReadThePage() {
        GiveClips(0.3f, 0.3f, 0.3f, 0.4f);
        OpenPage();
        Frames(40);
        for (size_t i = 0; i < probe->samples.size(); ++i)
            if (probe->samples[i].throb) return i;
        ADD_FAILURE() << "the page was never read";
        return 0;
    }
    int HintsRead() const {
        int n = 0;
        for (size_t i = 1; i < probe->samples.size(); ++i)
            n += probe->samples[i].clip == "narration/hint" && probe->samples[i - 1].clip != "narration/hint";
        return n;
    }
};

TEST_F(HintTest, IsReadOnceThreeSecondsAfterThePageIsRead) {
    book->m_eMode = TheBook::BOOK_MODE::READ_AND_PLAY;
    const size_t read = ReadThePage();
    Frames(150);
    const auto& s = probe->samples;
    size_t shown = 0;
    for (size_t i = read; i < s.size() && !shown; ++i)
        if (s[i].text == "Tap me") shown = i;
    ASSERT_GT(shown, read);
    EXPECT_NEAR(static_cast<double>(shown - read), 89.0, 1.0) << "3 s of frames, counting the first silent one";
    EXPECT_EQ(s[shown + 1].clip, "narration/hint");
    EXPECT_EQ(HintsRead(), 1);
    EXPECT_TRUE(book->m_bHaveShownHint);
}

struct NoHintCase {
    const char* name;
    TheBook::BOOK_MODE mode;
    std::function<void(TheBook&)> act; // one second after the page is read
};

class NoHintTest : public HintTest, public ::testing::WithParamInterface<NoHintCase> {};

TEST_P(NoHintTest, IsNeverGiven) {
    book->m_eMode = GetParam().mode;
    ReadThePage();
    Frames(30);
    GetParam().act(*book);
    Frames(150);
    EXPECT_EQ(HintsRead(), 0);
    EXPECT_FALSE(book->m_bHaveShownHint);
    for (const Sample& x : probe->samples) EXPECT_NE(x.text, "Tap me");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoHintTest,
    ::testing::Values(NoHintCase{"ReadOnly", TheBook::BOOK_MODE::READ_ONLY, [](TheBook&) {}},
                      NoHintCase{"AfterDisableHint", TheBook::BOOK_MODE::READ_AND_PLAY, [](TheBook& b) { b.DisableHint(); }},
                      // The page's own next-page hook takes the tap: no turn, but no hint either.
                      NoHintCase{"AfterTheNextPageButton", TheBook::BOOK_MODE::READ_AND_PLAY,
                                 [](TheBook& b) { b.TurnToNextPage(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HintTest, APageWithoutAHintLetsTheTimeGrow) {
    book->m_eMode = TheBook::BOOK_MODE::READ_AND_PLAY;
    page->m_Hint.Reset();
    ReadThePage();
    Frames(120);
    EXPECT_GT(book->m_fTimeDoingNothing, 4.0f);
    EXPECT_FALSE(book->m_bHaveShownHint);
}

TEST_F(HintTest, TheWaitStartsAgainWhileThePageIsRead) {
    book->m_eMode = TheBook::BOOK_MODE::READ_AND_PLAY;
    GiveClips(0.3f, 0.3f, 0.3f);
    OpenPage();
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        if (!book->HaveFinishedNarrationTextOnThisPage()) {
            EXPECT_FLOAT_EQ(book->m_fTimeDoingNothing, 0.0f);
        }
    }
}

} // namespace
} // namespace pb
