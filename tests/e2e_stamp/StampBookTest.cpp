// The real book's farm stamping page, end to end: Tobbin tapped by the
// reader's taps until full rage, the effects at full rage, the finish that
// turns the page only once the magic spell has ended, a fresh start when the
// page is entered again, and Tobbin in the picture the book turns away.
#include "activities/RageMeter.h"
#include "activities/SpriteJump.h"
#include "activities/StampEvents.h"
#include "activities/TobbinAnim.h"
#include "book/MyCanvas.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/TextureAsset.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include "render/GoldenImage.h"
#include "support/AllocationCounter.h"
#include "support/BookDriver.h"

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150;

void TurnWith(BookDriver& d, const std::string& button, PID expect, int frames = TURN_FRAMES) {
    ASSERT_TRUE(d.Click(button));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(expect); }, frames))
        << button << ": expected to rest on " << PageName(expect) << ", on " << PageName(d.PageId());
}

class StampBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(d.started());
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
        TurnWith(d, "ReadOnlyButton", PageId("BED"));
        ASSERT_TRUE(d.ReadOnTo("STAMP_FARMER")) << "on " << d.PageName();
        book = d.Book();
        hero = book->GetTobbinAnimScriptForPage(PageId("STAMP_FARMER"));
        ASSERT_NE(hero, nullptr);
        fx = hero->GetGameObject()->GetComponentInChildren<StampEvents>();
        ASSERT_NE(fx, nullptr);
    }
    float Rage() const { return book->m_fTobbinRageUnit; }
    // A tap on Tobbin as the reader makes it, then a frame's pause: 7.5 taps a second.
    void TapTobbin() {
        ASSERT_TRUE(d.Click("TapArea"));
        d.Frames(2);
    }
    std::vector<SpriteJump*> Sheep() const {
        std::vector<SpriteJump*> v;
        for (auto& r : hero->m_JumpingSpriteChildren) v.push_back(r.Get());
        return v;
    }

    BookDriver d;
    TheBook* book = nullptr;
    TobbinAnim* hero = nullptr;
    StampEvents* fx = nullptr;
};

TEST_F(StampBookTest, TappedToFullRageThenTheFinishTurnsOnlyOnceTheSpellHasEnded) {
    // At rest: only the farm's hero is out, stamping slowly, calm.
    for (PID p : {PageId("STAMP_FLORIST"), PageId("STAMP_SHOP"), PageId("STAMP_FRUSTRATION")})
        EXPECT_FALSE(book->GetTobbinContainerForPage(p)->IsActiveSelf()) << PageName(p);
    EXPECT_TRUE(hero->GetGameObject()->IsActiveInHierarchy());
    EXPECT_TRUE(hero->m_SpriteAnimator->GetBool("Stamp"));
    EXPECT_TRUE(hero->m_ShadowAnimator->GetBool("Stamp"));
    EXPECT_FLOAT_EQ(Rage(), 0);
    EXPECT_FLOAT_EQ(hero->m_AngryHeadImage->GetColor().a, 0);
    ASSERT_EQ(Sheep().size(), 4u);
    bool thumped = false;
    for (int i = 0; i < 45; ++i) {
        d.Frame();
        thumped = thumped || fx->m_StampSound->IsPlaying();
    }
    EXPECT_TRUE(thumped) << "a stamp a second at rest";
    EXPECT_NEAR(fx->m_StampSound->Volume(), 0.2f, 1e-5);
    EXPECT_FLOAT_EQ(hero->m_SpriteAnimator->Speed(), 0.5f);

    // Tapped until full rage.
    int taps = 0;
    while (!book->FullRageAchieved() && taps < 100) {
        TapTobbin();
        ++taps;
    }
    ASSERT_TRUE(book->FullRageAchieved()) << "after " << taps << " taps";
    EXPECT_GE(taps, 12) << "a tenth a tap less the drain, then a second at the top";
    EXPECT_FALSE(book->m_bAllowHint);
    // Held there for a second more: everything at full rage.
    for (int i = 0; i < 10; ++i) TapTobbin();
    const float rage = Rage();
    EXPECT_GT(rage, 0.95f);
    EXPECT_NEAR(hero->m_SpriteAnimator->Speed(), 2 * rage + 0.5f, 0.02f);
    EXPECT_NEAR(hero->m_AngryHeadImage->GetColor().a, 0.75f * rage + 0.25f, 0.02f);
    for (SpriteJump* s : Sheep()) EXPECT_NEAR(s->m_MyChildSheep->GetColor().a, 0.7f, 1e-5) << s->GetGameObject()->Name();
    EXPECT_TRUE(fx->m_WhistleSound->IsPlaying());
    EXPECT_NEAR(fx->m_WhistleSound->Volume(), rage * rage, 0.02f);
    EXPECT_GT(fx->m_WhistleSound->Pitch(), 0.6f);
    EXPECT_TRUE(fx->m_TrainSound->IsPlaying());
    EXPECT_GE(fx->m_LeftEar->EmissionRate(), 20 * rage);
    EXPECT_GT(fx->m_LeftEar->ParticleCount(), 0);
    EXPECT_TRUE(fx->m_EnableOnMaxRage->IsActiveSelf());
    const RageMeter* meter = hero->GetGameObject()->GetComponentInChildren<RageMeter>();
    ASSERT_NE(meter, nullptr);
    EXPECT_NEAR(meter->m_TheBar->OffsetMin().x, 51.737f - 5.138f * Rage(), 0.05f);

    // The next-page button: the finish, not a turn.
    ASSERT_TRUE(d.Click("NextPageButton"));
    EXPECT_EQ(book->m_eTurningState, TheBook::TURNING_STATE::IDLE);
    EXPECT_TRUE(MyCanvas::g_Inst->IsInputBlocked());
    EXPECT_FALSE(book->m_TheTextBox->IsActiveSelf());
    int frames = 2, spellFrom = -1, spellTo = -1, turn = -1;
    for (; frames < 400 && turn < 0; ++frames) {
        d.Frame();
        const bool spell = hero->m_MagicSpellSound->IsPlaying();
        if (spell && spellFrom < 0) spellFrom = frames;
        if (!spell && spellFrom >= 0 && spellTo < 0) spellTo = frames;
        if (book->m_eTurningState != TheBook::TURNING_STATE::IDLE || book->m_bTurningForward) turn = frames;
        if (turn < 0) {
            EXPECT_EQ(d.PageId(), PageId("STAMP_FARMER"));
            EXPECT_FLOAT_EQ(Rage(), 1.0f) << frames;
        }
        if (frames == 60) {
            EXPECT_TRUE(hero->m_FullScreenPS->IsActiveSelf());
            EXPECT_GT(hero->m_ScreenOverlay->GetColor().a, 0.5f);
        }
    }
    ASSERT_GT(turn, 0);
    ASSERT_GT(spellFrom, 0);
    EXPECT_NEAR(spellFrom / 30.0f, 2.5f, 0.1f) << "half a second before three seconds at the top are over";
    // The spell ends in the mix at the end of a frame; the next frame asks for the turn.
    EXPECT_EQ(turn, spellTo + 1);
    EXPECT_NEAR((spellTo - spellFrom) / 30.0f, hero->m_MagicSpellSound->Clip()->Length(), 0.1f);
    EXPECT_FLOAT_EQ(hero->m_ScreenOverlay->GetColor().a, 1.0f) << "white by then";
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PageId("FARMER_2")); }, TURN_FRAMES));
    EXPECT_FALSE(hero->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(book->m_bFadingOutSoundOnStampingPage);
    EXPECT_FALSE(MyCanvas::g_Inst->IsInputBlocked());

    // Back onto the page: a fresh start.
    TurnWith(d, "PrevPageButton", PageId("STAMP_FARMER"));
    EXPECT_FLOAT_EQ(Rage(), 0);
    EXPECT_FLOAT_EQ(hero->m_AngryHeadImage->GetColor().a, 0);
    EXPECT_FLOAT_EQ(hero->m_ScreenOverlay->GetColor().a, 0);
    EXPECT_FLOAT_EQ(hero->m_ScreenOverlay2->GetColor().a, 0);
    EXPECT_FALSE(hero->m_FullScreenPS->IsActiveSelf());
    EXPECT_FLOAT_EQ(fx->m_TrainSound->Volume(), 0.65f) << "as authored";
    for (SpriteJump* s : Sheep()) EXPECT_NEAR(s->m_MyChildSheep->GetColor().a, 0, 0.05f);
}

// The finish fades the page to white, and the page's round buttons (disabled
// all through it) fade with it instead of standing out on the white; the next
// page has them back as they were.
TEST_F(StampBookTest, TheRoundButtonsFadeWithThePage) {
    std::vector<UIImage*> buttons;
    for (const Ref<GameObject>& b :
         {book->m_NextPageButton, book->m_PrevPageButton, book->m_HomeButton, book->m_PauseButton})
        if (b->IsActiveInHierarchy()) buttons.push_back(b->GetComponent<UIImage>());
    ASSERT_EQ(buttons.size(), 4u);
    ASSERT_TRUE(d.Click("NextPageButton"));
    bool shot = false, whiteChecked = false;
    float seenOverlay = 0;
    for (int f = 0; !book->m_bTurningForward && book->m_eTurningState == TheBook::TURNING_STATE::IDLE; ++f) {
        ASSERT_LT(f, 10 * 30) << "no turn";
        d.Frame();
        const float white = hero->m_ScreenOverlay->GetColor().a;
        seenOverlay = std::max(seenOverlay, white);
        for (const UIImage* b : buttons)
            EXPECT_NEAR(b->GetColor().a, 1.0f - white, 0.02f) << b->GetGameObject()->Name() << " at white " << white;
        if (!shot && white >= 0.5f) {
            RenderDevice* device = RenderSystem::Device();
            ASSERT_NE(device, nullptr);
            device->SetTarget(nullptr);
            WriteActual(device->ReadPixels(), "e2e_stamp", "finish_mid_fade.png");
            shot = true;
        }
        if (!whiteChecked && white >= 1.0f) {
            // At full white the glow is left out (it is white on white): the
            // screen must still be all white, with nothing left of the glow
            // or the page where the last frames drew them.
            RenderDevice* device = RenderSystem::Device();
            ASSERT_NE(device, nullptr);
            device->SetTarget(nullptr);
            const Image screen = device->ReadPixels();
            int notWhite = 0;
            for (int y = 0; y < screen.Height(); ++y)
                for (int x = 0; x < screen.Width(); ++x) {
                    const Rgba8 p = screen.Pixel(x, y);
                    notWhite += p.r != 255 || p.g != 255 || p.b != 255;
                }
            EXPECT_EQ(notWhite, 0) << "of " << screen.Width() * screen.Height() << " pixels, at frame " << f;
            whiteChecked = true;
        }
    }
    EXPECT_FLOAT_EQ(seenOverlay, 1.0f);
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PageId("FARMER_2")); }, TURN_FRAMES));
    for (const UIImage* b : buttons) {
        if (b->GetGameObject()->IsActiveInHierarchy()) {
            EXPECT_FLOAT_EQ(b->GetColor().a, 1.0f) << b->GetGameObject()->Name();
        }
    }
}

TEST_F(StampBookTest, TobbinIsInThePictureTurnedAwayBackwards) {
    d.Frames(10);
    ASSERT_TRUE(d.Click("PrevPageButton"));
    ASSERT_TRUE(d.RunUntil([&] { return book->m_bTurningBackward; }, TURN_FRAMES));
    EXPECT_FALSE(hero->GetGameObject()->IsActiveSelf()) << "the hero left with his page";
    RenderDevice* device = RenderSystem::Device();
    ASSERT_NE(device, nullptr);
    const Image& leaf = book->m_RT1->Pixels(*device);
    ASSERT_EQ(leaf.Width(), 1920);
    // His purple robe over the grass of the bare picture, at his knees.
    const Rgba8 robe = leaf.Pixel(960, 880);
    EXPECT_GT(robe.b, 170) << int(robe.r) << "," << int(robe.g) << "," << int(robe.b);
    EXPECT_LT(robe.g, 130);
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PageId("FARMER_1")); }, TURN_FRAMES));
}

TEST_F(StampBookTest, SteadyFramesAllocateNothingAtRestAndAtFullRage) {
    // A frame at rest, and one with every effect going (train, cries, stars,
    // hops, steam), held at the top as a stream of taps holds it. Each effect
    // starts on its own timer and steps through its pictures, and particles
    // come in every turn of their pictures; sixteen seconds see each effect
    // started and every picture, in every turn, drawn once.
    auto hold = [&](float rage, int frames) {
        for (int i = 0; i < frames; ++i) {
            book->m_fTobbinRageUnit = rage;
            if (rage < 1) book->m_fTimeInMaxRage = 0;
            d.Frame();
        }
    };
    hold(0, 240);
    {
        AllocationCounter count;
        hold(0, 60);
        EXPECT_EQ(count.Count(), 0u) << "at rest";
    }
    hold(1, 480);
    ASSERT_TRUE(book->FullRageAchieved());
    AllocationCounter count;
    hold(1, 60);
    EXPECT_EQ(count.Count(), 0u) << "at full rage";
    EXPECT_TRUE(fx->m_TrainSound->IsPlaying());
}

} // namespace
} // namespace pb::test
