// Timed routines: first step at once, the waits, stopping by name, and their
// death with their behaviour or its object's deactivation.
#include "platform/core/Behaviour.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "support/EngineFixture.h"
#include <vector>

namespace pb {
namespace {

// Starts coroutines on behaviours, runs a set number of frames, and checks from logs, counters and
// frame numbers when each one resumed, or that it no longer does. Calling a method such as Steps
// only makes the Routine; StartRoutine runs it up to its first co_await and keeps it under a name,
// and Frames then carries it on. Host's routines write through pointers into the test's own
// locals, which can still be read after the host is destroyed.
class Host : public Behaviour {
public:
    // Never returns, so it ends only by being stopped. A wait of 0 makes it log its id once per
    // frame.
    Routine Steps(std::vector<int>* log, int id, float wait) {
        for (int i = 0;; ++i) {
            log->push_back(id);
            co_await WaitSeconds(wait);
        }
    }
    Routine Once(int* counter) {
        ++*counter;
        co_await NextFrame();
        ++*counter;
    }
};

class RoutineTest : public test::EngineFixture {};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartingCall) {
    Host* h = GameObject::Create("h")->AddComponent<Host>();
    int n = 0;
    h->StartRoutine("Once", h->Once(&n));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(h->RunningRoutineCount("Once"), 1);
    Frames(1);
    EXPECT_EQ(n, 2);
    Frames(1);
    EXPECT_EQ(h->RunningRoutineCount("Once"), 0) << "a finished routine is gone";
}

struct WaitCase {
    double dt;
    int resumeFrame;
};
class WaitSecondsTest : public test::EngineFixture, public ::testing::WithParamInterface<WaitCase> {
    double Dt() const override { return GetParam().dt; }
};

TEST_P(WaitSecondsTest, ResumesOnTheFirstFrameThatReachesTheWaitedTime) {
    struct W : Behaviour {
        Routine R() {
            // 0.05f is slightly more than 0.05, so with dt 0.025 two frames reach it only within a
            // tolerance; a strict comparison in double would resume at frame 3.
            co_await WaitSeconds(0.05f);
            resumedAt = static_cast<int>(Time::FrameCount());
        }
        int resumedAt = -1;
    };
    W* w = GameObject::Create("w")->AddComponent<W>();
    // Started before frame 1, so FrameCount on resuming equals the frames waited: with dt 0.02,
    // two frames give 0.04, too little, and the third gives 0.06.
    w->StartRoutine("R", w->R());
    Frames(6);
    EXPECT_EQ(w->resumedAt, GetParam().resumeFrame) << "dt " << GetParam().dt;
}

// 1/60: 3 × 1/60 = 0.05 in floating point only approximately — still frame 3.
INSTANTIATE_TEST_SUITE_P(FrameSteps, WaitSecondsTest,
                         ::testing::Values(WaitCase{1.0 / 60.0, 3}, WaitCase{1.0 / 30.0, 2}, WaitCase{0.02, 3},
                                           WaitCase{0.025, 2}, WaitCase{0.1, 1}));

TEST_F(RoutineTest, StoppingANameStopsEveryRoutineOfThatNameAndNoOther) {
    Host* h = GameObject::Create("h")->AddComponent<Host>();
    Host* other = GameObject::Create("o")->AddComponent<Host>();
    std::vector<int> log;
    h->StartRoutine("Fade", h->Steps(&log, 1, 0.0f));
    h->StartRoutine("Fade", h->Steps(&log, 2, 0.0f));
    h->StartRoutine("Music", h->Steps(&log, 3, 0.0f));
    other->StartRoutine("Fade", other->Steps(&log, 4, 0.0f));
    EXPECT_EQ(h->RunningRoutineCount("Fade"), 2);
    h->StopRoutines("Fade");
    EXPECT_EQ(h->RunningRoutineCount("Fade"), 0);
    // Drops the ids logged while starting, so that what follows comes from one frame alone.
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (std::vector<int>{3, 4}));
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutinesAndInactiveObjectsStartNone) {
    GameObject* go = GameObject::Create("g");
    Host* h = go->AddComponent<Host>();
    std::vector<int> log;
    h->StartRoutine("A", h->Steps(&log, 1, 0.0f));
    go->SetActive(false);
    EXPECT_EQ(h->RunningRoutineCount("A"), 0);
    // The Routine is made but its first step never runs, or the log would hold a 2.
    h->StartRoutine("B", h->Steps(&log, 2, 0.0f));
    EXPECT_EQ(log, (std::vector<int>{1})) << "refused on an inactive object";
    go->SetActive(true);
    Frames(2);
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST_F(RoutineTest, RoutinesDieWithTheirBehaviour) {
    GameObject* go = GameObject::Create("g");
    Host* h = go->AddComponent<Host>();
    std::vector<int> log;
    h->StartRoutine("A", h->Steps(&log, 1, 0.0f));
    // h dangles once the coming frame has ended, so from here only the log is read.
    Destroy(go);
    Frames(1);
    EXPECT_EQ(log, (std::vector<int>{1, 1})) << "destruction waits for the end of the frame";
    Frames(3);
    EXPECT_EQ(log, (std::vector<int>{1, 1}));
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
    struct E : Behaviour {
        Routine R() {
            co_await EndOfFrame();
            order.push_back(2);
        }
        void LateUpdate() override { order.push_back(1); }
        std::vector<int> order;
    };
    E* e = GameObject::Create("e")->AddComponent<E>();
    Frames(1);
    // The first step stops at the await, so the log still holds just the 1 from the LateUpdate of
    // the frame before.
    e->StartRoutine("R", e->R());
    EXPECT_EQ(e->order, (std::vector<int>{1}));
    Frames(1);
    EXPECT_EQ(e->order, (std::vector<int>{1, 1, 2}));
}

TEST_F(RoutineTest, AwaitingAnAsyncLoadResumesOnceItIsDone) {
    WriteScene("P", R"({"objects": [{"name": "x"}]})");
    struct L : Behaviour {
        Routine R() {
            AsyncOperation op = SceneManager::LoadSceneAsync("P", LoadSceneMode::Additive);
            co_await op;
            seenLoaded = SceneManager::GetSceneByName("P") != nullptr;
            frame = static_cast<int>(Time::FrameCount());
        }
        bool seenLoaded = false;
        int frame = -1;
    };
    L* l = GameObject::Create("l")->AddComponent<L>();
    l->StartRoutine("R", l->R());
    // More frames than needed, so a late resumption shows as frame 2 or 3 rather than as -1.
    Frames(3);
    EXPECT_TRUE(l->seenLoaded);
    EXPECT_EQ(l->frame, 1) << "a headless load finishes at the start of the next frame";
}

} // namespace
} // namespace pb
