// The narration source and its queue: fades, one clip after another, the
// element read instead of a container, and the voice switched off.
#include "ReadingFixture.h"

namespace pb::test {
PB_REGISTER_TYPE(HookCounter)
}

namespace pb {
namespace {

using test::Sample;

std::vector<float> Volumes(const std::vector<Sample>& s, size_t from) {
    std::vector<float> v;
    for (size_t i = from; i < s.size(); ++i) v.push_back(s[i].volume);
    return v;
}

struct FadeCase {
    float duration;
    int steps;
};

class FadeStepTest : public test::StepFixture, public ::testing::WithParamInterface<FadeCase> {};

// One frame is one 0.05 s step: the volume after the call and after each
// frame is the fade's law, 1 - i/n, and the clip stops after the n-th wait.
TEST_P(FadeStepTest, VolumeFollowsTheStepsAndTheClipStopsAfterTheLast) {
    GiveClips(5, 1, 1);
    book->StartNarrationSound(elements[0]->m_TheSample);
    Frames(2);
    ASSERT_TRUE(Playing());
    const int n = GetParam().steps;
    book->FadeOutCurrClip(GetParam().duration);
    std::vector<float> got{source->Volume()};
    const size_t from = probe->samples.size();
    for (int i = 0; i < n && Playing(); ++i) Frames(1);
    for (size_t i = from; i < probe->samples.size(); ++i)
        if (probe->samples[i].playing) got.push_back(probe->samples[i].volume);
    std::vector<float> want;
    for (int i = 0; i < n; ++i) want.push_back(1.0f - static_cast<float>(i) / static_cast<float>(n));
    if (n == 0) want.push_back(0.0f); // stopped at once: nothing left playing
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "step " << i;
    EXPECT_FALSE(Playing()) << "stopped after the " << n << "th wait";
    EXPECT_FLOAT_EQ(source->Volume(), 0.0f);
    EXPECT_EQ(source->Clip(), elements[0]->m_TheSample) << "the clip stays on the source";
}

INSTANTIATE_TEST_SUITE_P(Durations, FadeStepTest,
                         ::testing::Values(FadeCase{0.4f, 8}, FadeCase{0.2f, 4}, FadeCase{0.1f, 2}, FadeCase{0.04f, 0}));

using NarrationQueueTest = test::ReadingFixture;
using NarrationQueueStepTest = test::StepFixture;

// At 30 frames a second a 0.05 s wait lasts two frames: the same eight
// volumes, none skipped, then silence.
TEST_F(NarrationQueueTest, AtThirtyFramesASecondTheFadeKeepsEveryStep) {
    GiveClips(5, 1, 1);
    book->StartNarrationSound(elements[0]->m_TheSample);
    Frames(1);
    book->FadeOutCurrClip(0.4f);
    const size_t from = probe->samples.size();
    const int frames = FramesUntilSilent();
    std::vector<float> distinct{1.0f};
    for (float v : Volumes(probe->samples, from))
        if (v != distinct.back()) distinct.push_back(v);
    const std::vector<float> want{1, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0};
    EXPECT_EQ(distinct, want);
    EXPECT_EQ(frames, 16);
}

TEST_F(NarrationQueueStepTest, TheQueuedClipStartsWhenTheFadeEndsAndANewerClipIsNeverFaded) {
    GiveClips(5, 5, 1);
    book->StartNarrationSound(elements[0]->m_TheSample);
    Frames(1);
    book->FadeOutCurrClip(0.1f);
    book->m_QueuedNarration = elements[1]->m_TheSample;
    Frames(2);
    EXPECT_EQ(PlayingClip(), "narration/e2") << "started by the fade's end";
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f);
    EXPECT_EQ(book->m_QueuedNarration, nullptr);

    // A fade over e2, overtaken by a clip started before it ends.
    book->FadeOutCurrClip(0.4f);
    Frames(3);
    book->StartNarrationSound(elements[2]->m_TheSample);
    const size_t from = probe->samples.size();
    Frames(10);
    for (float v : Volumes(probe->samples, from)) EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(PlayingClip(), "narration/e3");
}

// The element's text is shown at once; the clip that played fades in four
// steps, and the element's own clip starts at full volume on the frame after.
TEST_F(NarrationQueueStepTest, SetNarrationElementFadesWhatPlaysThenStartsItsClip) {
    GiveClips(5, 1, 1);
    book->StartNarrationSound(elements[0]->m_TheSample);
    Frames(1);
    book->SetNarrationElement(hint, true);
    EXPECT_EQ(BoxText(), "Tap me");
    EXPECT_FALSE(NextTextShown()) << "the voice is on";
    EXPECT_EQ(book->m_NarrationQueue.size(), 1u);
    const size_t from = probe->samples.size();
    Frames(6);
    const auto& s = probe->samples;
    std::vector<std::string> clips;
    for (size_t i = from; i < s.size(); ++i) clips.push_back(s[i].clip);
    EXPECT_EQ(clips, (std::vector<std::string>{"narration/e1", "narration/e1", "narration/e1", "", "narration/hint",
                                               "narration/hint"}));
    EXPECT_FLOAT_EQ(s[from].volume, 0.75f);
    EXPECT_FLOAT_EQ(s[from + 1].volume, 0.5f);
    EXPECT_FLOAT_EQ(s[from + 2].volume, 0.25f);
    EXPECT_FLOAT_EQ(s[from + 4].volume, 1.0f);
}

TEST_F(NarrationQueueTest, SetNarrationElementWhileSilentStartsAtTheNextQueueCheck) {
    GiveClips(1, 1, 1);
    book->SetNarrationElement(hint, false);
    EXPECT_FALSE(Playing());
    Frames(1);
    EXPECT_EQ(PlayingClip(), "narration/hint");
    EXPECT_EQ(book->m_OverrideNarration.Get(), hint);
    EXPECT_EQ(book->m_CurrNarration.Get(), nullptr);
}

// Two queued clips: one entry is taken per frame, and only when the source
// is silent, so the second follows the first without a gap and never cuts it.
TEST_F(NarrationQueueTest, QueuedClipsPlayOneAfterAnother) {
    GiveClips(0.5f, 0.4f, 1);
    book->QueueNarration(elements[0]->m_TheSample);
    book->QueueNarration(elements[1]->m_TheSample);
    Frames(40);
    std::vector<std::string> runs;
    std::vector<int> lengths;
    for (const Sample& x : probe->samples) {
        if (runs.empty() || runs.back() != x.clip) {
            runs.push_back(x.clip);
            lengths.push_back(0);
        }
        ++lengths.back();
    }
    ASSERT_EQ(runs, (std::vector<std::string>{"narration/e1", "narration/e2", ""}));
    EXPECT_EQ(lengths[0], 15) << "0.5 s at 30 frames a second";
    EXPECT_EQ(lengths[1], 12);
}

TEST_F(NarrationQueueTest, PlayIfNotAlreadyLeavesAPlayingClipAloneAndRestartsAnEndedOne) {
    GiveClips(0.5f, 1, 1);
    const AudioClipRef& a = elements[0]->m_TheSample;
    book->StartNarrationSound(a);
    Frames(6);
    const float at = source->GetTime();
    ASSERT_GT(at, 0.1f);
    book->PlayIfNotAlready(a);
    EXPECT_FLOAT_EQ(source->GetTime(), at);
    FramesUntilSilent();
    book->PlayIfNotAlready(a);
    EXPECT_TRUE(Playing());
    EXPECT_FLOAT_EQ(source->GetTime(), 0.0f);
}

// The queued element waits for the clip playing and for every queued clip;
// on the first silent frame it takes the text box, on the next its clip plays.
TEST_F(NarrationQueueTest, AQueuedElementWaitsForEveryClip) {
    GiveClips(0.3f, 0.3f, 1);
    book->StartNarrationContainer(container, nullptr);
    book->StartNarrationSound(elements[0]->m_TheSample);
    book->QueueNarration(elements[1]->m_TheSample);
    book->QueueNarrationElement(hint);
    Frames(30);
    const auto& s = probe->samples;
    size_t firstHintText = 0, firstHintClip = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!firstHintText && s[i].text == "Tap me") firstHintText = i;
        if (!firstHintClip && s[i].clip == "narration/hint") firstHintClip = i;
        if (!firstHintText) {
            EXPECT_NE(s[i].clip, "narration/hint");
        }
    }
    ASSERT_GT(firstHintText, 0u);
    EXPECT_EQ(s[firstHintText - 1].clip, "narration/e2") << "the text changes on the first silent frame";
    EXPECT_EQ(s[firstHintText].clip, "");
    EXPECT_EQ(firstHintClip, firstHintText + 1);
}

TEST_F(NarrationQueueTest, WithTheVoiceOffNothingSoundsAndTheQueueEmptiesOneAFrame) {
    GiveClips(1, 1, 1);
    book->m_bWantVoice = false;
    for (int i = 0; i < 3; ++i) book->QueueNarration(elements[static_cast<size_t>(i)]->m_TheSample);
    Frames(4);
    std::vector<size_t> sizes;
    for (const Sample& x : probe->samples) {
        sizes.push_back(x.queued);
        EXPECT_FALSE(x.playing);
        EXPECT_FLOAT_EQ(x.position, -1.0f);
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 1, 0, 0}));
    EXPECT_EQ(source->Clip(), nullptr) << "the source was never touched";
}

TEST_F(NarrationQueueTest, WithTheVoiceOffAQueuedElementShowsItsTextOnTheNextFrame) {
    GiveClips(1, 1, 1);
    book->m_bWantVoice = false;
    book->StartNarrationContainer(container, nullptr);
    book->QueueNarrationElement(hint);
    EXPECT_EQ(BoxText(), "One two three");
    Frames(2);
    EXPECT_EQ(probe->samples[0].text, "Tap me");
    EXPECT_EQ(probe->samples[0].queued, 1u) << "its clip, taken in silence next";
    EXPECT_EQ(probe->samples[1].queued, 0u);
    EXPECT_FALSE(probe->samples[1].playing);
}

TEST_F(NarrationQueueTest, PlayPositionIsMinusOneBetweenClips) {
    GiveClips(0.2f, 0.2f, 1);
    EXPECT_FLOAT_EQ(book->GetNarrationSamplePlayPosition(), -1.0f);
    book->QueueNarration(elements[0]->m_TheSample);
    book->QueueNarration(elements[1]->m_TheSample);
    Frames(20);
    bool sawPlaying = false, sawSilentAfter = false;
    for (const Sample& x : probe->samples) {
        if (x.playing) {
            sawPlaying = true;
            EXPECT_GE(x.position, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(x.position, -1.0f);
            sawSilentAfter = sawPlaying;
        }
    }
    EXPECT_TRUE(sawSilentAfter);
}

// Leaving a page while it speaks: the old clip fades in eight steps while the
// next page's first text is already up; the next page's clip starts when the
// turn ends, before the fade is over, and the old fade leaves it alone.
TEST_F(NarrationQueueStepTest, LeavingAPageFadesItsClipAndTheNextPageStartsItsOwn) {
    GiveClips(5, 1, 1);
    book->StartNarrationContainer(container, nullptr);
    book->StartNarrationSound(elements[0]->m_TheSample);
    book->QueueNarration(elements[1]->m_TheSample);
    Frames(1);
    book->TurnToPage(page2);
    EXPECT_EQ(BoxText(), "Seven eight");
    EXPECT_TRUE(book->m_NarrationQueue.empty());
    const size_t from = probe->samples.size();
    Frames(12);
    const auto& s = probe->samples;
    size_t started = 0;
    for (size_t i = from; i < s.size(); ++i) {
        if (s[i].clip == "narration/e4") {
            if (!started) started = i;
            EXPECT_FLOAT_EQ(s[i].volume, 1.0f) << "frame " << i - from;
        } else if (!started) {
            EXPECT_EQ(s[i].clip, "narration/e1");
            EXPECT_FLOAT_EQ(s[i].volume, 1.0f - static_cast<float>(i - from + 1) / 8.0f);
        }
    }
    ASSERT_GT(started, from);
    EXPECT_LT(started - from, 7u) << "the turn ends before the fade";
    EXPECT_EQ(book->m_CurrPage.Get(), page2);
}

// A page's hook lists can queue an element or a container by its object.
class QueueHookTest : public test::ReadingFixture {
protected:
    std::string PageFields() const override {
        return R"(, "m_PostPageTurnFunction": [{"target": "#book", "method": "QueueNarrationElement", "arg": "#hint"},
                                            {"target": "#book", "method": "QueueNarrationContainer", "arg": "#narration2"}])";
    }
};

TEST_F(QueueHookTest, HookListsQueueAnElementAndAContainer) {
    GiveClips(1, 1, 1);
    book->m_bWantVoice = false;
    OpenPage();
    EXPECT_EQ(book->m_QueuedOverrideNarration.Get(), hint);
    EXPECT_EQ(book->m_QueuedNarrationContainer->GetGameObject()->Name(), "Narration2");
    EXPECT_TRUE(NextTextShown()) << "a queued container is stepped to with the button";
    EXPECT_FALSE(Playing()) << "the post-turn hook replaces the page's own narration";
}

} // namespace
} // namespace pb
