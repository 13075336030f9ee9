// Animator state machines from controller files: triggers, bools, exit
// times, transitions that count as no named state, speed, events and the
// values clips drive.
#include "platform/anim/Animator.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "support/EngineFixture.h"
#include "platform/app/ContentCheck.h"
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace pb {
namespace {

// Empty on purpose: the tests compare sprites by pointer, so an asset needs nothing but its
// identity.
class TestSprite : public Asset {};
struct DecodedTestSprite : DecodedAsset {};
// Written by the decode callback in whatever thread runs it and read by the test once loading is
// done. A default-constructed id stands for no thread, so it doubles as "nothing was decoded".
std::thread::id g_SpriteDecodedOn;

// Stands for the behaviours that animation drives and calls (an image, the
// stamping hero's effects).
class Puppet : public Behaviour {
public:
    // The strings are what controller files write under "property" and "method". m_fAmount is
    // bound straight to its field, while color and sprite go through their getter and setter.
    // Renaming a string here breaks the JSON in the tests below, whose curves and events would no
    // longer bind.
    static void Reflect(TypeBuilder<Puppet>& t) {
        t.Field("m_fAmount", &Puppet::m_fAmount)
            .Property("color", &Puppet::color, &Puppet::SetColor)
            .Property("sprite", &Puppet::sprite, &Puppet::SetSprite)
            .Method("EventStamp", &Puppet::EventStamp)
            .Method("Add", &Puppet::Add);
    }
    void EventStamp() {
        ++stamps;
        stampTimes.push_back(Time::GetTime());
    }
    // Takes the event's "arg" from the controller file. Adding it up, rather than storing it, lets
    // a test see both the value passed and the number of calls: two events with arg 3 give 6.
    void Add(int n) { added += n; }
    Color color() const { return m_Color; }
    void SetColor(const Color& c) {
        m_Color = c;
        ++colorSets;
    }
    std::shared_ptr<TestSprite> sprite() const { return m_Sprite; }
    void SetSprite(const std::shared_ptr<TestSprite>& s) { m_Sprite = s; }

    float m_fAmount = 0;
    Color m_Color;
    std::shared_ptr<TestSprite> m_Sprite;
    // Running totals over the life of the object. A test that wants a fresh count must set them
    // back itself, as the long-frame test does with stamps.
    int stamps = 0, added = 0, colorSets = 0;
    std::vector<float> stampTimes;
};
// Makes the type known by the name "Puppet", which the scenes give as "type" and the curves as
// "component".
PB_REGISTER_TYPE(Puppet)

// The book's turn: a trigger starts a one-second state, which goes back to
// "Idle" at its end; both transitions take 0.1 s.
const char* TURN_CONTROLLER = R"({
  "parameters": [{"name": "TurnForwards", "type": "trigger"}, {"name": "Stamp", "type": "bool"}],
  "layers": [{"name": "Base", "default": "Idle",
    "states": [{"name": "Idle", "clip": "Rest"}, {"name": "Turn Page Forwards", "clip": "Turn"},
               {"name": "Stamping", "clip": "StampLoop"}],
    "transitions": [
      {"from": "Idle", "to": "Turn Page Forwards", "duration": 0.1, "conditions": [{"trigger": "TurnForwards"}]},
      {"from": "Turn Page Forwards", "to": "Idle", "exitTime": 1.0, "duration": 0.1},
      {"from": "Idle", "to": "Stamping", "conditions": [{"bool": "Stamp"}]},
      {"from": "Stamping", "to": "Idle", "exitTime": 1.0, "conditions": [{"bool": "Stamp", "value": false}]}]}],
  "clips": {
    "Rest": {"length": 1, "loop": true, "curves": [{"component": "Puppet", "property": "m_fAmount", "keys": [[0, 0]]}]},
    "Turn": {"length": 1, "curves": [{"component": "Puppet", "property": "m_fAmount", "keys": [[0, 0], [1, 1]]}],
             "events": [{"time": 0.5, "method": "EventStamp"}]},
    "StampLoop": {"length": 0.4, "loop": true, "events": [{"time": 0.2, "method": "EventStamp"}]}}})";

// Loads a one-object scene with a given controller and then steps frames. The frame counts in the
// tests assume 1/30 s a frame, except where a subclass overrides Dt().
class AnimatorTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AssetTypeInfo t;
        t.name = "TestSprite";
        t.type = typeid(TestSprite);
        // The bytes are ignored, so a sprite file may hold any text. The thread is noted here
        // because decoding is the half of a load that can leave the main thread.
        t.decode = [](std::vector<uint8_t>&&, const std::string&, std::string&) {
            g_SpriteDecodedOn = std::this_thread::get_id();
            return std::unique_ptr<DecodedAsset>(std::make_unique<DecodedTestSprite>());
        };
        // Each finalized file becomes a separate object, so pointer equality is enough to tell
        // "art/a.spr" from "art/b.spr".
        t.finalize = [](std::unique_ptr<DecodedAsset>, const std::string&, std::string&) {
            return std::shared_ptr<Asset>(std::make_shared<TestSprite>());
        };
        Assets::RegisterType(t);
    }

    // One object "Hero" with an animator on the controller and a Puppet,
    // and a child "Arm/Hand" with a Puppet of its own.
    GameObject* Load(const std::string& controller, float speed = 1) {
        // The controller goes to the same path each time, so the expected error texts can name
        // "anim/Test.json" whatever the case.
        WriteFile("anim/Test.json", controller);
        WriteScene("S", R"({"objects": [{"name": "Hero", "components": [
            {"type": "Animator", "fields": {"m_Controller": "anim/Test.json", "m_fSpeed": )" +
                            std::to_string(speed) + R"(}}, {"type": "Puppet"}],
            "children": [{"name": "Arm", "children": [{"name": "Hand", "components": [{"type": "Puppet"}]}]}]}]})");
        // The load is synchronous: when it returns, problems in the controller and its bindings
        // are already logged, and tests read Errors() before running a frame.
        Scene* s = SceneManager::LoadScene("S", LoadSceneMode::Single);
        // On failure m_Hero is left unset and null is returned. Callers must assert on the result
        // first, because Anim() and HeroPuppet() dereference m_Hero without a check.
        if (!s || s->RootCount() != 1) return nullptr;
        m_Hero = s->GetRoot(0);
        return m_Hero;
    }
    Animator& Anim() { return *m_Hero->GetComponent<Animator>(); }
    Puppet& HeroPuppet() { return *m_Hero->GetComponent<Puppet>(); }
    // Joins the texts of one level, a newline after each, so that a test can search them all with
    // one find(). An empty result means nothing was logged at that level.
    std::string Log(Debug::Level level) const {
        std::string all;
        for (auto& l : Debug::Lines())
            if (l.level == level) all += l.text + "\n";
        return all;
    }
    std::string Errors() const { return Log(Debug::Level::Error); }
    // Frames until the current state's hash is `hash`, at most `limit`; the
    // hash seen in each frame goes to `seen`.
    int FramesUntil(int hash, int limit, std::vector<int>* seen = nullptr) {
        // A frame is run before the first look. This matters when waiting for Idle from Idle: the
        // first frame takes the trigger and the hash becomes 0, so the wait does not end at once.
        // The matching frame is counted and recorded too; -1 means the limit was reached.
        for (int n = 1; n <= limit; ++n) {
            Frames(1);
            int h = Anim().GetCurrentStateShortNameHash(0);
            if (seen) seen->push_back(h);
            if (h == hash) return n;
        }
        return -1;
    }
    GameObject* m_Hero = nullptr;
};

// These must differ from 0, which is the value reported during a transition and for a layer
// without a state.
const int IDLE = Animator::StringToHash("Idle");
const int TURN = Animator::StringToHash("Turn Page Forwards");
const int STAMPING = Animator::StringToHash("Stamping");

TEST(AnimHashTest, IsStableAndTellsNamesApart) {
    EXPECT_EQ(Animator::StringToHash("Idle"), AnimHash("Idle"));
    // The hash of no characters is the 32-bit FNV-1a offset basis. It is above the largest int, so
    // the cast gives a negative number, -2128831035; hashes may be negative and must not be tested
    // with "> 0".
    EXPECT_EQ(Animator::StringToHash(""), static_cast<int>(2166136261u));
    EXPECT_EQ(Animator::StringToHash("a"), static_cast<int>(0xe40c292cu)); // FNV-1a test vector
    EXPECT_NE(IDLE, TURN);
    EXPECT_NE(TURN, Animator::StringToHash("Turn Page Backwards"));
}

// The expected time is (1 + 0.1) / speed: one second of the turn, which already contains the
// opening transition, plus 0.1 s of closing transition. Speed 2 gives 0.55 s and speed 0.5 gives
// 2.2 s.
struct SpeedCase {
    float speed;
    double seconds; // from the trigger to "Idle" again
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << "speed " << c.speed; }
class AnimatorSpeedTest : public AnimatorTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(AnimatorSpeedTest, TriggerPlaysTheTurnOnceWithNoNamedStateDuringTransitions) {
    const SpeedCase c = GetParam();
    ASSERT_NE(Load(TURN_CONTROLLER, c.speed), nullptr);
    EXPECT_EQ(Errors(), "");
    // Lets the animator enter its default state, so that the trigger below is taken from Idle.
    Frames(1);
    EXPECT_EQ(Anim().GetCurrentStateShortNameHash(0), IDLE);
    const double dt = 1.0 / 30.0;
    // The second play shows that the first left nothing behind: the trigger can be set again and
    // the event fires again.
    for (int play = 1; play <= 2; ++play) {
        Anim().SetTrigger("TurnForwards");
        std::vector<int> seen;
        // 200 frames are 6.7 s, well beyond the 2.2 s of the slowest case, so reaching the limit
        // means the state is stuck.
        int n = FramesUntil(IDLE, 200, &seen);
        ASSERT_GT(n, 0) << "never back in Idle";
        // The trigger is taken in the first frame; from then on the state
        // takes its second plus the closing transition, scaled by speed.
        EXPECT_NEAR((n - 1) * dt, c.seconds, dt + 1e-4) << "play " << play;
        // Runs: transition (0), the turn, transition (0), Idle.
        std::vector<std::pair<int, int>> runs;
        // Collapses equal neighbours into pairs of hash and frame count. Exactly four runs then
        // prove the order of states and also that none flickers for a frame in between.
        for (int h : seen)
            if (runs.empty() || runs.back().first != h) runs.push_back({h, 1});
            else runs.back().second++;
        ASSERT_EQ(runs.size(), 4u);
        EXPECT_EQ(runs[0].first, 0);
        EXPECT_EQ(runs[1].first, TURN);
        EXPECT_EQ(runs[2].first, 0);
        EXPECT_EQ(runs[3].first, IDLE);
        EXPECT_EQ(Anim().GetCurrentStateName(0), "Idle");
        // At speed 1 the 0.1 s are 3 frames and at speed 0.5 they are 6. At speed 2 they are 1.5
        // frames, which is why the comparison allows a whole frame.
        EXPECT_NEAR(runs[0].second * dt, 0.1 / c.speed, dt + 1e-4);
        EXPECT_NEAR(runs[2].second * dt, 0.1 / c.speed, dt + 1e-4);
        EXPECT_EQ(HeroPuppet().stamps, play) << "the event at 0.5 s fires once per play";
        // Idle must not bring a late event from the turn that was just left.
        Frames(10);
        EXPECT_EQ(HeroPuppet().stamps, play);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, AnimatorSpeedTest,
                         ::testing::Values(SpeedCase{1.0f, 1.1}, SpeedCase{2.0f, 0.55}, SpeedCase{0.5f, 2.2}));

TEST_F(AnimatorTest, ClipValuesFollowTheStateAndBlendThroughTransitions) {
    ASSERT_NE(Load(TURN_CONTROLLER), nullptr);
    Frames(1);
    Anim().SetTrigger("TurnForwards");
    // One frame takes the trigger and 15 more make 0.5 s. The 0.1 s transition is over by then, so
    // the value is the turn's own curve, halfway from 0 to 1, with nothing of Rest mixed in.
    Frames(16); // 0.5 s after the trigger was taken
    EXPECT_NEAR(HeroPuppet().m_fAmount, 0.5f, 0.01f);
    FramesUntil(IDLE, 100);
    // The turn ends near 1, so exactly 0 shows that Rest's curve has taken over completely once
    // the transition is done.
    EXPECT_FLOAT_EQ(HeroPuppet().m_fAmount, 0.0f);
}

TEST_F(AnimatorTest, TriggerSetTwiceStartsOneTurnAndResetTriggerCancelsIt) {
    ASSERT_NE(Load(TURN_CONTROLLER), nullptr);
    Frames(1);
    Anim().SetTrigger("TurnForwards");
    // A trigger is a flag and not a counter: setting it again before a frame has run changes
    // nothing. If it counted, a second turn would start during the 30 frames after the return to
    // Idle.
    Anim().SetTrigger("TurnForwards");
    ASSERT_GT(FramesUntil(IDLE, 100), 0);
    Frames(30);
    EXPECT_EQ(Anim().GetCurrentStateShortNameHash(0), IDLE) << "a trigger is used up by its transition";
    Anim().SetTrigger("TurnForwards");
    // No frame runs between setting and resetting, so the animator never gets to see the trigger.
    // The single stamp checked below is from the first turn.
    Anim().ResetTrigger("TurnForwards");
    Frames(5);
    EXPECT_EQ(Anim().GetCurrentStateShortNameHash(0), IDLE);
    EXPECT_EQ(HeroPuppet().stamps, 1);
}

TEST_F(AnimatorTest, BoolHeldTrueKeepsTheLoopAndFalseLeavesAtTheLoopsEnd) {
    ASSERT_NE(Load(TURN_CONTROLLER), nullptr);
    Frames(1);
    Anim().SetBool("Stamp", true);
    EXPECT_TRUE(Anim().GetBool("Stamp"));
    // The transition into Stamping has no "duration", so there is no stretch of frames with hash 0
    // and the loop below can demand STAMPING in each frame.
    Frames(1);
    for (int i = 0; i < 85; ++i) { // 2.83 s
        Frames(1);
        ASSERT_EQ(Anim().GetCurrentStateShortNameHash(0), STAMPING) << "frame " << i;
    }
    // 0.4 s loop, event at 0.2 s: 2.83 s in the state pass it 7 times.
    EXPECT_EQ(HeroPuppet().stamps, 7);
    // Just the fraction matters here, so completed loops do not disturb the sum. After 2.833 s the
    // state is 0.033 s into its eighth loop, which leaves 0.367 s, or 11 frames.
    const float normalized = Anim().GetCurrentStateNormalizedTime(0);
    // The way out needs both the false bool and exit time 1.0, so the change takes effect when the
    // running loop ends.
    Anim().SetBool("Stamp", false);
    int n = FramesUntil(IDLE, 30);
    ASSERT_GT(n, 0);
    const float left = (std::ceil(normalized) - normalized) * 0.4f; // rest of the current loop
    EXPECT_NEAR(n / 30.0, left, 1.0 / 30 + 1e-4) << "leaves at the end of the loop, not at once";
}

class LongFrameTest : public AnimatorTest {
protected:
    // Longer than the 0.4 s loop and than the step to the turn's event at 0.5 s, so one frame can
    // jump over an event or hold two passes of it.
    double Dt() const override { return 0.7; }
};

TEST_F(LongFrameTest, AFrameJumpingOverAnEventStillFiresItOncePerPass) {
    ASSERT_NE(Load(TURN_CONTROLLER), nullptr);
    Frames(1);
    Anim().SetTrigger("TurnForwards");
    Frames(1); // transition starts
    Frames(1); // 0.7 s into the turn: over 0.5
    EXPECT_EQ(HeroPuppet().stamps, 1);
    // 3.5 s, far more than the 0.3 s left of the turn and its closing transition.
    Frames(5);
    EXPECT_EQ(Anim().GetCurrentStateShortNameHash(0), IDLE);
    EXPECT_EQ(HeroPuppet().stamps, 1);
    // Looping: 0.7 s frames over a 0.4 s loop with its event at 0.2 s pass
    // 0.2, 0.6, 1.0, 1.4, 1.8 ... each once.
    HeroPuppet().stamps = 0;
    Anim().SetBool("Stamp", true);
    Frames(1); // enters the loop
    // The frames end at 0.7, 1.4, 2.1 and 2.8 s and pass two, two, one and two events. The one at
    // 1.4 s falls on the edge between two frames and must be counted in just one of them.
    Frames(4); // 2.8 s of loop: 0.2 + 0.4k <= 2.8 for k = 0..6
    EXPECT_EQ(HeroPuppet().stamps, 7);
}

TEST_F(AnimatorTest, ClipsDriveTransformsChildrenFloatsColoursAndSprites) {
    WriteFile("art/a.spr", "a");
    WriteFile("art/b.spr", "b");
    // One curve for each kind of value, with targets on the hero itself, on a child and on a
    // grandchild reached by "Arm/Hand". The layer names no default, and its sole state plays from
    // the first frame.
    ASSERT_NE(Load(R"({
      "layers": [{"states": [{"name": "Move", "clip": "Move"}]}],
      "clips": {"Move": {"length": 1, "curves": [
        {"property": "position", "keys": [[0, [0, 0, 0]], [1, [2, 4, 0]]]},
        {"path": "Arm", "property": "rotation", "keys": [[0, 0], [1, 90]]},
        {"path": "Arm", "property": "scale", "interpolation": "step", "keys": [[0, [1, 1]], [0.5, [3, 3]]]},
        {"path": "Arm/Hand", "component": "Puppet", "property": "m_fAmount", "interpolation": "smooth",
         "keys": [[0, 0], [1, 1]]},
        {"component": "Puppet", "property": "color", "keys": [[0, [1, 0, 0, 1]], [1, "#0000ff00"]]},
        {"path": "Arm/Hand", "component": "Puppet", "property": "sprite", "keys": [[0, "art/a.spr"], [0.5, "art/b.spr"]]}
      ]}}})"),
              nullptr);
    ASSERT_EQ(Errors(), "");
    Frames(6); // 0.2 s
    Transform* arm = m_Hero->GetTransform().Find("Arm");
    Puppet* hand = arm->Find("Hand")->GetGameObject()->GetComponent<Puppet>();
    // Linear between the keys: a fifth of the way to (2, 4) is (0.4, 0.8), and a fifth of 90
    // degrees is 18.
    EXPECT_NEAR(m_Hero->GetTransform().LocalPosition().x, 0.4f, 1e-4f);
    EXPECT_NEAR(m_Hero->GetTransform().LocalPosition().y, 0.8f, 1e-4f);
    EXPECT_NEAR(arm->LocalEulerAngles().z, 18.0f, 1e-2f);
    // A "step" curve holds its earlier key until the next one is reached, so the scale is still 1
    // and not 1.4.
    EXPECT_FLOAT_EQ(arm->LocalScale().x, 1.0f);
    // The keys give x and y alone; z must remain 1 and not drop to 0.
    EXPECT_FLOAT_EQ(arm->LocalScale().z, 1.0f);
    // "smooth" is t * t * (3 - 2t), which at 0.2 gives 0.104, where a linear curve would give 0.2.
    EXPECT_NEAR(hand->m_fAmount, 0.2f * 0.2f * (3 - 0.4f), 1e-4f);
    // The two keys use both spellings of a colour, an array and "#rrggbbaa". From opaque red to
    // blue with alpha 0, a fifth of the way leaves red and alpha at 0.8.
    EXPECT_NEAR(HeroPuppet().color().r, 0.8f, 1e-4f);
    EXPECT_NEAR(HeroPuppet().color().a, 0.8f, 1e-4f);
    // Looks in the cache without loading. Both sprites must be there already, though the second
    // key is not reached until 0.5 s.
    auto a = Assets::FindCached(typeid(TestSprite), "art/a.spr");
    auto b = Assets::FindCached(typeid(TestSprite), "art/b.spr");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(hand->sprite(), a);
    // 15 frames in all, which lands on the keys at 0.5 s: a key counts from its own time on, both
    // for stepped numbers and for sprites.
    Frames(9); // 0.5 s
    EXPECT_FLOAT_EQ(arm->LocalScale().x, 3.0f);
    EXPECT_EQ(hand->sprite(), b);
    Frames(30);
    EXPECT_NEAR(m_Hero->GetTransform().LocalPosition().x, 2.0f, 1e-4f) << "a clip that does not loop holds its end";
    EXPECT_NEAR(HeroPuppet().color().b, 1.0f, 1e-4f);
}

TEST_F(AnimatorTest, EventsPassTheirArgumentAndLaterLayersOverrideEarlierOnes) {
    ASSERT_NE(Load(R"({
      "layers": [{"states": [{"name": "A", "clip": "A"}]}, {"states": [{"name": "B", "clip": "B"}]}],
      "clips": {
        "A": {"length": 1, "loop": true, "curves": [{"component": "Puppet", "property": "m_fAmount", "keys": [[0, 5]]}],
              "events": [{"time": 0, "method": "Add", "arg": 3}]},
        "B": {"length": 1, "loop": true, "curves": [{"component": "Puppet", "property": "m_fAmount", "keys": [[0, 7]]}]}}})"),
              nullptr);
    ASSERT_EQ(Errors(), "");
    Frames(1);
    EXPECT_EQ(HeroPuppet().added, 3) << "an event at 0 fires on entering the state";
    // Both layers write the same field in each frame, 5 from the first and 7 from the second; the
    // later write stays.
    EXPECT_FLOAT_EQ(HeroPuppet().m_fAmount, 7.0f);
    // 31 frames in all are 1.03 s, so the loop's start is passed once more and Add(3) is called a
    // second time.
    Frames(30); // one more loop: 0 passes again at 1 s
    EXPECT_EQ(HeroPuppet().added, 6);
    EXPECT_EQ(Animator::StringToHash("B"), Anim().GetCurrentStateShortNameHash(1));
    // There is no third layer. Asking for it gives 0, the same answer as during a transition, and
    // is no error.
    EXPECT_EQ(Anim().GetCurrentStateShortNameHash(2), 0);
}

TEST_F(AnimatorTest, ControllerIsSharedAndStreamsInWithItsSceneAndSpritesOnTheWorker) {
    WriteFile("art/face.spr", "x");
    std::string text = TURN_CONTROLLER;
    const std::string rest = R"("Rest": {"length": 1, "loop": true, "curves": [)";
    // Splices a sprite curve in front of Rest's existing one. The text in `rest` must match
    // TURN_CONTROLLER character for character: otherwise find() gives npos and replace() throws
    // std::out_of_range.
    text.replace(text.find(rest), rest.size(),
                 rest + R"({"component": "Puppet", "property": "sprite", "keys": [[0, "art/face.spr"]]},)");
    WriteFile("anim/Test.json", text);
    // The scene itself names no sprite, so any sprite loaded or shown here must have come through
    // the controller.
    const char* scene = R"({"objects": [{"name": "Hero", "components": [
        {"type": "Animator", "fields": {"m_Controller": "anim/Test.json"}}, {"type": "Puppet"}]}]})";
    WriteScene("A", scene);
    WriteScene("B", scene);
    // Cleared so that a thread id found later belongs to the loads below.
    g_SpriteDecodedOn = {};
    // Additive, so that both scenes stay loaded and their animators can be compared side by side.
    AsyncOperation a = SceneManager::LoadSceneAsync("A", LoadSceneMode::Additive);
    AsyncOperation b = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
    Frames(3);
    ASSERT_TRUE(a.IsDone() && b.IsDone());
    EXPECT_EQ(Errors(), "");
    EXPECT_NE(g_SpriteDecodedOn, std::thread::id{});
    EXPECT_NE(g_SpriteDecodedOn, std::this_thread::get_id()) << "the controller's sprites decode on the worker";
    GameObject* heroA = SceneManager::GetSceneByName("A")->GetRoot(0);
    Animator* first = heroA->GetComponent<Animator>();
    Animator* second = SceneManager::GetSceneByName("B")->GetRoot(0)->GetComponent<Animator>();
    ASSERT_TRUE(first && second && first->Controller());
    EXPECT_EQ(first->Controller(), second->Controller());
    EXPECT_EQ(heroA->GetComponent<Puppet>()->sprite(), Assets::FindCached(typeid(TestSprite), "art/face.spr"));
    first->SetTrigger("TurnForwards");
    // The first frame takes the trigger and the second is 0.033 s into the 0.1 s transition, so it
    // is still running.
    Frames(2);
    EXPECT_TRUE(first->IsInTransition(0));
    EXPECT_EQ(second->GetCurrentStateShortNameHash(0), IDLE) << "parameters belong to each animator";
}

TEST_F(AnimatorTest, ContentCheckerReportsABadControllerWithItsPlace) {
    WriteFile("anim/Test.json", R"({"layers": [{"states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Gone", "exitTime": 1}]}]})");
    WriteScene("S", R"({"objects": [{"name": "Hero", "components": [{"type": "Animator", "fields": {"m_Controller": "anim/Test.json"}}]}]})");
    ContentErrors errors;
    // Checks the files without loading the scene into play; problems are collected in `errors`
    // instead of being read from the log.
    ContentCheck::CheckScene("S", errors);
    std::string all;
    for (auto& e : errors.List()) all += e.ToString() + "\n";
    // After the file name comes the path of the faulty value, with indices from 0: the "to" of the
    // first transition in the first layer.
    EXPECT_NE(all.find("anim/Test.json: /layers/0/transitions/0/to: no state \"Gone\""), std::string::npos) << all;
    EXPECT_EQ(Assets::FindCached(typeid(AnimatorController), "anim/Test.json"), nullptr) << "checking keeps nothing";
}

TEST_F(AnimatorTest, CopyOfATemplateAnimatesOnItsOwn) {
    ASSERT_NE(Load(TURN_CONTROLLER), nullptr);
    GameObject* copy = GameObject::Instantiate(*m_Hero, nullptr);
    Animator* ca = copy->GetComponent<Animator>();
    ASSERT_TRUE(ca);
    // The controller is shared between the two, while state, triggers and bindings are each
    // animator's own, as the checks below show.
    EXPECT_EQ(ca->Controller(), Anim().Controller());
    ca->SetTrigger("TurnForwards");
    // 20 frames are 0.67 s, enough to pass the event at 0.5 s in the copy. The hero has no trigger
    // set and stays in Idle.
    Frames(20);
    EXPECT_EQ(copy->GetComponent<Puppet>()->stamps, 1) << "events call the copy's own behaviour";
    EXPECT_EQ(HeroPuppet().stamps, 0);
}

// `json` is the whole controller file, and `expect` a part of the error text that must appear.
// `what` also becomes the test's name.
struct BadController {
    const char* what;
    const char* json;
    const char* expect;
};
void PrintTo(const BadController& c, std::ostream* os) { *os << c.what; }
class BadControllerTest : public AnimatorTest, public ::testing::WithParamInterface<BadController> {};

TEST_P(BadControllerTest, NamesTheFileAndThePlace) {
    const BadController& c = GetParam();
    ASSERT_NE(Load(c.json), nullptr) << "the scene still loads";
    EXPECT_NE(Errors().find(c.expect), std::string::npos) << c.what << "\nerrors were:\n" << Errors();
    // Where it is used is told too, as what follows from those problems.
    EXPECT_NE(Log(Debug::Level::Warning).find("scenes/S.json: /objects/0/components/0/fields/m_Controller"), std::string::npos)
        << Log(Debug::Level::Warning);
    Frames(2); // an animator without a usable controller does nothing
    EXPECT_EQ(Anim().GetCurrentStateShortNameHash(0), 0);
}

// Joins neighbouring string literals, so the argument must itself be a literal and not a variable.
// What is passed becomes the first transition, hence "/layers/0/transitions/0" in the expected
// texts.
#define LAYER(transitions)                                                                                             \
    R"({"parameters": [{"name": "Go", "type": "trigger"}, {"name": "On", "type": "bool"}], "layers": [{"states": [{"name": "Idle"}, {"name": "Run"}], "transitions": [)" transitions R"(]}]})"

INSTANTIATE_TEST_SUITE_P(
    Cases, BadControllerTest,
    ::testing::Values(
        BadController{"malformed", "{\"layers\": [\n  {,}]}", "anim/Test.json: line 2, column 4: malformed JSON"},
        BadController{"no layers", R"({"clips": {}})", "anim/Test.json: a controller needs \"layers\""},
        BadController{"unknown state", LAYER(R"({"from": "Idle", "to": "Rn", "conditions": [{"trigger": "Go"}]})"),
                      "anim/Test.json: /layers/0/transitions/0/to: no state \"Rn\""},
        BadController{"unknown parameter", LAYER(R"({"from": "Idle", "to": "Run", "conditions": [{"trigger": "Goo"}]})"),
                      "anim/Test.json: /layers/0/transitions/0/conditions/0/trigger: no parameter \"Goo\""},
        BadController{"bool used as trigger", LAYER(R"({"from": "Idle", "to": "Run", "conditions": [{"trigger": "On"}]})"),
                      "/layers/0/transitions/0/conditions/0/trigger: parameter \"On\" is not a trigger"},
        BadController{"transition that can never fire", LAYER(R"({"from": "Idle", "to": "Run"})"),
                      "anim/Test.json: /layers/0/transitions/0: a transition needs \"conditions\" or an \"exitTime\""},
        BadController{"misspelt key", LAYER(R"({"from": "Idle", "to": "Run", "exitTme": 1})"),
                      "anim/Test.json: /layers/0/transitions/0/exitTme: unknown key \"exitTme\""},
        BadController{"missing clip", R"({"layers": [{"states": [{"name": "Idle", "clip": "Rest"}]}]})",
                      "anim/Test.json: /layers/0/states/0/clip: no clip \"Rest\""},
        BadController{"unknown component", R"({"layers": [{"states": [{"name": "Idle"}]}], "clips": {"C": {"curves": [
                      {"component": "Nope", "property": "x", "keys": [[0, 1]]}]}}})",
                      "anim/Test.json: /clips/C/curves/0/component: unknown type \"Nope\""},
        BadController{"unknown property", R"({"layers": [{"states": [{"name": "Idle"}]}], "clips": {"C": {"curves": [
                      {"component": "Puppet", "property": "m_fAmont", "keys": [[0, 1]]}]}}})",
                      "/clips/C/curves/0/property: type Puppet has no animatable property \"m_fAmont\""},
        BadController{"keys out of order", R"({"layers": [{"states": [{"name": "Idle"}]}], "clips": {"C": {"curves": [
                      {"property": "position", "keys": [[0.5, [0, 0]], [0.2, [1, 1]]]}]}}})",
                      "anim/Test.json: /clips/C/curves/0/keys/1/0: key times must rise: 0.2 after 0.5"},
        BadController{"wrong value shape", R"({"layers": [{"states": [{"name": "Idle"}]}], "clips": {"C": {"curves": [
                      {"property": "scale", "keys": [[0, 2]]}]}}})",
                      "anim/Test.json: /clips/C/curves/0/keys/0/1: expected [x, y] or [x, y, z], found an integer"},
        BadController{"sprite missing", R"({"layers": [{"states": [{"name": "Idle"}]}], "clips": {"C": {"curves": [
                      {"component": "Puppet", "property": "sprite", "keys": [[0, "art/gone.spr"]]}]}}})",
                      "anim/Test.json: /clips/C/curves/0/keys/0/1: missing file \"art/gone.spr\""},
        BadController{"event past the end", R"({"layers": [{"states": [{"name": "Idle"}]}], "clips": {"C": {"length": 1,
                      "events": [{"time": 1.5, "method": "EventStamp"}]}}})",
                      "anim/Test.json: /clips/C/events/0/time: event time 1.5 is past the clip's length 1"}),
    [](const auto& info) {
        // googletest accepts letters, digits and underscores in these names, so "keys out of
        // order" becomes "keys_out_of_order". Two cases that differ just in punctuation would get
        // the same name, which is not allowed. The cast is needed because isalnum is undefined for
        // negative char values.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Mistakes that the controller file alone cannot show: its text is valid, but the object it
// animates lacks the child, component or method it names. Each clip must also hold a good curve
// that sets m_fAmount to 4.
struct BindCase {
    const char* what;
    const char* clip; // the clip "C" of state "Idle"
    const char* expect;
};
void PrintTo(const BindCase& c, std::ostream* os) { *os << c.what; }
class BindErrorTest : public AnimatorTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(BindErrorTest, ReportedWhenTheAnimatorWakesAndTheRestStillPlays) {
    const BindCase& c = GetParam();
    // The clip is placed as the value of "C", and the closing braces end "clips" and the file.
    ASSERT_NE(Load(std::string(R"({"layers": [{"states": [{"name": "Idle", "clip": "C"}]}], "clips": {"C": )") + c.clip +
                   "}}"),
              nullptr);
    EXPECT_NE(Errors().find(c.expect), std::string::npos) << c.what << "\nerrors were:\n" << Errors();
    Frames(3);
    EXPECT_EQ(Anim().GetCurrentStateShortNameHash(0), IDLE);
    // The field starts at 0, so 4 can come from nothing but the good curve. One failed binding
    // must not disable the clip or the state.
    EXPECT_FLOAT_EQ(HeroPuppet().m_fAmount, 4.0f) << "the curves that bound still play";
}

// In the second case "Arm" does exist, but the Puppet is on its child "Hand": the path is found
// and the component is what is missing. That is why the error points at "component" and not at
// "path".
INSTANTIATE_TEST_SUITE_P(
    Cases, BindErrorTest,
    ::testing::Values(
        BindCase{"missing child", R"({"curves": [{"component": "Puppet", "property": "m_fAmount", "keys": [[0, 4]]},
                 {"path": "Leg", "property": "position", "keys": [[0, [1, 1]]]}]})",
                 "anim/Test.json: /clips/C/curves/1/path: no object \"Leg\" below \"Hero\" (animator on \"Hero\")"},
        BindCase{"child without the component", R"({"curves": [{"component": "Puppet", "property": "m_fAmount", "keys": [[0, 4]]},
                 {"path": "Arm", "component": "Puppet", "property": "m_fAmount", "keys": [[0, 1]]}]})",
                 "anim/Test.json: /clips/C/curves/1/component: object \"Hero/Arm\" has no Puppet"},
        BindCase{"event method nobody has", R"({"curves": [{"component": "Puppet", "property": "m_fAmount", "keys": [[0, 4]]}],
                 "events": [{"time": 0.5, "method": "Stomp"}]})",
                 "anim/Test.json: /clips/C/events/0/method: no behaviour on \"Hero\" has a method \"Stomp\""},
        BindCase{"event argument the method does not take", R"({"curves": [{"component": "Puppet", "property": "m_fAmount", "keys": [[0, 4]]}],
                 "events": [{"time": 0.5, "method": "EventStamp", "arg": 2}]})",
                 "anim/Test.json: /clips/C/events/0/arg: method \"EventStamp\" takes no argument"}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

} // namespace
} // namespace pb
