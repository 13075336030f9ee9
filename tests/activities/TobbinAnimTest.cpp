// The stamping page's controller and the rage it drives: taps, the drain, time
// at maximum, the hint, the stamping switch, the finish frame by frame, the
// reset on page entry, and the wiring of the book, the page and the hooks.
#include "StampFixture.h"
#include "support/PageIds.h"

namespace pb {
namespace {

using PID = TheBook::PAGE_ID;
constexpr float DT = 1.0f / 30.0f;

class TobbinAnimTest : public test::StampFixture {};

TEST_F(TobbinAnimTest, TheBookAndThePageFindTheHeroOfEachStampingPageOnly) {
    const PID farm = test::PageId("FARM_STAMP"), shop = test::PageId("SHOP_STAMP");
    EXPECT_EQ(book->GetTobbinAnimScriptForPage(farm), hero);
    EXPECT_EQ(book->GetTobbinContainerForPage(farm), hero->GetGameObject());
    // A container without a controller answers the container and no controller.
    ASSERT_NE(book->GetTobbinContainerForPage(shop), nullptr);
    EXPECT_EQ(book->GetTobbinAnimScriptForPage(shop), nullptr);
    // Every other page, and no page (the florist's and the frustration's
    // stamping pages are none here), has neither.
    for (int i = -1; i < PageList::Count(); ++i) {
        const PID p = static_cast<PID>(i);
        if (p == farm || p == shop) continue;
        EXPECT_EQ(book->GetTobbinAnimScriptForPage(p), nullptr) << i;
        EXPECT_EQ(book->GetTobbinContainerForPage(p), nullptr) << i;
    }
    EXPECT_EQ(page->m_StampingTobbinSprite.Get(), hero->GetGameObject());
    EXPECT_EQ(page->GetTobbinAnimScript(), hero);
}

TEST_F(TobbinAnimTest, TheTurnSwitchesTheHeroAndHisStampingOnAndOff) {
    // Prepared before the turn: on, standing still.
    EXPECT_TRUE(hero->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(SpriteAnimator()->GetBool("Stamp"));
    EXPECT_FALSE(ShadowAnimator()->GetBool("Stamp"));
    page->InitPostTurn();
    EXPECT_TRUE(SpriteAnimator()->GetBool("Stamp"));
    EXPECT_TRUE(ShadowAnimator()->GetBool("Stamp"));
    page->DeInitPage();
    EXPECT_FALSE(hero->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(SpriteAnimator()->GetBool("Stamp"));
    EXPECT_FALSE(ShadowAnimator()->GetBool("Stamp"));
}

TEST_F(TobbinAnimTest, EnableStampingLeavesAnAnimatorWhoseOwnObjectIsOffAlone) {
    hero->EnableStamping(true);
    ShadowAnimator()->GetGameObject()->SetActive(false);
    hero->EnableStamping(false);
    EXPECT_FALSE(SpriteAnimator()->GetBool("Stamp"));
    EXPECT_TRUE(ShadowAnimator()->GetBool("Stamp")) << "its object is off: untouched";
    // Its own flag is what counts, not the hierarchy: with the whole hero off
    // both animators' objects are still switched on themselves.
    ShadowAnimator()->GetGameObject()->SetActive(true);
    hero->GetGameObject()->SetActive(false);
    hero->EnableStamping(true);
    EXPECT_TRUE(SpriteAnimator()->GetBool("Stamp"));
}

TEST_F(TobbinAnimTest, AnimatorsRestBeforeTheFirstFrameThenRunAtTwiceTheRagePlusAHalf) {
    // A fresh controller, switched on for the first time: speed 0 until its first frame is over.
    page->DeInitPage();
    World::Get().Reset();
    SetUp();
    EXPECT_FLOAT_EQ(SpriteAnimator()->Speed(), 0.5f) << "rage 0 after the first frame";
    book->m_fTobbinRageUnit = 0.6f;
    Frames(1);
    const float rage = book->m_fTobbinRageUnit; // after this frame's drain
    EXPECT_NEAR(SpriteAnimator()->Speed(), 2 * (0.6f - 0.2f * DT) + 0.5f, 1e-4);
    EXPECT_NEAR(ShadowAnimator()->Speed(), 2 * rage + 0.5f, 1e-4);
}

TEST_F(TobbinAnimTest, TheFaceShowsTheRageAndTheTimeAtMaximum) {
    book->m_fTobbinRageUnit = 0.5f;
    Frames(1);
    EXPECT_NEAR(FaceAlpha(), 0.75f * book->m_fTobbinRageUnit, 1e-5);
    EXPECT_FLOAT_EQ(hero->m_AngryHeadImage->GetColor().r, 1.0f) << "its colour is kept";
    EXPECT_FLOAT_EQ(hero->m_AngryHeadImage->GetColor().g, 0.5f);
    book->m_fTobbinRageUnit = 1.0f;
    book->m_fTimeInMaxRage = 1.1f;
    Frames(1);
    EXPECT_NEAR(FaceAlpha(), 0.75f * book->m_fTobbinRageUnit + 0.25f, 1e-5) << "time at maximum counts up to 1";
}

TEST_F(TobbinAnimTest, ATapInsideAddsATenthClampedAtOneAndOutsideNothing) {
    // The book drains first in each frame, then the tap counts; the release's
    // frame drains once more.
    const float drain = 0.2f * DT;
    struct Case {
        float before;
        Vec2 at;
        float after;
    } cases[] = {{0.0f, INSIDE, 0.1f - drain},
                 {0.95f, INSIDE, 1.0f - drain},
                 {1.0f, INSIDE, 1.0f - drain},
                 {0.5f, OUTSIDE, 0.5f - 2 * drain}};
    for (const Case& c : cases) {
        book->m_fTobbinRageUnit = c.before;
        book->m_fTimeInMaxRage = 0;
        Tap(c.at);
        EXPECT_NEAR(book->m_fTobbinRageUnit, c.after, 1e-5) << c.before;
    }
    // Only the press counts, not the button held down.
    book->m_fTobbinRageUnit = 0.5f;
    test::Pointer(InputEvent::Type::PointerDown, INSIDE);
    Frames(10);
    EXPECT_NEAR(book->m_fTobbinRageUnit, 0.6f - 10 * 0.2f * DT, 1e-4);
}

TEST_F(TobbinAnimTest, TheHintGoesOnlyWithATapThatLeavesAQuarterOrMore) {
    // Rage as the tap finds it, after the book's drain in the same frame.
    auto tapFrom = [&](float found) {
        book->m_fTobbinRageUnit = found + 0.2f * DT;
        Tap(INSIDE);
    };
    book->m_bAllowHint = true;
    tapFrom(0.14f); // to 0.24
    EXPECT_TRUE(book->m_bAllowHint);
    tapFrom(0.1501f); // to just over 0.25
    EXPECT_FALSE(book->m_bAllowHint);
    // Drained below again, a tap does not give it back.
    book->m_bAllowHint = false;
    tapFrom(0);
    EXPECT_FALSE(book->m_bAllowHint);
}

TEST_F(TobbinAnimTest, RageDrainsAtAFifthPerSecondAndTimeAtMaximumGrowsOnlyAboveNinetyFivePercent) {
    book->m_fTobbinRageUnit = 0.5f;
    Frames(30);
    EXPECT_NEAR(book->m_fTobbinRageUnit, 0.3f, 1e-4);
    EXPECT_FLOAT_EQ(book->m_fTimeInMaxRage, 0);

    // Exactly 0.95 is not maximum; anything above is.
    book->m_fTobbinRageUnit = 0.95f;
    book->m_fTimeInMaxRage = 0.5f;
    book->UpdateRage();
    EXPECT_NEAR(book->m_fTimeInMaxRage, 0.5f - DT, 1e-6);
    EXPECT_FALSE(book->HaveHitMaxRageOnThisPage());
    book->m_fTobbinRageUnit = 0.9501f;
    book->UpdateRage();
    EXPECT_NEAR(book->m_fTimeInMaxRage, 0.5f, 1e-6);
    EXPECT_TRUE(book->HaveHitMaxRageOnThisPage());

    // Held at the top, time at maximum reaches 1 (full rage) after a second and stops at 1.1.
    book->m_fTimeInMaxRage = 0;
    int frames = 0;
    for (; frames < 100 && !book->FullRageAchieved(); ++frames) {
        book->m_fTobbinRageUnit = 1;
        book->UpdateRage();
    }
    EXPECT_NEAR(frames, 30, 1);
    for (int i = 0; i < 30; ++i) {
        book->m_fTobbinRageUnit = 1;
        book->UpdateRage();
    }
    EXPECT_FLOAT_EQ(book->m_fTimeInMaxRage, 1.1f);
    EXPECT_FLOAT_EQ(book->GetUnitMaxRage(), 1.0f);
    // Let go at 1.0: about a quarter of a second above 0.95, then full rage ends
    // 0.1 s after rage drops to 0.95.
    book->m_fTobbinRageUnit = 1;
    int full = 0;
    while (book->FullRageAchieved() && full < 100) {
        book->UpdateRage();
        ++full;
    }
    EXPECT_NEAR(full * DT, 0.25f + 0.1f, 2 * DT);
    // Rage at 0 drains the time at maximum too, down to 0; the page's mark stays.
    book->m_fTobbinRageUnit = 0;
    for (int i = 0; i < 60; ++i) book->UpdateRage();
    EXPECT_FLOAT_EQ(book->m_fTimeInMaxRage, 0);
    EXPECT_TRUE(book->HaveHitMaxRageOnThisPage());
    book->CallPageInitFunction(page);
    EXPECT_FALSE(book->HaveHitMaxRageOnThisPage());
}

TEST_F(TobbinAnimTest, TwoTapsASecondNeverReachFullRageAndThreeDo) {
    auto run = [&](int framesPerTap) {
        book->m_fTobbinRageUnit = 0;
        book->m_fTimeInMaxRage = 0;
        float most = 0;
        for (int f = 0; f < 30 * 20; ++f) {
            if (f % framesPerTap == 0) book->m_fTobbinRageUnit = std::min(1.0f, book->m_fTobbinRageUnit + 0.1f);
            book->UpdateRage();
            most = std::max(most, book->m_fTimeInMaxRage);
        }
        return most;
    };
    EXPECT_LT(run(15), 0.1f) << "two a second: time at maximum does not grow";
    EXPECT_GE(run(10), 1.0f) << "three a second: full rage";
}

// Records, after each frame, what the finish has done so far.
class FinishProbe : public Behaviour {
public:
    void LateUpdate() override {
        Frame f;
        f.rage = book->m_fTobbinRageUnit;
        f.effect = hero->m_FullScreenPS->IsActiveSelf();
        f.fading = book->m_bFadingOutSoundOnStampingPage;
        f.loud = hero->m_SoundsToFadeOutOnPageTurn[0]->Volume();
        f.spell = hero->m_MagicSpellSound->IsPlaying();
        f.turn = book->m_eTurningState != TheBook::TURNING_STATE::IDLE;
        f.overlay = hero->m_ScreenOverlay->GetColor().a;
        f.countdown = hero->m_fCountdownInMaxRage;
        frames.push_back(f);
    }
    struct Frame {
        float rage, loud, overlay, countdown;
        bool effect, fading, spell, turn;
    };
    TheBook* book = nullptr;
    TobbinAnim* hero = nullptr;
    std::vector<Frame> frames;
};

class FinishTest : public TobbinAnimTest {
protected:
    void SetUp() override {
        TobbinAnimTest::SetUp();
        probe = GameObject::Create("Probe")->AddComponent<FinishProbe>();
        probe->book = book;
        probe->hero = hero;
        page->InitPostTurn();
    }
    void Press(float rage, float spellSeconds) {
        hero->m_MagicSpellSound->SetClip(test::SquareClip("sounds/spell", spellSeconds, 0.1f));
        book->m_fTobbinRageUnit = rage;
        book->TurnToNextPage();
        pressRage = book->m_fTobbinRageUnit; // after the first climbing pass
    }
    template <class P> int First(P pred, size_t from = 0) const {
        for (size_t i = from; i < probe->frames.size(); ++i)
            if (pred(probe->frames[i])) return static_cast<int>(i);
        return -1;
    }
    FinishProbe* probe = nullptr;
    float pressRage = 0;
};

TEST_F(FinishTest, TheNextPageButtonStartsTheFinishInsteadOfATurn) {
    book->m_TheTextBox->SetActive(true);
    Press(0, 2.0f);
    EXPECT_EQ(book->m_eTurningState, TheBook::TURNING_STATE::IDLE);
    EXPECT_TRUE(MyCanvas::g_Inst->IsInputBlocked());
    EXPECT_FALSE(book->m_TheTextBox->IsActiveSelf());
    EXPECT_FALSE(book->m_bAllowHint);
    EXPECT_NEAR(pressRage, 2.0f * DT, 1e-6) << "the first climbing pass runs at once";
    EXPECT_EQ(hero->RunningRoutineCount("CorFinishPage"), 1);
}

TEST_F(FinishTest, RageClimbsToTheTopInALittleMoreThanHalfASecondFromZeroAndATenthFromEightTenths) {
    for (float from : {0.0f, 0.8f}) {
        Press(from, 2.0f);
        Frames(40);
        const int top = First([](const FinishProbe::Frame& f) { return f.rage == 1.0f; });
        ASSERT_GE(top, 0);
        const float seconds = (top + 1) * DT;
        if (from == 0) {
            EXPECT_GT(seconds, 0.5f);
            EXPECT_LT(seconds, 0.6f);
        } else {
            EXPECT_GT(seconds, 0.1f);
            EXPECT_LT(seconds, 0.17f);
        }
        // The effect and the overlay start in the frame after the last climbing pass.
        EXPECT_FALSE(probe->frames[static_cast<size_t>(top)].effect);
        EXPECT_TRUE(probe->frames[static_cast<size_t>(top) + 1].effect);
        EXPECT_GT(probe->frames[static_cast<size_t>(top) + 1].overlay, 0);
        // Reset for the next case, as the next page's entry would.
        hero->StopRoutines("CorFinishPage");
        hero->StopRoutines("FadeInOverlay");
        book->CallPageInitFunction(page);
        probe->frames.clear();
    }
}

TEST_F(FinishTest, ThreeSecondsAtTheTopTheLastFadingTheSoundsTheSpellHalfASecondBeforeTheEnd) {
    Source("Loud")->SetVolume(0.6f); // the fade starts from the volume of the moment
    Press(1.0f, 2.0f);
    Frames(200);
    const int start = First([](const FinishProbe::Frame& f) { return f.effect; });
    ASSERT_GE(start, 0);
    // Countdown passes from `start` on: 3 s less one frame per pass.
    const int fading = First([](const FinishProbe::Frame& f) { return f.fading; });
    EXPECT_EQ(fading - start, 60) << "the countdown reaches 1 s after 60 passes";
    EXPECT_NEAR(probe->frames[static_cast<size_t>(fading)].loud, 0.6f * (1.0f - 0.0f), 0.6f * DT + 1e-4);
    EXPECT_NEAR(probe->frames[static_cast<size_t>(fading) + 15].loud, 0.6f * 0.5f, 0.6f * DT + 1e-4);
    const int spell = First([](const FinishProbe::Frame& f) { return f.spell; });
    EXPECT_GE(spell - start, 75);
    EXPECT_LE(spell - start, 77);
    for (size_t i = static_cast<size_t>(start); i < probe->frames.size(); ++i) {
        const auto& f = probe->frames[i];
        if (f.turn) break;
        EXPECT_FLOAT_EQ(f.rage, 1.0f) << "held at the top after the book's drain, frame " << i;
    }
    // The turn is asked for once the spell has ended, and not before.
    const int turn = First([](const FinishProbe::Frame& f) { return f.turn; });
    ASSERT_GT(turn, 0);
    for (int i = spell; i < turn; ++i) EXPECT_TRUE(probe->frames[static_cast<size_t>(i)].spell) << i;
    EXPECT_FALSE(probe->frames[static_cast<size_t>(turn)].spell) << "asked for in the first frame without it";
    EXPECT_NEAR((turn - spell) * DT, 2.0f, 3 * DT);
    EXPECT_FLOAT_EQ(probe->frames[static_cast<size_t>(turn) - 1].loud, 0.0f);
    EXPECT_FALSE(probe->frames[static_cast<size_t>(turn)].fading) << "cleared with the turn";
    EXPECT_EQ(book->m_ePageToTurnTo, test::PageId("FARM_AFTER"));
}

TEST_F(FinishTest, AShortSpellTurnsAfterTheFirstTailPassAndNoSoundsToFadeStillTurns) {
    hero->m_SoundsToFadeOutOnPageTurn.clear();
    Press(1.0f, 0.3f);
    Frames(150);
    const int start = First([](const FinishProbe::Frame& f) { return f.effect; });
    const int last = First([](const FinishProbe::Frame& f) { return f.countdown <= 0; });
    const int turn = First([](const FinishProbe::Frame& f) { return f.turn; });
    ASSERT_GE(start, 0);
    // Three seconds of countdown passes (the first in the start frame), one
    // tail pass, then the turn.
    EXPECT_NEAR((last - start + 1) * DT, 3.0f, 1.5f * DT) << "a pass more where the frame times add up to a hair under 3 s";
    EXPECT_FALSE(probe->frames[static_cast<size_t>(last) + 1].turn);
    EXPECT_EQ(turn, last + 2);
}

TEST_F(FinishTest, TheOverlayFadesInOverThreeSecondsAndTheGlowGrowsToItsAuthoredSize) {
    EXPECT_FLOAT_EQ(hero->m_DesiredScreenOverlay2Scale.x, 3);
    EXPECT_FLOAT_EQ(hero->m_DesiredScreenOverlay2Scale.y, 2);
    Press(1.0f, 2.0f);
    Frames(1);
    // Started this frame: one step of 1/90 done.
    UIImage* o2 = hero->m_ScreenOverlay2.Get();
    const float t = 1.0f / 90;
    EXPECT_NEAR(hero->m_ScreenOverlay->GetColor().a, t, 1e-4);
    EXPECT_NEAR(o2->GetColor().a, 1 - (1 - t) * (1 - t), 1e-4);
    EXPECT_NEAR(o2->GetTransform().LocalScale().x, 3 * t, 1e-4);
    Frames(44);
    EXPECT_NEAR(hero->m_ScreenOverlay->GetColor().a, 0.5f, 1e-3);
    EXPECT_NEAR(o2->GetColor().a, 0.75f, 1e-3);
    EXPECT_NEAR(o2->GetTransform().LocalScale().y, 1.0f, 1e-3);
    Frames(50);
    EXPECT_FLOAT_EQ(hero->m_ScreenOverlay->GetColor().a, 1);
    EXPECT_FLOAT_EQ(o2->GetColor().a, 1);
    EXPECT_EQ(o2->GetTransform().LocalScale(), (Vec3{3, 2, 1}));
    EXPECT_EQ(hero->m_ScreenOverlay->GetColor().r, 1) << "white";
}

TEST_F(FinishTest, ResetPageBringsBackTheStartingLookAndTheAuthoredVolumes) {
    SpriteJump* jump = hero->m_JumpingSpriteChildren.at(0).Get();
    ASSERT_NE(jump, nullptr);
    const Vec3 rest = jump->GetTransform().Position();
    Press(1.0f, 2.0f);
    jump->TriggerJump();
    Frames(120);
    ASSERT_TRUE(book->m_bFadingOutSoundOnStampingPage);
    ASSERT_FALSE(hero->m_ScreenOverlay2->IsEnabled()) << "white on the full white changes nothing";
    EXPECT_LT(Source("Loud")->Volume(), 0.8f);
    // The next stamping page's entry: the sequence dies with the old page, the init resets.
    page->DeInitPage();
    page->InitPreTurn();
    book->CallPageInitFunction(page);
    EXPECT_FALSE(hero->m_FullScreenPS->IsActiveSelf());
    EXPECT_FLOAT_EQ(FaceAlpha(), 0);
    EXPECT_FLOAT_EQ(hero->m_ScreenOverlay->GetColor().a, 0);
    EXPECT_FLOAT_EQ(hero->m_ScreenOverlay2->GetColor().a, 0);
    EXPECT_EQ(hero->m_ScreenOverlay2->GetTransform().LocalScale(), Vec3{});
    EXPECT_TRUE(hero->m_ScreenOverlay2->IsEnabled()) << "left out at full white, the glow is back for the next finish";
    EXPECT_FLOAT_EQ(Source("Loud")->Volume(), 0.8f);
    EXPECT_FLOAT_EQ(Source("Soft")->Volume(), 0.4f);
    EXPECT_EQ(jump->GetTransform().Position(), rest);
    EXPECT_FALSE(jump->m_bJumping);
    EXPECT_FLOAT_EQ(book->m_fTobbinRageUnit, 0);
    EXPECT_EQ(hero->RunningRoutineCount("CorFinishPage"), 0);
}

TEST_F(TobbinAnimTest, VolumesAreRestoredOnlyWhenTheyWereRecordedAtCreation) {
    // A list given after creation was never recorded: reset leaves it alone.
    hero->m_OriginalSoundVolumes.clear();
    Source("Loud")->SetVolume(0.1f);
    hero->ResetPage();
    EXPECT_FLOAT_EQ(Source("Loud")->Volume(), 0.1f);
}

TEST_F(TobbinAnimTest, TheHooksReachTheHeroAndDoNothingWithoutOne) {
    // The throb override sets the next-page button throbbing.
    ASSERT_NE(book->m_NextPageButtonScript.Get(), nullptr);
    page->m_OverrideNextButtonThrob.Invoke();
    EXPECT_TRUE(book->m_NextPageButtonScript->IsThrobbing());
    // Forwarders of a page whose container has no controller (the shop here) do nothing.
    StampShopPageFns* shop = GameObject::Create("ShopFns")->AddComponent<StampShopPageFns>();
    book->m_fTobbinRageUnit = 0.5f;
    shop->OnClickNextPage();
    shop->InitFn();
    EXPECT_FALSE(MyCanvas::g_Inst->IsInputBlocked());
    EXPECT_FLOAT_EQ(book->m_fTobbinRageUnit, 0.5f);
    // The farm's init resets its hero.
    hero->m_AngryHeadImage->SetColor({1, 1, 1, 1});
    page->m_InitFunction.Invoke();
    EXPECT_FLOAT_EQ(FaceAlpha(), 0);
}

} // namespace
} // namespace pb
