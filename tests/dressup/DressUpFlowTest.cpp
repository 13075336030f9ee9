// The dress-up page's flow: the answers to the garments in read-and-play,
// the book dressing the hero in read-only (text-button steps, narration
// times, the timetable), the next-page throb, the page set-up and its reset,
// and the hint.
#include "DressUpFixture.h"
#include "platform/core/Time.h"
#include "platform/render/Sprite.h"
#include "support/AllocationCounter.h"
#include <functional>
#include <vector>

namespace pb {
namespace {

using test::MARKER;
using test::START;
using test::ITEM;
using test::GS;
using Mode = TheBook::BOOK_MODE;
using Ev = InputEvent::Type;
using CS = DressUpController::STATE;

class DressUpFlowTest : public test::DressUpFixture {
protected:
    // The reader drags the garment onto its marker.
    void Place(ITEM e) {
        DragTo(*Item(e), MARKER[static_cast<size_t>(e)]);
        ASSERT_EQ(Item(e)->m_eState, GS::FINISHED);
    }
    // Runs frames, noting each clip as it starts playing.
    std::vector<std::string> Heard(int frames) {
        std::vector<std::string> v;
        std::string last;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            const std::string now = PlayingClip();
            if (!now.empty() && now != last) v.push_back(now);
            last = now;
        }
        return v;
    }
    void UntilSilent() {
        for (int i = 0; i < 300 && source->IsPlaying(); ++i) Frames(1);
    }
};

// Voice and words on: each answer is shown and spoken with no text button; a
// boot alone gets no answer; the closing element follows the fourth answer.
TEST_F(DressUpFlowTest, ReadAndPlayAnswersEachGarmentAndTheClosingFollowsTheLast) {
    OpenPage(Mode::READ_AND_PLAY);
    EXPECT_EQ(PlayingClip(), "narration/intro");
    EXPECT_FALSE(NextTextShown());
    UntilSilent();
    Frames(2);
    Place(ITEM::HAT);
    EXPECT_EQ(BoxText(), "Hat on");
    EXPECT_FALSE(NextTextShown());
    EXPECT_EQ(Heard(40), (std::vector<std::string>{"narration/hat"}));

    Place(ITEM::LEFT_BOOT);
    EXPECT_EQ(book->m_OverrideNarration.Get(), Element(0)) << "one boot says nothing";
    EXPECT_TRUE(book->m_NarrationQueue.empty());
    EXPECT_EQ(Heard(40), (std::vector<std::string>{}));
    Place(ITEM::RIGHT_BOOT);
    EXPECT_EQ(BoxText(), "Boots on");
    EXPECT_FALSE(book->m_QueuedOverrideNarration);
    EXPECT_EQ(Heard(40), (std::vector<std::string>{"narration/boots"}));

    Place(ITEM::ROBE);
    EXPECT_EQ(BoxText(), "Robe on");
    EXPECT_EQ(book->m_QueuedOverrideNarration.Get(), Element(3));
    Frames(20);
    EXPECT_EQ(BoxText(), "Robe on") << "the closing waits for the answer";
    EXPECT_FALSE(Throbbing());
    EXPECT_EQ(Heard(70), (std::vector<std::string>{"narration/robe", "narration/outro"}));
    EXPECT_EQ(BoxText(), "All dressed");
    EXPECT_TRUE(Throbbing()) << "dressed and read";
}

TEST_F(DressUpFlowTest, ReadAndPlayWithoutVoiceOffersTheClosingTextOnTheButton) {
    OpenPage(Mode::READ_AND_PLAY, true, false);
    EXPECT_FALSE(NextTextShown()) << "the reader dresses him instead of stepping through text";
    Place(ITEM::HAT);
    Place(ITEM::ROBE);
    Place(ITEM::LEFT_BOOT);
    EXPECT_FALSE(NextTextShown());
    Place(ITEM::RIGHT_BOOT);
    EXPECT_EQ(BoxText(), "Boots on");
    EXPECT_TRUE(NextTextShown());
    Frames(2);
    book->OnClickTextBoxButton();
    EXPECT_FALSE(NextTextShown());
    EXPECT_EQ(BoxText(), "All dressed");
    Frames(2);
    EXPECT_TRUE(Throbbing());
}

TEST_F(DressUpFlowTest, ReadAndPlayWithoutWordsQueuesTheAnswersAndTheClosingAfterThem) {
    GiveClips(1.0f, 0.5f);
    OpenPage(Mode::READ_AND_PLAY, false, true);
    EXPECT_EQ(page->m_Narration, controller->m_Narration_01_Intro);
    Place(ITEM::HAT);
    Place(ITEM::RIGHT_BOOT);
    Place(ITEM::ROBE);
    Place(ITEM::LEFT_BOOT);
    EXPECT_EQ(book->m_NarrationQueue.size(), 4u);
    EXPECT_EQ(Heard(150), (std::vector<std::string>{"narration/intro", "narration/hat_clip", "narration/robe_clip",
                                                    "narration/boots_clip", "narration/outro_clip"}));
    EXPECT_TRUE(Throbbing());
}

// Read-only with the words on and the voice off: each press of the text
// button shows the next answer and sends its garment; the fourth shows the
// closing text; a fifth does nothing.
TEST_F(DressUpFlowTest, ReadOnlyTextButtonStepsSendTheGarmentsAndEndOnTheClosing) {
    OpenPage(Mode::READ_ONLY, true, false);
    EXPECT_TRUE(NextTextShown());
    EXPECT_EQ(BoxText(), "Get him dressed");
    struct Step {
        CS state;
        const char* text;
        bool button;
    };
    const Step steps[] = {{CS::HAT, "Hat on", true},
                          {CS::ROBE, "Robe on", true},
                          {CS::BOOTS, "Boots on", true},
                          {CS::OUTRO, "All dressed", false},
                          {CS::OUTRO, "All dressed", false}};
    for (int i = 0; i < 5; ++i) {
        book->OnClickTextBoxButton();
        EXPECT_EQ(controller->m_eState, steps[i].state) << "press " << i + 1;
        EXPECT_EQ(BoxText(), steps[i].text) << "press " << i + 1;
        EXPECT_EQ(NextTextShown(), steps[i].button) << "press " << i + 1;
        if (i == 0) {
            EXPECT_EQ(Item(ITEM::HAT)->m_eState, GS::AUTO_GO_TO_DEST);
        }
        if (i == 1) {
            EXPECT_EQ(Item(ITEM::ROBE)->m_eState, GS::AUTO_GO_TO_DEST);
        }
        if (i == 2) {
            EXPECT_EQ(Item(ITEM::LEFT_BOOT)->m_eState, GS::AUTO_GO_TO_DEST);
            EXPECT_EQ(Item(ITEM::RIGHT_BOOT)->m_eState, GS::DELAY_AUTO_GO_TO_DEST);
            EXPECT_EQ(Item(ITEM::RIGHT_BOOT)->m_fAutoDelay, 0.75f);
            Frames(22);
            EXPECT_EQ(Item(ITEM::RIGHT_BOOT)->m_eState, GS::DELAY_AUTO_GO_TO_DEST);
            Frames(1);
            EXPECT_EQ(Item(ITEM::RIGHT_BOOT)->m_eState, GS::AUTO_GO_TO_DEST) << "0.75 s later";
            Frames(60);
            EXPECT_TRUE(controller->AreAllClothesInCorrectPos());
            EXPECT_EQ(BoxText(), "Boots on") << "read-only placements are not answered";
            EXPECT_FALSE(Throbbing()) << "dressed, but the closing has not been read";
        }
    }
    Frames(2); // the closing's clip is taken from the queue, unspoken
    EXPECT_TRUE(Throbbing());
}

// Read-only with voice and words off: a timetable at twice the narration's
// speed and three seconds early.
TEST_F(DressUpFlowTest, ReadOnlyWithNeitherVoiceNorWordsDressesHimOnATimetable) {
    Item(ITEM::RIGHT_BOOT)->m_fTriggerTimeInReadOnlyNarration = 10.05f; // goes at 3.525 s
    OpenPage(Mode::READ_ONLY, false, false);
    Frames(1);
    for (ITEM e : {ITEM::HAT, ITEM::ROBE, ITEM::LEFT_BOOT})
        EXPECT_EQ(Item(e)->m_eState, GS::AUTO_GO_TO_DEST) << "trigger times of 3 s or less go on the first frame";
    EXPECT_EQ(Item(ITEM::RIGHT_BOOT)->m_eState, GS::IDLE);
    while (Item(ITEM::RIGHT_BOOT)->m_eState == GS::IDLE && controller->m_fNoVoiceAnimTimer < 20) Frames(1);
    EXPECT_NEAR(controller->m_fNoVoiceAnimTimer, 7.05f, 0.07f);
    Frames(60);
    EXPECT_TRUE(controller->AreAllClothesInCorrectPos());
    EXPECT_EQ(controller->m_eState, CS::INTRO);
    EXPECT_FALSE(Throbbing()) << "the steps never reach the closing";
}

// Read-only with the voice on: each garment goes on the frame the playing
// clip reaches its trigger time.
TEST_F(DressUpFlowTest, ReadOnlyWithTheVoiceSendsEachGarmentAtItsNarrationTime) {
    const float triggers[] = {1.0f, 2.5f, 4.0f, 5.2f};
    for (int i = 0; i < 4; ++i) items[static_cast<size_t>(i)]->m_fTriggerTimeInReadOnlyNarration = triggers[i];
    OpenPage(Mode::READ_ONLY, false, true);
    EXPECT_EQ(page->m_Narration, controller->m_NormalNarration);
    EXPECT_EQ(PlayingClip(), "narration/whole");
    // The position each frame's update sees is the one the frame before left.
    float seen = book->GetNarrationSamplePlayPosition(), seenBefore = -1;
    std::array<float, 4> sentAt{-1, -1, -1, -1}, before{-1, -1, -1, -1};
    for (int f = 0; f < 300 && source->IsPlaying(); ++f) {
        Frames(1);
        for (size_t i = 0; i < 4; ++i)
            if (sentAt[i] < 0 && items[i]->m_eState != GS::IDLE) {
                sentAt[i] = seen;
                before[i] = seenBefore;
            }
        seenBefore = seen;
        seen = book->GetNarrationSamplePlayPosition();
    }
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(sentAt[i], triggers[i]) << "garment " << i;
        EXPECT_LT(before[i], triggers[i]) << "garment " << i << " went on the first frame past its time";
    }
    EXPECT_TRUE(controller->AreAllClothesInCorrectPos());
    Frames(5);
    EXPECT_FALSE(Throbbing()) << "with the words off the steps never reach the closing";
    EXPECT_EQ(BoxText(), "") << "and no answers";
}

// Voice and words on in read-only: auto-continue presses the text button at
// the end of each clip, so the garments go on one by one with their texts.
TEST_F(DressUpFlowTest, ReadOnlyWithVoiceAndWordsStepsOnByItselfAndThrobsAfterTheClosing) {
    OpenPage(Mode::READ_ONLY);
    for (auto* c : items) c->m_fTriggerTimeInReadOnlyNarration = 100; // out of reach of every clip
    std::vector<std::string> texts;
    std::array<std::string, 4> textWhenSent;
    bool throbbedEarly = false;
    for (int f = 0; f < 400; ++f) {
        Frames(1);
        if (texts.empty() || texts.back() != BoxText()) texts.push_back(BoxText());
        for (size_t i = 0; i < 4; ++i)
            if (textWhenSent[i].empty() && items[i]->m_eState != GS::IDLE) textWhenSent[i] = BoxText();
        if (controller->m_eState != CS::OUTRO) throbbedEarly = throbbedEarly || Throbbing();
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Get him dressed", "Hat on", "Robe on", "Boots on", "All dressed"}));
    EXPECT_EQ(textWhenSent, (std::array<std::string, 4>{"Hat on", "Robe on", "Boots on", "Boots on"}));
    EXPECT_FALSE(throbbedEarly);
    EXPECT_TRUE(Throbbing());
}

struct ThrobCase {
    const char* name;
    Mode mode;
    int placed;
    CS step;
    bool throb;
};

class ThrobRuleTest : public DressUpFlowTest, public ::testing::WithParamInterface<ThrobCase> {};

TEST_P(ThrobRuleTest, TheNextPageButtonThrobsOnlyWhenHeIsDressed) {
    OpenPage(GetParam().mode, true, false);
    for (int i = 0; i < GetParam().placed; ++i) items[static_cast<size_t>(i)]->m_eState = GS::FINISHED;
    controller->m_eState = GetParam().step;
    book->ThrobNextButton(!GetParam().throb);
    controller->NextPageButtonThrobOverride();
    EXPECT_EQ(Throbbing(), GetParam().throb);
}

INSTANTIATE_TEST_SUITE_P(Rules, ThrobRuleTest,
                         ::testing::Values(ThrobCase{"ReadAndPlayDressed", Mode::READ_AND_PLAY, 4, CS::INTRO, true},
                                           ThrobCase{"ReadAndPlayThreeOn", Mode::READ_AND_PLAY, 3, CS::INTRO, false},
                                           ThrobCase{"ReadOnlyDressedAtTheClosing", Mode::READ_ONLY, 4, CS::OUTRO, true},
                                           ThrobCase{"ReadOnlyDressedBeforeTheClosing", Mode::READ_ONLY, 4, CS::BOOTS,
                                                     false},
                                           ThrobCase{"ReadOnlyThreeOnAtTheClosing", Mode::READ_ONLY, 3, CS::OUTRO, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The init hook chooses the page's whole-page clip by mode, shows the page's
// picture behind the hero and undresses him; the unload hook takes the
// picture away.
TEST_F(DressUpFlowTest, EachVisitStartsUndressedWithTheClipOfItsMode) {
    page->m_PageImage = Sprite::Create(nullptr, pb::Rect(0, 0, 16, 9), {0.5f, 0.5f}, 1.0f, "room");
    OpenPage(Mode::READ_AND_PLAY);
    EXPECT_EQ(page->m_Narration, controller->m_Narration_01_Intro);
    UIImage* bg = MyCanvas::g_Inst->m_DressUpScreenBackgroudImage.Get();
    EXPECT_EQ(bg->GetSprite(), page->m_PageImage);
    PlaceAll();
    DragTo(*Item(ITEM::HAT), {3, 3}); // a placed garment stays placed
    Frames(30);
    controller->m_fNoVoiceAnimTimer = 5;

    OpenPage(Mode::READ_ONLY);
    EXPECT_EQ(page->m_Narration, controller->m_NormalNarration);
    EXPECT_EQ(controller->m_eState, CS::INTRO);
    EXPECT_EQ(controller->m_fNoVoiceAnimTimer, 0.0f);
    for (size_t i = 0; i < 4; ++i) {
        const DragClothes& c = *items[i];
        EXPECT_EQ(c.m_eState, GS::IDLE) << i;
        EXPECT_EQ(c.GetTransform().Position(), c.m_StartPos) << i;
        EXPECT_EQ(c.GetTransform().Parent(), &canvas->GetTransform()) << i;
        EXPECT_TRUE(c.m_ItemToReplace->IsActiveSelf()) << "pyjamas whole: " << i;
        EXPECT_EQ(c.m_ItemToReplaceImage->GetColor().a, 1.0f) << i;
    }
    page->Unload();
    EXPECT_EQ(bg->GetSprite(), nullptr);
}

// The spoken hint (read-and-play only) comes once, three seconds after the
// narration has ended, unless the reader has dragged a garment first.
struct HintCase {
    const char* name;
    Mode mode;
    bool drag;
    bool hinted;
};

class HintTest : public DressUpFlowTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(HintTest, TheHintComesOnceOnlyToAReaderWhoHasDoneNothing) {
    OpenPage(GetParam().mode, true, true);
    for (auto* c : items) c->m_fTriggerTimeInReadOnlyNarration = 100;
    UntilSilent();
    Frames(30); // a second of nothing
    if (GetParam().drag) DragTo(*Item(ITEM::ROBE), {3, -1});
    int hintFrame = -1, hints = 0;
    std::string last;
    for (int f = 0; f < 300; ++f) {
        Frames(1);
        const std::string now = PlayingClip();
        if (now == "narration/hint" && last != now) {
            ++hints;
            if (hintFrame < 0) hintFrame = f;
        }
        last = now;
    }
    EXPECT_EQ(hints, GetParam().hinted ? 1 : 0);
    if (GetParam().hinted) {
        EXPECT_NEAR(hintFrame, 60, 2) << "3 s after the end of the narration";
        EXPECT_TRUE(book->m_bHaveShownHint);
    }
    if (GetParam().mode == Mode::READ_ONLY) {
        EXPECT_TRUE(book->m_bAllowHint) << "a drag in read-only is no action";
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, HintTest,
                         ::testing::Values(HintCase{"IdleReader", Mode::READ_AND_PLAY, false, true},
                                           HintCase{"ReaderWhoDragged", Mode::READ_AND_PLAY, true, false},
                                           HintCase{"ReadOnly", Mode::READ_ONLY, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The page's steady frames allocate nothing: garments gliding back, gliding
// into place, settling and fading the pyjamas, and the read-only dressing
// reading the narration's position every frame.
TEST_F(DressUpFlowTest, ItsSteadyFramesAllocateNothing) {
    controller->m_NormalNarration = test::ToneClip("narration/whole", 30);
    OpenPage(Mode::READ_ONLY, false, true);
    Item(ITEM::HAT)->m_fTriggerTimeInReadOnlyNarration = 0.1f;
    Item(ITEM::ROBE)->m_eState = GS::RETURNING_TO_START;
    PutAt(*Item(ITEM::ROBE), {2, -2});
    Frames(20); // the hat is sent, and placed on the 13th frame after
    ASSERT_EQ(Item(ITEM::HAT)->m_eState, GS::FINISHED);
    test::AllocationCounter count;
    Frames(10);
    EXPECT_EQ(count.Count(), 0u);
    EXPECT_EQ(Item(ITEM::ROBE)->m_eState, GS::RETURNING_TO_START) << "still on its way";
    EXPECT_GT(Item(ITEM::HAT)->m_fDelayHidePJ, 0.0f) << "still fading";
}

} // namespace
} // namespace pb
