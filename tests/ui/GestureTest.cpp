// Swipes and long presses told apart from the pointer's path and timing, on
// a 320 x 180 screen (a tenth of it: 32 pixels across, 18 up or down), one
// frame a thirtieth of a second.
#include "ui/UiFixture.h"

#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"

#include <string>
#include <vector>

namespace pb {
namespace {

using test::UiTest;
using G = PointerEventData::Gesture;

const char* Name(G g) {
    switch (g) {
    case G::None: return "None";
    case G::LongPress: return "LongPress";
    case G::SwipeLeft: return "SwipeLeft";
    case G::SwipeRight: return "SwipeRight";
    case G::SwipeUp: return "SwipeUp";
    case G::SwipeDown: return "SwipeDown";
    }
    return "?";
}

class GestureTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Canvas* canvas = MakeCanvas("Canvas");
        // A page under the whole screen, whose trigger writes down what each release amounted to.
        UIImage* page = Box("Page", canvas->GetGameObject(), {0, 0}, {0, 0}, {0, 0}, {16, 9}, Color::White());
        page->GetGameObject()
            ->AddComponent<EventTrigger>()
            ->Entry(EventTrigger::POINTER_UP)
            .AddListener(page, [this](const PointerEventData& e) { releases.push_back(e.gesture); });
    }
    // Every gesture noted, by the frame it came on (counted from the press).
    struct Seen {
        int frame;
        G gesture;
    };
    void Note(int frame) {
        if (const PointerEventData* g = EventSystem::FrameGesture()) seen.push_back({frame, g->gesture});
    }
    // Pressed at `from`, moved in even steps to `to` on each following frame, let go `frames` frames after the press.
    void Stroke(Vec2 from, Vec2 to, int frames, int button = 0) {
        Press(from, button);
        Note(0);
        for (int k = 1; k < frames; ++k) {
            MoveTo(from + (to - from) * (static_cast<float>(k) / static_cast<float>(frames - 1 > 0 ? frames - 1 : 1)));
            Note(k);
        }
        Release(to, button);
        Note(frames);
    }
    std::vector<Seen> seen;
    std::vector<G> releases;
};

struct StrokeCase {
    const char* name;
    Vec2 from, to;
    int frames;
    int button;
    G expect;
};

class SwipeTest : public GestureTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(SwipeTest, TheStrokeIsTheGestureItShouldBe) {
    const StrokeCase& c = GetParam();
    Stroke(c.from, c.to, c.frames, c.button);
    if (c.expect == G::None) {
        EXPECT_TRUE(seen.empty()) << "noted " << Name(seen.front().gesture) << " on frame " << seen.front().frame;
    } else {
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_STREQ(Name(seen[0].gesture), Name(c.expect));
        EXPECT_EQ(seen[0].frame, c.frames) << "noted at the release";
    }
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_STREQ(Name(releases[0]), Name(c.button == 0 ? c.expect : G::None)) << "what the release's handler saw";
    Frame();
    EXPECT_EQ(EventSystem::FrameGesture(), nullptr) << "a gesture belongs to its own frame";
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, SwipeTest,
    ::testing::Values(StrokeCase{"RightToLeftIsSwipeLeft", {250, 90}, {150, 90}, 6, 0, G::SwipeLeft},
                      StrokeCase{"LeftToRightIsSwipeRight", {70, 90}, {170, 95}, 6, 0, G::SwipeRight},
                      StrokeCase{"BottomToTopIsSwipeUp", {160, 10}, {162, 60}, 6, 0, G::SwipeUp},
                      StrokeCase{"TopToBottomIsSwipeDown", {160, 170}, {160, 120}, 6, 0, G::SwipeDown},
                      StrokeCase{"JustATenthAcross", {200, 90}, {168, 90}, 3, 0, G::SwipeLeft},
                      StrokeCase{"ShortOfATenthAcross", {200, 90}, {170, 90}, 3, 0, G::None},
                      // Up and down need a tenth of the height, less than a tenth of the width.
                      StrokeCase{"ATenthOfTheHeightUp", {160, 10}, {160, 29}, 3, 0, G::SwipeUp},
                      StrokeCase{"LetGoWithinHalfASecond", {250, 90}, {150, 90}, 15, 0, G::SwipeLeft},
                      StrokeCase{"TooSlow", {250, 90}, {150, 90}, 16, 0, G::None},
                      StrokeCase{"SlantedWithinThirtyDegrees", {250, 90}, {150, 140}, 6, 0, G::SwipeLeft},
                      StrokeCase{"TooSlanted", {250, 60}, {190, 110}, 6, 0, G::None},
                      StrokeCase{"ATapIsNone", {160, 90}, {160, 90}, 1, 0, G::None},
                      StrokeCase{"NotThePrimaryButton", {250, 90}, {150, 90}, 6, 1, G::None}),
    [](const ::testing::TestParamInfo<StrokeCase>& i) { return std::string(i.param.name); });

struct HoldCase {
    const char* name;
    int frames;  // held before it is let go
    float drift; // pixels the pointer strays meanwhile
    bool longPress;
};

class LongPressTest : public GestureTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(LongPressTest, AStillPressOfASecondIsALongPressWhileHeld) {
    const HoldCase& c = GetParam();
    const Vec2 at{160, 90};
    Press(at);
    Note(0);
    for (int k = 1; k < c.frames; ++k) {
        MoveTo(at + Vec2{c.drift * static_cast<float>(k % 2), 0});
        Note(k);
    }
    Release(at);
    Note(c.frames);
    if (!c.longPress) {
        EXPECT_TRUE(seen.empty()) << "noted " << Name(seen.front().gesture) << " on frame " << seen.front().frame;
        return;
    }
    ASSERT_EQ(seen.size(), 1u) << "once, not again at the release";
    EXPECT_STREQ(Name(seen[0].gesture), "LongPress");
    EXPECT_EQ(seen[0].frame, 30) << "on the frame a second after the press, while held";
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_STREQ(Name(releases[0]), "LongPress");
}

INSTANTIATE_TEST_SUITE_P(Holds, LongPressTest,
                         ::testing::Values(HoldCase{"ASecondHeldStill", 40, 0, true},
                                           HoldCase{"ASecondWithAShake", 40, 6, true},
                                           HoldCase{"LetGoJustBefore", 29, 0, false},
                                           HoldCase{"HeldButWandering", 40, 12, false}),
                         [](const ::testing::TestParamInfo<HoldCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace pb
