// One garment: dragging it, the snapping test, the glides back and into
// place, the fading of the pyjama piece it covers, the sparkle and the reset.
#include "DressUpFixture.h"
#include "platform/core/Time.h"
#include "platform/math/Quat.h"
#include <cmath>

namespace pb {
namespace {

using test::MARKER;
using test::START;
using test::ITEM;
using test::GS;
using Mode = TheBook::BOOK_MODE;
using Ev = InputEvent::Type;

constexpr float DT = 1.0f / 30.0f;

class DragClothesTest : public test::DressUpFixture {
protected:
    DragClothes& Hat() const { return *Item(ITEM::HAT); }
    GameObject& Nightcap() const { return *Hat().m_ItemToReplace.Get(); }
    float NightcapAlpha() const { return Hat().m_ItemToReplaceImage->GetColor().a; }
    float Distance(Vec2 a, Vec2 b) const { return Vec2::Distance(a, b); }
};

// Only the pivot counts: just inside the marker's rectangle places the hat,
// just outside sends it back although most of the hat lies over the marker.
struct SnapCase {
    const char* name;
    Vec2 at; // from the marker's centre; the hat's marker is 2 x 1.6 units
    bool placed;
};

class SnapTest : public DragClothesTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(SnapTest, LettingGoPlacesTheHatOnlyWithItsPivotInsideTheMarker) {
    OpenPage(Mode::READ_AND_PLAY);
    const Vec2 to = MARKER[0] + GetParam().at;
    DragTo(Hat(), to, /*bRelease*/ false);
    EXPECT_NEAR(LocalOf(Hat()).x, to.x, 1e-3f) << "the drag put the pivot under the pointer";
    EXPECT_NEAR(LocalOf(Hat()).y, to.y, 1e-3f);
    Pointer(Ev::PointerUp, to);
    EXPECT_EQ(Hat().m_eState, GetParam().placed ? GS::FINISHED : GS::RETURNING_TO_START);
    EXPECT_EQ(Hat().GetTransform().Parent()->GetGameObject()->Name(), GetParam().placed ? "Tobbin" : "Canvas");
}

INSTANTIATE_TEST_SUITE_P(Edges, SnapTest,
                         ::testing::Values(SnapCase{"Centre", {0, 0}, true},
                                           SnapCase{"JustInsideRight", {0.99f, 0}, true},
                                           SnapCase{"JustOutsideRight", {1.01f, 0}, false},
                                           SnapCase{"JustInsideTop", {0, 0.79f}, true},
                                           SnapCase{"JustOutsideTop", {0, 0.81f}, false},
                                           SnapCase{"JustOutsideBottomLeft", {-0.5f, -0.81f}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DragClothesTest, WithoutAMarkerAGarmentNeverSnaps) {
    OpenPage(Mode::READ_AND_PLAY);
    const Vec3 marker = Hat().m_DestinationMarker->GetTransform().Position();
    Hat().m_DestinationMarker = nullptr;
    Hat().GetTransform().SetPosition(marker);
    EXPECT_FALSE(Hat().AmIWhereIShouldBe());
    Hat().FinishDragging(nullptr);
    EXPECT_EQ(Hat().m_eState, GS::RETURNING_TO_START);
}

// A drag moves the garment only in read-and-play, and only while it may be
// dragged; only a drag that moves it stops the hint.
struct DragCase {
    const char* name;
    Mode mode;
    bool sentByTheBook; // gliding to its place by itself
    bool follows;
};

class DragModeTest : public DragClothesTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragModeTest, TheGarmentFollowsThePointerOnlyWhenItMayBeDragged) {
    OpenPage(GetParam().mode);
    if (GetParam().sentByTheBook) {
        Hat().GoToCorrectPosition(5.0f);
        Frames(1);
    }
    const Vec2 to{-3, -1};
    DragTo(Hat(), to, /*bRelease*/ false);
    if (GetParam().follows) {
        EXPECT_EQ(Hat().m_eState, GS::BEING_DRAGGED);
        EXPECT_LT(Distance(LocalOf(Hat()), to), 1e-3f);
    } else {
        EXPECT_NE(Hat().m_eState, GS::BEING_DRAGGED);
        EXPECT_LT(Distance(LocalOf(Hat()), START[0]), 1e-3f) << "did not move";
    }
    EXPECT_EQ(book->m_bAllowHint, !GetParam().follows);
    Pointer(Ev::PointerUp, to);
}

INSTANTIATE_TEST_SUITE_P(Modes, DragModeTest,
                         ::testing::Values(DragCase{"ReadAndPlay", Mode::READ_AND_PLAY, false, true},
                                           DragCase{"ReadOnly", Mode::READ_ONLY, false, false},
                                           DragCase{"WhileSentByTheBook", Mode::READ_AND_PLAY, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Let go elsewhere, the hat glides back at rate 2 (a fifteenth of the way on
// each 1/30 s frame), can be grabbed again on the way, and comes to rest
// exactly where it started, although the canvas stands a thousand units from
// the world origin.
TEST_F(DragClothesTest, LetGoElsewhereItGlidesBackCanBeGrabbedOnTheWayAndArrives) {
    OpenPage(Mode::READ_AND_PLAY);
    DragTo(Hat(), {0, -2});
    ASSERT_EQ(Hat().m_eState, GS::RETURNING_TO_START);
    for (int i = 0; i < 3; ++i) {
        const float before = Distance(LocalOf(Hat()), START[0]);
        Frames(1);
        EXPECT_NEAR(Distance(LocalOf(Hat()), START[0]), before * (1 - 2 * DT), 1e-3f);
    }
    EXPECT_TRUE(Hat().m_bCanDrag);
    DragTo(Hat(), {2, -3}, /*bRelease*/ false);
    EXPECT_EQ(Hat().m_eState, GS::BEING_DRAGGED) << "grabbed while on its way back";
    EXPECT_LT(Distance(LocalOf(Hat()), {2, -3}), 1e-3f);
    Pointer(Ev::PointerUp, {2, -3});
    int frames = 0;
    while (Hat().m_eState == GS::RETURNING_TO_START && frames < 300) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(Hat().m_eState, GS::IDLE) << "still returning after " << frames << " frames";
    EXPECT_EQ(Hat().GetTransform().Position(), Hat().m_StartPos);
}

TEST_F(DragClothesTest, LettingGoOfAPlacedGarmentChangesNothing) {
    OpenPage(Mode::READ_AND_PLAY);
    DragTo(Hat(), MARKER[0]);
    ASSERT_EQ(Hat().m_eState, GS::FINISHED);
    Frames(30);
    const Vec3 at = Hat().GetTransform().Position();
    book->m_OverrideNarration = nullptr; // a second answer would set it again
    Hat().FinishDragging(nullptr);
    DragTo(Hat(), {-5, -2});
    EXPECT_EQ(Hat().m_eState, GS::FINISHED);
    EXPECT_EQ(Hat().GetTransform().Position(), at);
    EXPECT_EQ(Hat().GetTransform().Parent()->GetGameObject()->Name(), "Tobbin");
    EXPECT_FALSE(book->m_OverrideNarration) << "answered once only";
    EXPECT_FALSE(Nightcap().IsActiveSelf());
}

// Placing: the hat moves under the hero keeping its place, the sound plays at
// a pitch between 0.9 and 1.1, the hat settles at rate 10 and its shadow
// flattens at rate 5; the nightcap stays whole for half of 0.75 s, fades
// linearly over the other half and is switched off on the frame the 0.75 s
// are over.
TEST_F(DragClothesTest, PlacingSettlesTheHatAndSwitchesTheNightcapOffAfterThreeQuartersOfASecond) {
    OpenPage(Mode::READ_AND_PLAY);
    const Vec2 to = MARKER[0] + Vec2{0.6f, -0.5f};
    DragTo(Hat(), to, /*bRelease*/ false);
    const Vec3 before = Hat().GetTransform().Position();
    Pointer(Ev::PointerUp, to); // that frame's update has run once in the placed state
    ASSERT_EQ(Hat().m_eState, GS::FINISHED);
    EXPECT_EQ(Hat().GetTransform().Parent()->GetGameObject()->Name(), "Tobbin");
    const Vec3 marker = Hat().m_DestinationMarker->GetTransform().Position();
    EXPECT_NEAR(Vec3::Distance(Hat().GetTransform().Position(), marker), Vec3::Distance(before, marker) * (1 - 10 * DT),
                1e-3f)
        << "the move under the hero kept its place; then one settling step";
    EXPECT_NEAR(Hat().m_ShadowScript->EffectDistance().x, 0.1f * (1 - 5 * DT), 1e-5f);
    const AudioSource& sound = *controller->m_DressUpAudioSource;
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_GE(sound.Pitch(), 0.9f);
    EXPECT_LE(sound.Pitch(), 1.1f);

    float left = DragClothes::PJ_REMOVAL_FADE_TIME - Time::DeltaTime();
    int frame = 1;
    while (left > 0) {
        ASSERT_TRUE(Nightcap().IsActiveSelf()) << "frame " << frame;
        EXPECT_NEAR(NightcapAlpha(), std::min(1.0f, 2 * left / 0.75f), 1e-4f) << "frame " << frame;
        const Color c = Hat().m_ItemToReplaceImage->GetColor();
        EXPECT_EQ(c.r, test::PYJAMA.r);
        EXPECT_EQ(c.b, test::PYJAMA.b);
        Frames(1);
        left -= Time::DeltaTime();
        ++frame;
    }
    EXPECT_EQ(frame, 23) << "0.75 s are 22.5 frames";
    EXPECT_FALSE(Nightcap().IsActiveSelf());
    EXPECT_EQ(Hat().m_fDelayHidePJ, left) << "the count stops with the fade";
}

TEST_F(DragClothesTest, SentByTheBookTheHatArrivesAndIsPlaced) {
    OpenPage(Mode::READ_AND_PLAY);
    Hat().GoToCorrectPosition(0);
    int frames = 0;
    while (Hat().m_eState == GS::AUTO_GO_TO_DEST && frames < 100) {
        const float before = Distance(LocalOf(Hat()), MARKER[0]);
        Frames(1);
        ++frames;
        if (Hat().m_eState == GS::AUTO_GO_TO_DEST) {
            EXPECT_NEAR(Distance(LocalOf(Hat()), MARKER[0]), before * (1 - 4 * DT), 1e-3f);
        }
    }
    EXPECT_EQ(Hat().m_eState, GS::FINISHED) << "placed as soon as its pivot is over the marker";
    EXPECT_TRUE(Hat().AmIWhereIShouldBe());
    EXPECT_EQ(frames, 13) << "6 units at rate 4 come within the marker's 1 unit on the 13th frame";
}

// GoToCorrectPosition with no delay starts the glide on the next frame; with
// 0.75 s the hat waits 22.5 frames.
struct DelayCase {
    const char* name;
    float delay;
    int stillFrames; // frames it stays where it is
};

class DelayTest : public DragClothesTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayTest, TheGlideStartsAfterTheDelay) {
    OpenPage(Mode::READ_AND_PLAY);
    Hat().GoToCorrectPosition(GetParam().delay);
    EXPECT_EQ(Hat().m_eState, GetParam().delay > 0 ? GS::DELAY_AUTO_GO_TO_DEST : GS::AUTO_GO_TO_DEST);
    int still = 0;
    while (Distance(LocalOf(Hat()), START[0]) < 1e-4f && still < 60) {
        Frames(1);
        ++still;
        EXPECT_FALSE(Hat().m_bCanDrag);
    }
    EXPECT_EQ(still - 1, GetParam().stillFrames);
}

INSTANTIATE_TEST_SUITE_P(Delays, DelayTest,
                         ::testing::Values(DelayCase{"None", 0, 0}, DelayCase{"Negative", -1, 0},
                                           DelayCase{"ThreeQuarters", 0.75f, 23}),
                         [](const auto& info) { return std::string(info.param.name); });

// A touch on a garment that the book is sending, waiting or gliding, leaves
// it on its way, and the hint allowed.
TEST_F(DragClothesTest, AnEndOfDragInReadOnlyLeavesASentGarmentOnItsWay) {
    for (float delay : {0.0f, 0.75f}) {
        OpenPage(Mode::READ_ONLY, false, true);
        Hat().GoToCorrectPosition(delay);
        Frames(2);
        const GS sent = Hat().m_eState;
        DragTo(Hat(), {-5, -2});
        EXPECT_FALSE(Hat().AmIWhereIShouldBe());
        EXPECT_EQ(Hat().m_eState, sent) << "delay " << delay;
        EXPECT_TRUE(book->m_bAllowHint);
        Frames(60);
        EXPECT_EQ(Hat().m_eState, GS::FINISHED) << "delay " << delay;
    }
}

TEST_F(DragClothesTest, ResetPutsTheGarmentBackAndThePyjamasWhole) {
    OpenPage(Mode::READ_AND_PLAY);
    DragTo(Hat(), MARKER[0] + Vec2{0.3f, 0.2f});
    Frames(30);
    ASSERT_FALSE(Nightcap().IsActiveSelf());
    Hat().Reset();
    EXPECT_TRUE(Nightcap().IsActiveSelf());
    const Color c = Hat().m_ItemToReplaceImage->GetColor();
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(c.g, test::PYJAMA.g) << "its colour kept";
    EXPECT_EQ(Hat().GetTransform().Parent(), &canvas->GetTransform());
    EXPECT_EQ(Hat().GetTransform().Position(), Hat().m_StartPos);
    EXPECT_EQ(Hat().m_ShadowScript->EffectDistance(), (Vec2{0.1f, -0.1f}));
    EXPECT_EQ(Hat().m_eState, GS::IDLE);
    EXPECT_EQ(Hat().m_fDelayHidePJ, -1.0f);
    Frames(5);
    EXPECT_EQ(Hat().GetTransform().Position(), Hat().m_StartPos) << "and it stays there";
    EXPECT_TRUE(Nightcap().IsActiveSelf());
}

TEST_F(DragClothesTest, ASparkleIsLeftWhereTheGarmentWentOnForTwoSeconds) {
    OpenPage(Mode::READ_AND_PLAY);
    GameObject* sparkle = GameObject::Create("Sparkle");
    sparkle->GetTransform().SetRotation(Quat::Euler(0, 0, 30));
    Hat().m_OptionalParticleSystemPrefab = sparkle;
    Transform& hero = Hat().m_ItemToReplace->GetTransform().Parent()->GetGameObject()->GetTransform();
    const int children = hero.ChildCount();
    DragTo(Hat(), MARKER[0], /*bRelease*/ false);
    const Vec3 at = Hat().GetTransform().Position();
    Pointer(Ev::PointerUp, MARKER[0]);
    ASSERT_EQ(hero.ChildCount(), children + 2) << "the hat and its sparkle";
    EXPECT_EQ(hero.GetChild(children)->GetGameObject(), Hat().GetGameObject());
    Transform* copy = hero.GetChild(children + 1);
    const Vec3 local = hero.InverseTransformPoint(at);
    EXPECT_NEAR(copy->LocalPosition().x, local.x, 1e-4f);
    EXPECT_NEAR(copy->LocalPosition().y, local.y, 1e-4f);
    EXPECT_NEAR(copy->LocalPosition().z, local.z - 0.2f, 1e-4f);
    const Vec3 turned = copy->LocalRotation() * Vec3{0, 1, 0};
    EXPECT_NEAR(turned.y, -1.0f, 1e-5f) << "half a turn about x";
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    const Ref<GameObject> alive = copy->GetGameObject();
    Frames(57); // 1.9 s after
    EXPECT_TRUE(alive);
    Frames(6);
    EXPECT_FALSE(alive) << "gone 2 s after";
}

// One frame of a tenth of a second or more puts a placed garment exactly on
// its marker: the blend factor is clamped to 1.
class TenthFrameTest : public test::DressUpFixture {
protected:
    double Dt() const override { return 0.1; }
};

TEST_F(TenthFrameTest, OneLongFramePutsThePlacedGarmentExactlyOnItsMarker) {
    OpenPage(Mode::READ_AND_PLAY);
    DragClothes& robe = *Item(ITEM::ROBE);
    PutAt(robe, MARKER[1] + Vec2{0.7f, 0.4f});
    robe.FinishDragging(nullptr);
    ASSERT_EQ(robe.m_eState, GS::FINISHED);
    Frames(1);
    EXPECT_EQ(robe.GetTransform().Position(), robe.m_DestinationMarker->GetTransform().Position());
    EXPECT_NEAR(robe.m_ShadowScript->EffectDistance().x, 0.05f, 1e-6f) << "the shadow goes half way at rate 5";
}

} // namespace
} // namespace pb
