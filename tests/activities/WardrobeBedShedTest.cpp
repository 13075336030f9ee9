// The searching page's three figures: how one moves and where its eyes look,
// and when each appears in the four settings of voice and words.
#include "activities/AnimateTobbinTransform.h"
#include "activities/WardrobeBedShed.h"
#include "activities/WardrobeBedShedPageFns.h"
#include "narration/ReadingFixture.h"
#include "platform/core/Time.h"

namespace pb::test {
PB_REGISTER_TYPE(HookCounter)
}

namespace pb {
namespace {

using STATE = AnimateTobbinTransform::STATE;

// A figure with its markers, built by code: start and end placements, and
// eyes whose start and end looks are markers beside them.
struct Figure {
    AnimateTobbinTransform* mover = nullptr;
    Transform *start = nullptr, *end = nullptr, *eyes = nullptr, *eyesStart = nullptr, *eyesEnd = nullptr;
};

Figure MakeFigure(const std::string& name, Vec3 from, Vec3 to, float fromDeg, bool withEyes = true) {
    Figure f;
    f.start = &GameObject::Create(name + "Start")->GetTransform();
    f.start->SetPosition(from);
    f.start->SetRotation(Quat::Euler(0, 0, fromDeg));
    f.end = &GameObject::Create(name + "End")->GetTransform();
    f.end->SetPosition(to);
    GameObject* go = GameObject::Create(name);
    if (withEyes) {
        f.eyes = &GameObject::Create("Eyes", &go->GetTransform())->GetTransform();
        f.eyesStart = &GameObject::Create("EyesStart", &go->GetTransform())->GetTransform();
        f.eyesStart->SetLocalPosition({0.05f, 0.75f, 0});
        f.eyesEnd = &GameObject::Create("EyesEnd", &go->GetTransform())->GetTransform();
        f.eyesEnd->SetLocalPosition({-0.03f, 0.73f, 0});
    }
    World::Get().BeginInstantiate();
    f.mover = go->AddComponent<AnimateTobbinTransform>();
    f.mover->m_Start = f.start;
    f.mover->m_End = f.end;
    f.mover->m_Eyes = f.eyes;
    f.mover->m_EyesStartPos = f.eyesStart;
    f.mover->m_EyesEndPos = f.eyesEnd;
    World::Get().EndInstantiate();
    return f;
}

Vec3 Pos(const Figure& f) { return f.mover->GetTransform().Position(); }

// Frames of 0.05 s, so that the easing can be read at round times.
class MoverTest : public test::EngineFixture {
protected:
    double Dt() const override { return 0.05; }
    void SetUp() override {
        EngineFixture::SetUp();
        fig = MakeFigure("Bed", {10, 2, 0}, {8, 3, 0}, 80);
        Frames(1); // Start: at the start placement
    }
    Figure fig;
};

TEST_F(MoverTest, WaitsHalfTheTimeThenEasesInAndArrivesExactly) {
    EXPECT_EQ(Pos(fig), (Vec3{10, 2, 0}));
    EXPECT_NEAR(fig.mover->GetTransform().Rotation().EulerAngles().z, 80.0f, 1e-3f);
    EXPECT_EQ(fig.eyes->LocalPosition(), fig.eyesStart->LocalPosition());
    Frames(5);
    EXPECT_EQ(fig.mover->m_eState, STATE::AT_START) << "nothing moves before the trigger";
    EXPECT_EQ(Pos(fig), (Vec3{10, 2, 0}));

    fig.mover->Trigger();
    // Elapsed time after each frame, and the factor sin(pi u - pi/2) there.
    struct Step {
        int frames;
        float factor;
    };
    const Step steps[] = {{8, 0.0f}, {4, 0.70710678f}, {3, 0.98078528f}, {1, 1.0f}};
    for (const Step& s : steps) {
        Frames(s.frames);
        const Vec3 want = Vec3{10, 2, 0} + (Vec3{8, 3, 0} - Vec3{10, 2, 0}) * s.factor;
        EXPECT_NEAR(Pos(fig).x, want.x, 1e-4f) << "after " << fig.mover->m_fInternalTimer << " s";
        EXPECT_NEAR(Pos(fig).y, want.y, 1e-4f) << "after " << fig.mover->m_fInternalTimer << " s";
    }
    EXPECT_EQ(fig.mover->m_eState, STATE::AT_DESTINATION);
    EXPECT_EQ(Pos(fig), (Vec3{8, 3, 0})) << "on the frame of arrival, exactly at the end";
    EXPECT_NEAR(fig.mover->GetTransform().Rotation().EulerAngles().z, 0.0f, 1e-3f);
    EXPECT_EQ(fig.eyes->LocalPosition(), fig.eyesStart->LocalPosition()) << "the eyes start after arrival";

    // The eyes: 0.5 s with the same easing, then they stay.
    Frames(5);
    EXPECT_EQ(fig.eyes->LocalPosition(), fig.eyesStart->LocalPosition()) << "first half of the eyes' time";
    Frames(5);
    EXPECT_NEAR(fig.eyes->LocalPosition().x, fig.eyesEnd->LocalPosition().x, 1e-5f);
    EXPECT_NEAR(fig.eyes->LocalPosition().y, fig.eyesEnd->LocalPosition().y, 1e-5f);
    Frames(20);
    EXPECT_EQ(fig.eyes->LocalPosition(), fig.eyesEnd->LocalPosition());
    EXPECT_EQ(fig.mover->m_eState, STATE::AT_DESTINATION) << "the state never ends by itself";
    EXPECT_EQ(Pos(fig), (Vec3{8, 3, 0}));
}

TEST_F(MoverTest, TriggerActsOnlyAtTheStart) {
    fig.mover->Trigger();
    Frames(10);
    const float timer = fig.mover->m_fInternalTimer;
    fig.mover->Trigger();
    EXPECT_EQ(fig.mover->m_fInternalTimer, timer) << "a second trigger while moving does not restart";
    Frames(10);
    ASSERT_EQ(fig.mover->m_eState, STATE::AT_DESTINATION);
    fig.mover->Trigger();
    EXPECT_EQ(fig.mover->m_eState, STATE::AT_DESTINATION);
    fig.mover->Reset();
    EXPECT_EQ(fig.mover->m_eState, STATE::AT_START);
    EXPECT_EQ(Pos(fig), (Vec3{10, 2, 0}));
    EXPECT_EQ(fig.eyes->LocalPosition(), fig.eyesStart->LocalPosition());
}

// GoToEndPos shows the figure at its end without changing its state; a later
// trigger makes it jump back to the start and move again.
TEST_F(MoverTest, GoToEndPosThenTriggerJumpsBackAndMovesAgain) {
    fig.mover->GoToEndPos();
    EXPECT_EQ(Pos(fig), (Vec3{8, 3, 0}));
    EXPECT_EQ(fig.eyes->LocalPosition(), fig.eyesEnd->LocalPosition());
    EXPECT_EQ(fig.mover->m_eState, STATE::AT_START);
    Frames(3);
    EXPECT_EQ(Pos(fig), (Vec3{8, 3, 0})) << "it stays there while at the start";
    fig.mover->Trigger();
    Frames(1);
    EXPECT_EQ(Pos(fig), (Vec3{10, 2, 0})) << "back at the start on the first frame of the move";
    Frames(15);
    EXPECT_EQ(Pos(fig), (Vec3{8, 3, 0}));
}

TEST_F(MoverTest, AFigureWithoutEyesMovesAndStays) {
    Figure plain = MakeFigure("Plain", {0, 0, 0}, {1, 0, 0}, 0, false);
    Frames(1);
    plain.mover->Trigger();
    Frames(16);
    EXPECT_EQ(plain.mover->m_eState, STATE::AT_DESTINATION);
    EXPECT_EQ(Pos(plain), (Vec3{1, 0, 0}));
    Frames(30);
    EXPECT_EQ(Pos(plain), (Vec3{1, 0, 0}));
    EXPECT_EQ(plain.mover->GetTransform().ChildCount(), 0);
}

// The reading book of the narration tests, its page read in three passages
// of one second each, with the page's controller and its three figures.
class AppearanceTest : public test::ReadingFixture {
protected:
    void SetUp() override {
        ReadingFixture::SetUp();
        GiveClips(1.0f, 1.0f, 1.0f);
        GameObject* go = GameObject::Create("WardrobeBedShed");
        wbs = go->AddComponent<WardrobeBedShed>();
        const char* names[] = {"Wardrobe", "Bed", "Shed"};
        for (int i = 0; i < 3; ++i) figures[i] = MakeFigure(names[i], {static_cast<float>(i), 0, 0}, {static_cast<float>(i), 1, 0}, 0);
        wbs->m_WardrobeTobbin = figures[0].mover;
        wbs->m_BedTobbin = figures[1].mover;
        wbs->m_ShedTobbin = figures[2].mover;
        fns = GameObject::Create("Fns")->AddComponent<WardrobeBedShedPageFns>();
        Frames(1);
    }
    // The page opened as at the end of its turn; then frames for `seconds`,
    // with the next-text button pressed at the times given. The time after
    // the opening at which each figure started moving, or -1.
    std::array<float, 3> Run(float seconds, std::vector<float> presses = {}) {
        fns->WardrobePageInitFunction();
        OpenPage();
        std::array<float, 3> at{-1, -1, -1};
        const int n = static_cast<int>(seconds * 30.0f);
        for (int f = 1; f <= n; ++f) {
            const float t = static_cast<float>(f) / 30.0f;
            if (!presses.empty() && t >= presses.front() - 1e-4f) {
                book->OnClickTextBoxButton();
                presses.erase(presses.begin());
            }
            Frames(1);
            for (int k = 0; k < 3; ++k)
                if (at[static_cast<size_t>(k)] < 0 && figures[k].mover->m_eState != STATE::AT_START) at[static_cast<size_t>(k)] = t;
        }
        return at;
    }
    WardrobeBedShed* wbs = nullptr;
    WardrobeBedShedPageFns* fns = nullptr;
    Figure figures[3];
};

struct Setting {
    const char* name;
    bool voice, words;
    float pageClip;              // length of the whole-page clip; 0: none
    std::vector<float> presses;  // next-text presses (voice off, words on)
    std::array<float, 3> from, to; // when each figure is triggered; -1: never
};

void PrintTo(const Setting& s, std::ostream* os) { *os << s.name; }

class AppearanceSettingTest : public AppearanceTest, public ::testing::WithParamInterface<Setting> {};

// Voice and words: the passages (the shed half a second into the third);
// voice only: the whole-page clip at 0, 1.5 and 3.3 s; words only: the
// reader's steps; neither: at once, after 1.5 s and after 3 s. With only the
// voice nothing moves until the page's clip plays. Each passage
// here lasts 1 s; the book moves on two frames after a passage ends.
TEST_P(AppearanceSettingTest, FiguresComeWhenTheirMomentComes) {
    const Setting& s = GetParam();
    book->m_bWantVoice = s.voice;
    book->m_bWantText = s.words;
    page->m_Narration = s.pageClip > 0 ? test::ToneClip("narration/page", s.pageClip) : nullptr;
    const std::array<float, 3> at = Run(5.0f, s.presses);
    const char* names[] = {"wardrobe", "bed", "shed"};
    for (size_t k = 0; k < 3; ++k) {
        if (s.from[k] < 0) {
            EXPECT_LT(at[k], 0.0f) << names[k] << " should never come";
            continue;
        }
        EXPECT_GE(at[k], s.from[k] - 1e-3f) << names[k] << " too early";
        EXPECT_LE(at[k], s.to[k] + 1e-3f) << names[k] << " too late";
    }
}

constexpr float FRAME = 1.0f / 30.0f;
INSTANTIATE_TEST_SUITE_P(
    Settings, AppearanceSettingTest,
    ::testing::Values(
        Setting{"VoiceAndWords", true, true, 3.0f, {}, {FRAME, 1.0f, 2.5f}, {FRAME, 1.0f + 3 * FRAME, 2.5f + 6 * FRAME}},
        Setting{"VoiceOnly", true, false, 4.0f, {}, {FRAME, 1.5f, 3.3f}, {FRAME, 1.5f + 2 * FRAME, 3.3f + 2 * FRAME}},
        Setting{"VoiceOnlyWithoutItsClip", true, false, 0.0f, {}, {-1, -1, -1}, {-1, -1, -1}},
        Setting{"VoiceOnlyShortClip", true, false, 3.2f, {}, {FRAME, 1.5f, -1}, {FRAME, 1.5f + 2 * FRAME, -1}},
        Setting{"WordsOnly", false, true, 3.0f, {1.0f, 2.0f}, {FRAME, 1.0f, 2.0f}, {FRAME, 1.0f + FRAME, 2.0f + FRAME}},
        Setting{"Neither", false, false, 3.0f, {}, {FRAME, 1.5f, 3.0f}, {FRAME, 1.5f + 2 * FRAME, 3.0f + 2 * FRAME}}),
    [](const auto& info) { return std::string(info.param.name); });

// The page's init hook puts every figure back, so each visit replays them;
// and nothing is triggered while the page turns.
TEST_F(AppearanceTest, EachVisitStartsOverAndNothingMovesDuringTheTurn) {
    book->m_bWantVoice = book->m_bWantText = false;
    const std::array<float, 3> first = Run(4.0f);
    ASSERT_GT(first[2], 0.0f);
    for (const Figure& f : figures) EXPECT_EQ(Pos(f), f.end->Position());

    book->m_bTurningForward = true; // a turn onto the page has begun
    fns->WardrobePageInitFunction();
    for (const Figure& f : figures) {
        EXPECT_EQ(f.mover->m_eState, STATE::AT_START);
        EXPECT_EQ(Pos(f), f.start->Position());
        EXPECT_EQ(f.eyes->LocalPosition(), f.eyesStart->LocalPosition());
    }
    EXPECT_EQ(wbs->m_fVoiceOffAnimTimer, 0.0f);
    Frames(60);
    for (const Figure& f : figures) EXPECT_EQ(f.mover->m_eState, STATE::AT_START) << "moved during the turn";
    EXPECT_EQ(wbs->m_fVoiceOffAnimTimer, 0.0f);
    book->m_bTurningForward = false;
    Frames(1);
    EXPECT_EQ(figures[0].mover->m_eState, STATE::MOVING_TO_DEST) << "the first frame after the turn";
}

TEST_F(AppearanceTest, GoToEndPosAllShowsEveryFigureAtItsEnd) {
    STATE before[3];
    for (int k = 0; k < 3; ++k) before[k] = figures[k].mover->m_eState;
    wbs->GoToEndPosAll();
    for (int k = 0; k < 3; ++k) {
        const Figure& f = figures[k];
        EXPECT_EQ(Pos(f), f.end->Position());
        EXPECT_EQ(f.eyes->LocalPosition(), f.eyesEnd->LocalPosition());
        EXPECT_EQ(f.mover->m_eState, before[k]) << "the state is left as it was";
    }
}

} // namespace
} // namespace pb
