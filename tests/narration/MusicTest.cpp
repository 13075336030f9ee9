// The theme tune's fades: 0.05 s steps, one more than the range times the
// speed over a step, pausing at the end of a fade-out.
#include "ReadingFixture.h"
#include "platform/routine/detail/RoutineScheduler.h"

namespace pb {
namespace {

class MusicTest : public test::StepFixture {
protected:
    void SetUp() override {
        StepFixture::SetUp();
        tune = music->m_ThemeTuneAudioSource.Get();
        ASSERT_NE(tune, nullptr);
        tune->SetClip(test::ToneClip("sounds/theme", 3));
        tune->SetLoop(true);
    }
    int Running(const char* name) const { return RoutineScheduler::Get().Count(music, name); }
    // The volume after the call and after each frame until the fade is over;
    // the number of steps is the frames the routine waited.
    std::vector<float> RunFade(const char* name) {
        std::vector<float> v{tune->Volume()};
        for (int i = 0; i < 100 && Running(name) > 0; ++i) {
            Frames(1);
            v.push_back(tune->Volume());
        }
        return v;
    }
    AudioSource* tune = nullptr;
};

struct FadeLaw {
    const char* name;
    bool in;
    float from;
    int steps;
};

class MusicFadeTest : public MusicTest, public ::testing::WithParamInterface<FadeLaw> {};

TEST_P(MusicFadeTest, StepsFromTheVolumeItFinds) {
    const FadeLaw& f = GetParam();
    if (!f.in) {
        music->PlayThemeTune();
        RunFade("CorFadeInMusic");
    }
    tune->SetVolume(f.from);
    const float end = f.in ? 1.0f : 0.0f;
    if (f.in) music->PlayThemeTune();
    else music->StopThemeTune();
    EXPECT_TRUE(tune->IsPlaying());
    const std::vector<float> v = RunFade(f.in ? "CorFadeInMusic" : "CorFadeOutMusic");
    ASSERT_EQ(v.size(), static_cast<size_t>(f.steps) + 1) << "a step, then a wait, each; the end after the last wait";
    for (int i = 0; i < f.steps; ++i)
        EXPECT_NEAR(v[static_cast<size_t>(i)], f.from + (end - f.from) * static_cast<float>(i + 1) / static_cast<float>(f.steps), 1e-6f)
            << "step " << i;
    EXPECT_FLOAT_EQ(v.back(), end);
    EXPECT_EQ(tune->IsPlaying(), f.in);
    EXPECT_EQ(tune->IsPaused(), !f.in);
}

INSTANTIATE_TEST_SUITE_P(Laws, MusicFadeTest,
                         ::testing::Values(FadeLaw{"InFromSilence", true, 0.0f, 31}, FadeLaw{"InFromHalf", true, 0.5f, 16},
                                           FadeLaw{"InFromFull", true, 1.0f, 1}, FadeLaw{"OutFromFull", false, 1.0f, 31},
                                           FadeLaw{"OutFromHalf", false, 0.5f, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MusicTest, StopWhileSilentOrPausedStartsNothing) {
    music->StopThemeTune();
    EXPECT_EQ(Running("CorFadeOutMusic"), 0);
    music->PlayThemeTune();
    RunFade("CorFadeInMusic");
    music->StopThemeTune();
    RunFade("CorFadeOutMusic");
    ASSERT_TRUE(tune->IsPaused());
    music->StopThemeTune();
    EXPECT_EQ(Running("CorFadeOutMusic"), 0);
    EXPECT_FALSE(tune->IsPlaying());
}

// Back to a themed page half a second into a fade-out: the fade-out stops
// where it is and the tune comes back up from there.
TEST_F(MusicTest, PlayDuringAFadeOutTurnsItAround) {
    music->PlayThemeTune();
    RunFade("CorFadeInMusic");
    music->StopThemeTune();
    Frames(10);
    const float reached = tune->Volume();
    EXPECT_NEAR(reached, 1.0f - 11.0f / 31.0f, 1e-6f);
    music->PlayThemeTune();
    EXPECT_EQ(Running("CorFadeOutMusic"), 0);
    const std::vector<float> v = RunFade("CorFadeInMusic");
    const int n = static_cast<int>((1.0f - reached) * 1.5f / 0.05f) + 1;
    EXPECT_EQ(v.size(), static_cast<size_t>(n) + 1);
    EXPECT_NEAR(v[0], reached + (1.0f - reached) / static_cast<float>(n), 1e-6f);
    EXPECT_FLOAT_EQ(v.back(), 1.0f);
    EXPECT_TRUE(tune->IsPlaying());
}

TEST_F(MusicTest, AStopDuringAFadeInFadesOutFromThere) {
    music->PlayThemeTune();
    Frames(5);
    music->StopThemeTune();
    EXPECT_EQ(Running("CorFadeInMusic"), 0);
    const std::vector<float> v = RunFade("CorFadeOutMusic");
    EXPECT_EQ(v.size(), static_cast<size_t>(6 * 1.5f / 31.0f / 0.05f) + 2);
    EXPECT_FLOAT_EQ(v.back(), 0.0f);
    EXPECT_TRUE(tune->IsPaused());
}

// Two themed pages in a row: the second fade-in has one step, and the tune
// plays on; a fade-in over a running one leaves both to end at full volume.
TEST_F(MusicTest, AThemedPageAfterAThemedPageKeepsTheTunePlaying) {
    page->m_bPlayThemeTune = true;
    page2->m_bPlayThemeTune = true;
    book->CallPageInitFunction(page);
    Frames(5);
    book->CallPageInitFunction(page2);
    EXPECT_EQ(Running("CorFadeInMusic"), 2);
    Frames(40);
    EXPECT_EQ(Running("CorFadeInMusic"), 0);
    EXPECT_FLOAT_EQ(tune->Volume(), 1.0f);
    book->CallPageInitFunction(page);
    EXPECT_EQ(RunFade("CorFadeInMusic").size(), 2u);
    EXPECT_TRUE(tune->IsPlaying());
    page2->m_bPlayThemeTune = false;
    book->CallPageInitFunction(page2);
    EXPECT_EQ(RunFade("CorFadeOutMusic").size(), 32u) << "1.55 s to silence";
    EXPECT_TRUE(tune->IsPaused());
}

} // namespace
} // namespace pb
