// Particle systems: bursts, rate over time, lifetimes, start sizes set every
// frame, motion, playing state, and copies of a template destroyed later.
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/fx/ParticleSystem.h"
#include "support/EngineFixture.h"
#include <algorithm>
#include <cmath>
#include <functional>

namespace pb {
namespace {

// Calls a function in Update, as the book's behaviours set rates and sizes.
class EveryFrame : public Behaviour {
public:
    // Update skips this while it is empty, because calling an empty std::function throws. The
    // tests' lambdas capture a raw system pointer, so a driver must not run after its system is
    // destroyed.
    std::function<void()> fn;
    void Update() override {
        if (fn) fn();
    }
};

class ParticleSystemTest : public test::EngineFixture {
protected:
    // The fields are filled between BeginInstantiate and EndInstantiate, so that values which
    // matter on waking, such as m_bPlayOnAwake and m_iMaxParticles, are already the test's own.
    // With rate 0 and a lifetime of 100 s, far longer than a test runs, the particle count equals
    // the number emitted unless setup changes that.
    ParticleSystem* Make(std::function<void(ParticleSystem&)> setup, bool playOnAwake = true) {
        GameObject* go = GameObject::Create("PS");
        World::Get().BeginInstantiate();
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->m_fEmissionRate = 0;
        ps->m_StartLifetime = 100;
        ps->m_bPlayOnAwake = playOnAwake;
        // Setup comes after the defaults above, so it can override them.
        setup(*ps);
        World::Get().EndInstantiate();
        return ps;
    }
    // Joins the error-level lines of the log, one per row. An empty result therefore means that
    // nothing was logged as an error.
    std::string Errors() const {
        std::string all;
        for (auto& l : Debug::Lines())
            if (l.level == Debug::Level::Error) all += l.text + "\n";
        return all;
    }
};

// One row of the burst table. The burst is written as time, count, cycles and interval, and frames
// are 1/30 s long, so 14 frames end at 0.47 s and 16 at 0.53 s, on either side of a burst due at
// 0.5 s.
struct BurstCase {
    const char* what;
    ParticleBurst burst;
    float duration;
    bool looping;
    int frames;
    int expect;
};
// GoogleTest finds this by argument-dependent lookup and prints the text in place of the struct's
// raw bytes.
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.what; }
class BurstTest : public ParticleSystemTest, public ::testing::WithParamInterface<BurstCase> {};

// Nothing dies during a case, so a burst that fires twice shows as a doubled count and a missed
// one as a shortfall.
TEST_P(BurstTest, EmitsExactlyItsCount) {
    const BurstCase& c = GetParam();
    ParticleSystem* ps = Make([&](ParticleSystem& p) {
        p.m_aBursts = {c.burst};
        p.m_fDuration = c.duration;
        p.m_bLooping = c.looping;
    });
    Frames(c.frames);
    EXPECT_EQ(ps->ParticleCount(), c.expect) << c.what;
}

// The counts follow from the times: three cycles 0.1 s apart fire at 0, 0.1 and 0.2 s, giving 3 *
// 5 = 15. With a 0.5 s loop, 37 frames reach 1.23 s, so loops begin at 0, 0.5 and 1.0 s and give
// 30, while the same burst without looping stays at 10 after 2 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, BurstTest,
    ::testing::Values(BurstCase{"at the start", {0, 30, 1, 0.01f}, 5, false, 1, 30},
                      BurstCase{"never again in the same cycle", {0, 30, 1, 0.01f}, 5, true, 60, 30},
                      BurstCase{"later in the cycle, not before", {0.5f, 12, 1, 0.01f}, 5, false, 14, 0},
                      BurstCase{"later in the cycle, when due", {0.5f, 12, 1, 0.01f}, 5, false, 16, 12},
                      BurstCase{"repeated cycles", {0, 5, 3, 0.1f}, 5, false, 30, 15},
                      BurstCase{"again each loop", {0, 10, 1, 0.01f}, 0.5f, true, 37, 30}, // 0, 0.5, 1.0 s
                      BurstCase{"one long cycle only once", {0, 10, 1, 0.01f}, 0.5f, false, 60, 10}),
    [](const auto& info) {
        // GoogleTest accepts just letters, digits and underscores in a test name, so "at the
        // start" becomes "at_the_start". Two descriptions must not become equal this way, since
        // names have to be unique.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Setting the rate must not discard the fraction of a particle still owed. At 7 per second a frame
// is due 0.23 of a particle, so a reset on each call would emit none, and at 37 per second
// rounding 1.23 down would give 30 instead of 37.
TEST_F(ParticleSystemTest, RateSetEveryFrameEmitsRateTimesTimeWithinOne) {
    for (float rate : {7.0f, 37.0f, 250.0f}) {
        ParticleSystem* ps = Make([](ParticleSystem&) {});
        auto* driver = GameObject::Create("Driver")->AddComponent<EveryFrame>();
        driver->fn = [ps, rate] { ps->SetEmissionRate(rate); };
        Frames(30); // one second
        // The tolerance of one covers the unfinished fraction and no more: at 250 per second a
        // single lost frame would already be 8.3 particles short.
        EXPECT_NEAR(ps->ParticleCount(), rate, 1.0f) << "rate " << rate;
        // Half a second at a third of the rate.
        driver->fn = [ps, rate] { ps->SetEmissionRate(rate / 3); };
        int before = ps->ParticleCount();
        Frames(15);
        // A third of the rate for half a second is rate / 6, about 41.7 particles at 250.
        EXPECT_NEAR(ps->ParticleCount() - before, rate / 6, 1.0f) << "rate " << rate;
        // The driver's function holds a raw pointer to the system, so both go together. The extra
        // frame lets the destruction happen before the next rate starts.
        Destroy(ps->GetGameObject());
        Destroy(driver->GetGameObject());
        Frames(1);
    }
}

// The checks sit on both sides of each limit: 14 frames end before the shortest lifetime of 0.5 s,
// 28 frames between the two limits, and 31 frames after the longest of 1 s.
TEST_F(ParticleSystemTest, ParticlesDieAtTheirLifetime) {
    ParticleSystem* fixed = Make([](ParticleSystem& p) {
        p.m_aBursts = {{0, 20, 1, 0.01f}};
        p.m_StartLifetime = 1.0f;
    });
    ParticleSystem* ranged = Make([](ParticleSystem& p) {
        p.m_aBursts = {{0, 200, 1, 0.01f}};
        p.m_StartLifetime = {0.5f, 1.0f};
    });
    Frames(14); // 0.47 s
    EXPECT_EQ(fixed->ParticleCount(), 20);
    EXPECT_EQ(ranged->ParticleCount(), 200);
    Frames(14); // 0.93 s
    EXPECT_EQ(fixed->ParticleCount(), 20);
    EXPECT_GT(ranged->ParticleCount(), 0);
    // At 0.93 s the survivors are those with a lifetime above 0.93. Spread evenly over 0.5 to 1.0
    // that is about 13 %, or 27 of 200, and 60 leaves room for chance.
    EXPECT_LT(ranged->ParticleCount(), 60);
    // A particle that has reached its lifetime must already be out of the list when the frame
    // ends.
    for (const Particle& p : ranged->Particles()) EXPECT_LT(p.age, p.lifetime);
    Frames(3); // 1.03 s
    EXPECT_EQ(fixed->ParticleCount(), 0);
    EXPECT_EQ(ranged->ParticleCount(), 0);
}

// Calling the setter in each frame must still leave a separate random size for each particle.
// About 300 are made in the second, enough to expect some in the lowest and highest 5 % of the
// range, which is what 1.1 and 2.9 test.
TEST_F(ParticleSystemTest, StartSizeSetEveryFrameStaysWithinTheRangeAndSpansIt) {
    ParticleSystem* ps = Make([](ParticleSystem& p) { p.m_fEmissionRate = 300; });
    auto* driver = GameObject::Create("Driver")->AddComponent<EveryFrame>();
    driver->fn = [ps] { ps->SetStartSize(1.0f, 3.0f); };
    Frames(30);
    ASSERT_GT(ps->ParticleCount(), 250);
    // Starting values outside the range, so that the first particle replaces both.
    float lo = 1e9f, hi = -1e9f;
    for (const Particle& p : ps->Particles()) {
        lo = std::min(lo, p.size);
        hi = std::max(hi, p.size);
    }
    EXPECT_GE(lo, 1.0f);
    EXPECT_LE(hi, 3.0f);
    EXPECT_LT(lo, 1.1f);
    EXPECT_GT(hi, 2.9f);
    // A range given backwards is the same range.
    ps->SetStartSize(5.0f, 4.0f);
    EXPECT_EQ(ps->StartSize(), FloatRange(4.0f, 5.0f));
}

// At t = 0.5 the particle should be at x = 1 - 1 = 0 and y = 1 - 1.25 = -0.25, falling at 5. The
// tolerance demands the exact parabola: adding velocity step by step at 30 frames a second would
// miss y by about 0.08. Gravity stays in world space although the emitter is turned.
TEST_F(ParticleSystemTest, MotionFollowsSpeedGravityAndTheEmittersTurnExactly) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.m_aBursts = {{0, 1, 1, 0.01f}};
        p.m_StartSpeed = 2.0f;
        p.m_fShapeAngle = 0;
        p.m_Gravity = {0, -10, 0};
    });
    // Placed before the first frame, because the burst at time 0 leaves from wherever the emitter
    // is when that frame runs.
    ps->GetTransform().SetPosition({1, 1, 0});
    ps->GetTransform().SetLocalEulerAngles({0, 0, 90}); // local +y is world -x
    Frames(15);
    ASSERT_EQ(ps->ParticleCount(), 1);
    const Particle& p = ps->Particles()[0];
    const float t = p.age;
    // Fifteen steps of 1/30 s: the particle's first frame counts in full towards its age.
    EXPECT_NEAR(t, 0.5f, 1e-4f);
    EXPECT_NEAR(p.position.x, 1 - 2 * t, 1e-4f);
    EXPECT_NEAR(p.position.y, 1 - 5 * t * t, 1e-4f);
    EXPECT_NEAR(p.velocity.y, -10 * t, 1e-4f);
}

// The keys are spaced evenly over the life, so three colours sit at 0, 0.5 and 1. At 22 of 30
// frames life is 0.733, past the middle key, giving alpha 1 - 0.233 * 2 = 0.53 and size 1.47.
TEST_F(ParticleSystemTest, ColourAndSizeFollowTheirCurvesOverLife) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.m_aBursts = {{0, 1, 1, 0.01f}};
        p.m_StartLifetime = 1.0f;
        p.m_StartColor = {1, 0.5f, 0, 1};
        p.m_aColorOverLifetime = {Color::White(), Color::White(), Color{1, 1, 1, 0}};
        p.m_aSizeOverLifetime = {0, 2};
    });
    Frames(22); // 0.733 s
    ASSERT_EQ(ps->ParticleCount(), 1);
    const Particle& p = ps->Particles()[0];
    const float life = p.age / p.lifetime;
    EXPECT_NEAR(ps->Tint(p).a, 1 - (life - 0.5f) * 2, 1e-4f);
    // White in the curve leaves the start colour's green of 0.5 as it was, so the two are
    // multiplied.
    EXPECT_FLOAT_EQ(ps->Tint(p).g, 0.5f);
    EXPECT_NEAR(ps->Size(p), 2 * life, 1e-4f);
}

// IsEmitting ends with the cycle at 0.5 s, whereas IsPlaying lasts until the particles die at 1 s.
// An explicit Stop differs: it ends IsPlaying at once, even with particles alive.
TEST_F(ParticleSystemTest, PlayingLastsUntilTheLastParticleOfAnEndedCycleDies) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.m_aBursts = {{0, 8, 1, 0.01f}};
        p.m_fDuration = 0.5f;
        p.m_bLooping = false;
        p.m_StartLifetime = 1.0f;
    });
    EXPECT_TRUE(ps->IsPlaying()) << "plays on awake";
    Frames(20); // 0.67 s: the cycle is over, the particles live on
    EXPECT_FALSE(ps->IsEmitting());
    EXPECT_TRUE(ps->IsPlaying());
    // 32 frames in total, 1.07 s, just past the lifetime of 1 s.
    Frames(12);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsPlaying());
    ps->Play();
    Frames(1);
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 8);
    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying()) << "stopped at once";
    Frames(5);
    EXPECT_EQ(ps->ParticleCount(), 8) << "what is alive finishes its life";
    // Switched off and on again, it plays from the start.
    ps->GetGameObject()->SetActive(false);
    // 1.33 s is longer than the lifetime, so particles that went on ageing while inactive would be
    // gone by now.
    Frames(40);
    EXPECT_EQ(ps->ParticleCount(), 8) << "an inactive system stands still";
    ps->GetGameObject()->SetActive(true);
    Frames(1);
    // The two checks belong together: playing again shows a restart, and 8 instead of 16 shows
    // that the frozen particles were cleared first.
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 8);
}

TEST_F(ParticleSystemTest, WithoutPlayOnAwakeItWaitsForPlay) {
    ParticleSystem* ps = Make([](ParticleSystem& p) { p.m_aBursts = {{0, 4, 1, 0.01f}}; }, false);
    Frames(5);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 0);
    ps->Play();
    Frames(1);
    EXPECT_EQ(ps->ParticleCount(), 4);
}

// The burst of 80 and a rate of 1000 both ask for more than the 50 places, and with a lifetime of
// 100 s none come free. An unchanged data pointer shows that the storage was not reallocated.
TEST_F(ParticleSystemTest, PoolIsFixedAtWakeAndNeverGrows) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.m_fEmissionRate = 1000;
        p.m_iMaxParticles = 50;
        p.m_aBursts = {{0, 80, 1, 0.01f}};
    });
    Frames(1);
    const Particle* pool = ps->Particles().data();
    EXPECT_EQ(ps->ParticleCount(), 50);
    Frames(30);
    EXPECT_EQ(ps->ParticleCount(), 50);
    EXPECT_EQ(ps->Particles().data(), pool);
}

TEST_F(ParticleSystemTest, CopyOfATemplateBurstsAndIsGoneAfterItsDelay) {
    WriteScene("Title", R"({"objects": [
        {"id": "letter", "name": "Letter"},
        {"id": "tmpl", "name": "LetterBurst", "active": false, "transform": {"position": [0, 0.1, 0]}, "components": [
            {"type": "ParticleSystem", "fields": {"m_fEmissionRate": 0, "m_bLooping": false, "m_fDuration": 1,
             "m_StartLifetime": [3, 4], "m_StartSize": [0.1, 0.2], "m_eShape": "CIRCLE", "m_fShapeRadius": 0.05,
             "m_aBursts": [{"time": 0, "count": 24}]}}]}]})");
    Scene* s = SceneManager::LoadScene("Title", LoadSceneMode::Single);
    ASSERT_NE(s, nullptr);
    // An empty log proves that the field names and values in the text above were all accepted.
    ASSERT_EQ(Errors(), "");
    GameObject* letter = s->GetRoot(0);
    GameObject* tmpl = s->GetRoot(1);
    letter->GetTransform().SetPosition({2, 0, 0});
    // Nothing here switches the copy on, so the 24 particles expected below rely on Instantiate
    // returning an active copy of the inactive template. Under the letter at (2, 0), the local
    // offset of 0.1 puts it at (2, 0.1).
    GameObject* copy = GameObject::Instantiate(*tmpl, &letter->GetTransform());
    Destroy(copy, 2.0f);
    // A Ref tests false once its object is destroyed, where a raw pointer would dangle.
    Ref<ParticleSystem> ps = copy->GetComponent<ParticleSystem>();
    Frames(1);
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->ParticleCount(), 24);
    EXPECT_EQ(tmpl->GetComponent<ParticleSystem>()->ParticleCount(), 0) << "the template stays still";
    for (const Particle& p : ps->Particles()) {
        // A particle starts within the circle's radius of 0.05 and may have moved at up to 5 units
        // a second since, so after one frame it is at most about 0.22 away.
        EXPECT_NEAR(Vec2::Distance(p.position.XY(), {2, 0.1f}), 0.0f, 0.05f + 5 * p.age + 1e-4f);
        EXPECT_GE(p.size, 0.1f);
        EXPECT_LE(p.size, 0.2f);
    }
    // 59 frames end at 1.97 s and 61 at 2.03 s, on either side of the delay. The particles live at
    // least 3 s, so they are destroyed with their object and do not run out first.
    Frames(58); // 1.97 s
    EXPECT_TRUE(ps);
    Frames(2);
    EXPECT_FALSE(ps) << "destroyed 2 s after it was made";
    // The destroyed system must leave no empty slot in the list, and the inactive template still
    // counts as an entry.
    EXPECT_EQ(std::count(ParticleSystem::All().begin(), ParticleSystem::All().end(), nullptr), 0);
    EXPECT_EQ(ParticleSystem::All().size(), 1u) << "only the template's system is left";
}

// One load reports all three mistakes and still returns a scene. The paths count from zero, so
// m_aBursts/1 is the second burst. A backwards range is an error in scene data, although
// SetStartSize accepts one.
TEST_F(ParticleSystemTest, BadBurstAndRangeDataNameTheirPlace) {
    WriteScene("Bad", R"({"objects": [{"name": "A", "components": [{"type": "ParticleSystem", "fields": {
        "m_aBursts": [{"time": 0, "count": 3}, {"time": 0, "cout": 3}], "m_StartSize": [2, 1], "m_eShape": "SPHERE"}}]}]})");
    ASSERT_NE(SceneManager::LoadScene("Bad", LoadSceneMode::Single), nullptr);
    const std::string e = Errors();
    EXPECT_NE(e.find("scenes/Bad.json: /objects/0/components/0/fields/m_aBursts/1/cout: unknown key \"cout\""),
              std::string::npos)
        << e;
    EXPECT_NE(e.find("/objects/0/components/0/fields/m_StartSize: a range's max is below its min"), std::string::npos)
        << e;
    EXPECT_NE(e.find("/objects/0/components/0/fields/m_eShape: unknown enum name \"SPHERE\""), std::string::npos) << e;
}

} // namespace
} // namespace pb
