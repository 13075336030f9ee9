// The text box: its place per page, the colouring of the spoken words, the
// next-text button and the step it takes.
#include "ReadingFixture.h"
#include "platform/ui/RectTransform.h"

namespace pb {
namespace {

using test::Sample;

const std::string O = "<color=#345adc>", C = "</color>";

// The box's text on each frame, run together while it stays the same.
std::vector<std::string> Texts(const std::vector<Sample>& s, size_t from = 0) {
    std::vector<std::string> v;
    for (size_t i = from; i < s.size(); ++i)
        if (v.empty() || v.back() != s[i].text) v.push_back(s[i].text);
    return v;
}

struct ColourCase {
    const char* name;
    std::string text;
    std::vector<float> times;
    std::vector<std::string> shown; // the box, from before the clip to its end
};

class ColouringTest : public test::ReadingFixture, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColouringTest, TheBoxHoldsTheMarkupFrameByFrame) {
    const ColourCase& c = GetParam();
    GiveClips(1.5f, 1, 1);
    elements[0]->m_TheText = c.text;
    elements[0]->m_WordStartTimes = c.times;
    book->StartNarrationContainer(container, nullptr);
    const std::string before = BoxText();
    book->StartNarrationSound(elements[0]->m_TheSample);
    Frames(44); // the clip's 45th frame would end it
    ASSERT_TRUE(Playing());
    std::vector<std::string> shown{before};
    for (const std::string& t : Texts(probe->samples))
        if (t != shown.back()) shown.push_back(t);
    EXPECT_EQ(shown, c.shown);

    // Each change comes on the first frame at or after its word's start.
    if (std::string(c.name) != "ThreeWords") return;
    for (size_t i = 0; i < probe->samples.size(); ++i) {
        const Sample& x = probe->samples[i];
        const int spoken = x.position >= 1.0f ? 3 : x.position >= 0.5f ? 2 : 1;
        EXPECT_EQ(x.text, c.shown[static_cast<size_t>(spoken)]) << "at " << x.position << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ColouringTest,
    ::testing::Values(
        ColourCase{"ThreeWords", "A B C", {0, 0.5f, 1.0f},
                   {"A B C", O + "A" + C + " B C ", O + "A B" + C + " C ", O + "A B C" + C + " "}},
        // The empty piece between two spaces is a word of its own.
        ColourCase{"TwoSpaces", "A  B", {0, 0.5f}, {"A  B", O + "A" + C + "  B ", O + "A " + C + " B "}},
        ColourCase{"TwoSpacesAndATimeForEach", "A  B", {0, 0.5f, 1.0f},
                   {"A  B", O + "A" + C + "  B ", O + "A " + C + " B ", O + "A  B" + C + " "}},
        ColourCase{"EmptyText", "", {0.2f}, {"", O + C + " "}},
        // All four times have passed by the first frame: one word a frame,
        // and the times beyond the words keep the last one coloured.
        ColourCase{"MoreTimesThanWords", "A B", {0, 0.01f, 0.02f, 0.03f}, {"A B", O + "A" + C + " B ", O + "A B" + C + " "}},
        ColourCase{"FewerTimesThanWords", "A B C", {0}, {"A B C", O + "A" + C + " B C "}}),
    [](const auto& info) { return std::string(info.param.name); });

using TextBoxTest = test::ReadingFixture;

TEST_F(TextBoxTest, CatchingUpColoursOneWordAFrame) {
    GiveClips(1.5f, 1, 1);
    elements[0]->m_TheText = "A B C";
    elements[0]->m_WordStartTimes = {0, 0.01f, 0.02f, 0.03f, 0.04f};
    book->StartNarrationContainer(container, nullptr);
    book->StartNarrationSound(elements[0]->m_TheSample);
    Frames(6);
    const auto& s = probe->samples;
    EXPECT_EQ(s[0].text, O + "A" + C + " B C ");
    EXPECT_EQ(s[1].text, O + "A B" + C + " C ");
    EXPECT_EQ(s[2].text, O + "A B C" + C + " ");
    EXPECT_EQ(book->m_iNarrationWordIndex, 5) << "the index counts on past the words";
}

// An element set while a clip plays: the old clip's position must not colour
// the new text; colouring starts with the element's own clip.
TEST_F(TextBoxTest, ANewElementIsNotColouredByTheClipBeingFaded) {
    GiveClips(5, 1, 1);
    hint->m_WordStartTimes = {0, 0.2f};
    book->StartNarrationContainer(container, nullptr);
    book->StartNarrationSound(elements[0]->m_TheSample);
    Frames(15);
    book->SetNarrationElement(hint, false);
    const size_t from = probe->samples.size();
    Frames(24);
    const auto& s = probe->samples;
    for (size_t i = from; i < s.size() && s[i].clip != "narration/hint"; ++i)
        EXPECT_EQ(s[i].text, "Tap me") << "frame " << i - from;
    EXPECT_EQ(Texts(s, from), (std::vector<std::string>{"Tap me", O + "Tap" + C + " me ", O + "Tap me" + C + " "}));
}

// A step while a clip plays: the next text at once, the clip faded in 0.1 s,
// and the next clip's words coloured only once it plays.
TEST_F(TextBoxTest, AStepWhileAClipPlaysWaitsForTheNextClipToColour) {
    GiveClips(5, 1, 1);
    elements[0]->m_WordStartTimes = {0, 0.1f, 0.2f};
    elements[1]->m_WordStartTimes = {0, 0.3f};
    book->StartNarrationContainer(container, nullptr);
    book->StartNarrationSound(elements[0]->m_TheSample);
    Frames(4);
    book->OnClickTextBoxButton();
    EXPECT_EQ(BoxText(), "Four five");
    EXPECT_EQ(book->m_QueuedNarration, elements[1]->m_TheSample);
    const size_t from = probe->samples.size();
    Frames(20);
    const auto& s = probe->samples;
    size_t firstE2 = 0;
    for (size_t i = from; i < s.size() && !firstE2; ++i) {
        if (s[i].clip == "narration/e2") firstE2 = i;
        else EXPECT_EQ(s[i].text, "Four five");
    }
    // Two steps of two frames: the fade's end starts e2 in the fourth frame,
    // after that frame's colouring.
    ASSERT_EQ(firstE2 - from, 3u);
    EXPECT_EQ(s[firstE2].text, "Four five");
    EXPECT_EQ(Texts(s, from), (std::vector<std::string>{"Four five", O + "Four" + C + " five ", O + "Four five" + C + " "}));
    EXPECT_EQ(s[firstE2 + 1].text, O + "Four" + C + " five ");
}

TEST_F(TextBoxTest, WithTheVoiceOnTheNextTextButtonIsNeverShown) {
    GiveClips(1, 1, 1);
    book->ShowTextButton(true);
    EXPECT_FALSE(NextTextShown());
    book->QueueNarrationContainer(container);
    EXPECT_FALSE(NextTextShown());
    book->m_bWantVoice = false;
    book->ShowTextButton(true);
    EXPECT_TRUE(NextTextShown());
}

// Voice off, words on: every text uncoloured, the button up while more
// elements follow and gone with the last; a step past the end changes nothing.
TEST_F(TextBoxTest, WithTheVoiceOffTheButtonStepsThroughTheTexts) {
    GiveClips(1, 1, 1);
    for (auto* e : elements) e->m_WordStartTimes = {0, 0, 0};
    book->m_bWantVoice = false;
    OpenPage();
    std::vector<std::pair<std::string, bool>> seen{{BoxText(), NextTextShown()}};
    EXPECT_FALSE(book->HaveFinishedNarrationTextOnThisPage());
    for (int i = 0; i < 3; ++i) {
        Frames(3);
        EXPECT_EQ(BoxText(), seen.back().first) << "never coloured";
        book->OnClickTextBoxButton();
        seen.push_back({BoxText(), NextTextShown()});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"One two three", true}, {"Four five", true}, {"Six", false}, {"Six", false}}));
    EXPECT_TRUE(book->HaveFinishedNarrationTextOnThisPage());
    EXPECT_FALSE(Playing());
}

TEST_F(TextBoxTest, AStepWhileAnElementIsReadTakesUpTheQueuedContainer) {
    GiveClips(1, 1, 1);
    book->SetNarrationElement(hint, false);
    Frames(1);
    ASSERT_EQ(PlayingClip(), "narration/hint");
    book->QueueNarrationContainer(container);
    book->OnClickTextBoxButton();
    EXPECT_EQ(book->m_CurrNarration.Get(), container);
    EXPECT_EQ(book->m_iCurrNarrationIndex, 0);
    EXPECT_EQ(book->m_QueuedNarrationContainer.Get(), nullptr);
    EXPECT_EQ(BoxText(), "One two three");
    EXPECT_EQ(book->m_QueuedNarration, elements[0]->m_TheSample) << "after the hint's 0.1 s fade";
    Frames(5);
    EXPECT_EQ(PlayingClip(), "narration/e1");
}

TEST_F(TextBoxTest, WithTheWordsOffTheBoxIsLeftAloneAndHiddenAtTheNextTurn) {
    GiveClips(1, 1, 1);
    elements[0]->m_WordStartTimes = {0, 0.1f, 0.2f};
    OpenPage();
    ASSERT_TRUE(book->m_TheTextBox->IsActiveSelf());
    book->m_bWantText = false;
    Frames(10);
    EXPECT_EQ(BoxText(), "One two three");
    book->OnClickTextBoxButton();
    EXPECT_EQ(book->m_iCurrNarrationIndex, 0);
    EXPECT_EQ(BoxText(), "One two three");
    page->InitTextBox();
    EXPECT_FALSE(book->m_TheTextBox->IsActiveSelf());
}

// The box takes the slot's place and size, also from a slot anchored
// elsewhere; a page without a slot has no box.
TEST_F(TextBoxTest, TheBoxIsPlacedByThePagesSlot) {
    page->InitTextBox();
    GameObject* box = book->m_TheTextBox.Get();
    RectTransform* slot = book->m_aPageTextBoxes.at(page->m_ThisPageID).Get();
    ASSERT_TRUE(box->IsActiveSelf());
    RectTransform* rt = box->GetComponent<RectTransform>();
    EXPECT_EQ(rt->SizeDelta(), slot->SizeDelta());
    Vec3 corners[4], want[4];
    rt->GetWorldCorners(corners);
    slot->GetWorldCorners(want);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, want[i].x, 1e-4f) << "corner " << i;
        EXPECT_NEAR(corners[i].y, want[i].y, 1e-4f) << "corner " << i;
    }
    page2->InitTextBox();
    EXPECT_FALSE(box->IsActiveSelf());
}

} // namespace
} // namespace pb
