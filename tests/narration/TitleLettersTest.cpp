// The title's letters: when each pops, how it grows and settles, its burst,
// the pitch of its sparkle, and the sequence starting over on a new turn.
#include "ReadingFixture.h"
#include "narration/AnimatedLetter.h"
#include "narration/TitleLetters.h"
#include "platform/core/Time.h"

namespace pb {
namespace {

using STATE = TitleLetters::STATE;
constexpr int N = TitleLetters::LETTER_COUNT;

// Records after each frame which letters are shown and the sequence's state.
class TitleProbe : public Behaviour {
public:
    void LateUpdate() override {
        Frame f;
        f.time = Time::GetTime();
        f.state = title->m_eState;
        for (int i = 0; i < N; ++i) f.shown[static_cast<size_t>(i)] = title->m_aLetters[static_cast<size_t>(i)]->IsActiveSelf();
        frames.push_back(f);
    }
    struct Frame {
        float time = 0;
        STATE state{};
        std::array<bool, N> shown{};
    };
    TitleLetters* title = nullptr;
    std::vector<Frame> frames;
};

// A title of 30 letters at their resting scales (0.75, the subtitle 0.45), a
// burst template placed a little off the letter's centre, and clips made in
// code: the sparkle 0.45 s long, the dot 0.9 s.
class TitleLettersTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        std::string letters, ids;
        for (int i = 0; i < N; ++i) {
            const std::string id = "l" + std::to_string(i);
            const char* scale = i >= 15 && i <= 28 ? "0.45" : "0.75";
            letters += std::string(i ? "," : "") + R"({"id": ")" + id + R"(", "name": ")" + id +
                       R"(", "transform": {"scale": [)" + scale + ", " + scale + R"(, 1]}, "components": [
                  {"type": "AudioSource", "fields": {"m_bPlayOnAwake": false}}, {"type": "AnimatedLetter"}]})";
            ids += std::string(i ? "," : "") + "\"#" + id + "\"";
        }
        WriteScene("Title", R"({"objects": [
          {"id": "title", "name": "Title", "components": [
             {"type": "AudioSource", "fields": {"m_bPlayOnAwake": false}},
             {"type": "TitleLetters", "fields": {"m_LetterParticleSystemPrefab": "#burst", "m_aLetters": [)" + ids +
                                     R"(]}}],
           "children": [)" + letters + R"(,
             {"id": "burst", "name": "Burst", "active": false, "transform": {"position": [0.25, -0.5, 0]}}]}]})");
        ASSERT_NE(SceneManager::LoadScene("Title", LoadSceneMode::Single), nullptr);
        title = TitleLetters::g_Inst.Get();
        ASSERT_NE(title, nullptr);
        title->m_SparkleSound = test::ToneClip("sounds/title_sparkle", 0.45f);
        title->m_DotSound = test::ToneClip("sounds/title_dot", 0.9f);
        probe = GameObject::Create("Probe")->AddComponent<TitleProbe>();
        probe->title = title;
    }
    GameObject* Letter(int i) const { return title->m_aLetters[static_cast<size_t>(i)].Get(); }
    AnimatedLetter* Animated(int i) const { return title->m_aAnimatedLetters[static_cast<size_t>(i)].Get(); }
    AudioSource* LetterSource(int i) const { return Letter(i)->GetComponent<AudioSource>(); }
    int ShownCount() const {
        int n = 0;
        for (int i = 0; i < N; ++i) n += Letter(i)->IsActiveSelf();
        return n;
    }
    // Frames until the sequence is done (and one more), at most max.
    void RunToDone(int max = 400) {
        for (int i = 0; i < max && title->m_eState != STATE::DONE; ++i) Frames(1);
        Frames(1);
    }
    // The first recorded frame, from `from` on, where pred holds; -1 if none.
    template <class P> int FirstFrame(P pred, size_t from = 0) const {
        for (size_t i = from; i < probe->frames.size(); ++i)
            if (pred(probe->frames[i])) return static_cast<int>(i);
        return -1;
    }

    TitleLetters* title = nullptr;
    TitleProbe* probe = nullptr;
};

class TitleLetters60Test : public TitleLettersTest {
protected:
    double Dt() const override { return 1.0 / 60.0; }
};

TEST_F(TitleLettersTest, CreatedHiddenWaitingToStart) {
    EXPECT_EQ(ShownCount(), 0);
    EXPECT_EQ(title->m_eState, STATE::INIT);
    for (int i = 0; i < N; ++i) EXPECT_NE(Animated(i), nullptr) << "letter " << i;
    EXPECT_EQ(title->m_AudioSource.Get(), title->GetComponent<AudioSource>());
}

// At 60 frames a second: 0.1 s of waiting, the main title in 0.84 s, a pause
// of 0.5 s, the subtitle in 1.04 s, a pause of 0.3 s, then the dot, about
// 2.8 s after the start. Each letter pops on the first frame at or after its
// time and stays shown.
TEST_F(TitleLetters60Test, TimetableAtSixtyFramesASecond) {
    RunToDone();
    const auto& f = probe->frames;
    const float dt = 1.0f / 60.0f, slack = dt + 1e-4f;
    const float t0 = f.front().time - dt; // the sequence started with the scene
    auto enter = [&](STATE s) {
        const int i = FirstFrame([s](const TitleProbe::Frame& x) { return x.state == s; });
        EXPECT_GE(i, 0) << "never in state " << EnumName(s);
        return i;
    };
    // The state changes at the end of the frame that leaves the one before.
    auto left = [&](STATE s) { return f[static_cast<size_t>(enter(s))].time; };
    const float mainStart = left(STATE::MAIN_TITLE), pause = left(STATE::PAUSE), subStart = left(STATE::SUBTITLE),
                pause2 = left(STATE::PAUSE_2), dot = left(STATE::DOT_THE_I), done = left(STATE::DONE);
    EXPECT_NEAR(mainStart - t0, 0.1f, slack);
    EXPECT_NEAR(pause - mainStart, 0.84f, slack);
    EXPECT_NEAR(subStart - pause, 0.5f, slack);
    EXPECT_NEAR(pause2 - subStart, 1.04f, slack);
    EXPECT_NEAR(dot - pause2, 0.3f, slack);
    EXPECT_NEAR(done - t0, 2.78f, 5 * dt) << "the dot pops about 2.8 s after the start";
    EXPECT_GE(done - t0, 2.78f);

    for (int k = 0; k < N; ++k) {
        const int shownAt = FirstFrame([k](const TitleProbe::Frame& x) { return x.shown[static_cast<size_t>(k)]; });
        ASSERT_GE(shownAt, 0) << "letter " << k << " never shown";
        const float at = f[static_cast<size_t>(shownAt)].time;
        float due;
        if (k <= 14) due = mainStart + (k <= 1 ? 0.0f : static_cast<float>(k - 1) * 0.06f);
        else if (k <= 28) due = subStart + (k <= 16 ? 0.0f : static_cast<float>(k - 16) * 0.08f);
        else due = dot;
        EXPECT_GE(at + 1e-4f, due) << "letter " << k << " early";
        EXPECT_LE(at, due + slack) << "letter " << k << " late";
        for (size_t i = static_cast<size_t>(shownAt); i < f.size(); ++i)
            ASSERT_TRUE(f[i].shown[static_cast<size_t>(k)]) << "letter " << k << " hidden again";
    }
    // Letters 0 and 1 together on the main title's first frame, 15 and 16 on the subtitle's.
    const int m = enter(STATE::MAIN_TITLE) + 1, s = enter(STATE::SUBTITLE) + 1;
    EXPECT_TRUE(f[static_cast<size_t>(m)].shown[0] && f[static_cast<size_t>(m)].shown[1]);
    EXPECT_FALSE(f[static_cast<size_t>(m)].shown[2]);
    EXPECT_TRUE(f[static_cast<size_t>(s)].shown[15] && f[static_cast<size_t>(s)].shown[16]);
    EXPECT_FALSE(f[static_cast<size_t>(s)].shown[17]);
}

// One frame longer than the whole main title, in the middle of it: the
// letters still due pop together, and the sequence moves on to the pause
// without touching the subtitle.
TEST_F(TitleLetters60Test, OneLongFramePopsTheRestOfTheMainTitle) {
    for (int i = 0; i < 200 && !Letter(3)->IsActiveSelf(); ++i) Frames(1);
    ASSERT_EQ(title->m_eState, STATE::MAIN_TITLE);
    ASSERT_FALSE(Letter(4)->IsActiveSelf());
    Time::Advance(0.9);
    title->Update();
    for (int i = 0; i <= 14; ++i) {
        EXPECT_TRUE(Letter(i)->IsActiveSelf()) << "letter " << i;
        EXPECT_TRUE(Animated(i)->m_bAnimating) << "letter " << i;
        EXPECT_FLOAT_EQ(Animated(i)->m_fMaxScale, 0.9f);
    }
    for (int i = 15; i < N; ++i) EXPECT_FALSE(Letter(i)->IsActiveSelf()) << "letter " << i;
    EXPECT_EQ(title->m_eState, STATE::PAUSE);
    EXPECT_EQ(title->m_fTimer, 0.0f);
    RunToDone();
    EXPECT_EQ(ShownCount(), N);
}

// Each letter grows from nothing to its group's peak in 0.3 s, falls back to
// its authored scale over the next 0.1 s and rests there.
TEST_F(TitleLettersTest, PopGrowsToThePeakAndSettles) {
    RunToDone();
    Frames(20);
    for (int i = 0; i < N; ++i) {
        const float rest = i >= 15 && i <= 28 ? 0.45f : 0.75f;
        EXPECT_FLOAT_EQ(Animated(i)->m_fDesiredScale, rest) << "letter " << i;
        const Vec3 sc = Letter(i)->GetTransform().LocalScale();
        EXPECT_NEAR(sc.x, rest, 1e-6f) << "letter " << i;
        EXPECT_TRUE(sc.x == sc.y && sc.y == sc.z) << "letter " << i;
    }
    EXPECT_FLOAT_EQ(Animated(0)->m_fMaxScale, 0.9f);
    EXPECT_FLOAT_EQ(Animated(20)->m_fMaxScale, 0.55f);
    EXPECT_FLOAT_EQ(Animated(29)->m_fMaxScale, 2.0f);

    // The curve of one pop, frame by frame at chosen frame times.
    AnimatedLetter* l = Animated(0);
    l->StartAnimation(0.9f, 0);
    EXPECT_EQ(Letter(0)->GetTransform().LocalScale().x, 0.0f);
    struct Step {
        float dt, scale;
    };
    const Step steps[] = {{0.15f, 0.45f}, {0.15f, 0.9f}, {0.05f, 0.825f}, {0.05f, 0.75f}, {0.5f, 0.75f}};
    for (const Step& s : steps) {
        Time::Advance(s.dt);
        l->Update();
        EXPECT_NEAR(Letter(0)->GetTransform().LocalScale().x, s.scale, 1e-5f) << "at " << l->m_fAnimTimer << " s";
        EXPECT_EQ(Letter(0)->GetTransform().LocalScale().y, Letter(0)->GetTransform().LocalScale().x);
    }
}

// The burst is a copy of the template under the letter, where the template
// sits relative to its own parent, for two seconds.
TEST_F(TitleLettersTest, EachPopThrowsABurstForTwoSeconds) {
    for (int i = 0; i < 100 && !Letter(0)->IsActiveSelf(); ++i) Frames(1);
    Transform& t = Letter(0)->GetTransform();
    ASSERT_EQ(t.ChildCount(), 1);
    const GameObject* burst = t.GetChild(0)->GetGameObject();
    EXPECT_TRUE(burst->IsActiveSelf());
    EXPECT_EQ(burst->GetTransform().LocalPosition(), (Vec3{0.25f, -0.5f, 0}));
    const Ref<GameObject> ref(const_cast<GameObject*>(burst));
    Frames(58);
    EXPECT_TRUE(ref) << "still there before two seconds";
    Frames(3);
    EXPECT_FALSE(ref) << "gone after two seconds";
}

// The sparkle's pitch rises from 0.5 to 2.0 along each group; the dot's
// sparkle plays at 1 and its own sound, a one-shot on the title's source,
// at 1.5. Heard: a clip at pitch p lasts its length over p.
TEST_F(TitleLettersTest, SparklePitchesRiseAlongEachGroup) {
    std::vector<int> playingFrames(N, 0);
    int dotFrames = 0;
    for (int i = 0; i < 600; ++i) {
        Frames(1);
        for (int k = 0; k < N; ++k) playingFrames[static_cast<size_t>(k)] += LetterSource(k)->IsPlaying();
        dotFrames += title->m_AudioSource->IsPlaying();
        if (title->m_eState == STATE::DONE && !title->m_AudioSource->IsPlaying() && i > 200) break;
    }
    struct Pitch {
        int letter;
        float pitch;
    };
    const Pitch table[] = {{0, 0.5f}, {7, 1.25f}, {14, 2.0f}, {15, 0.5f}, {21, 0.5f + 1.5f * 6.0f / 13.0f}, {28, 2.0f}, {29, 1.0f}};
    for (const Pitch& p : table) {
        AudioSource* s = LetterSource(p.letter);
        EXPECT_NEAR(s->Pitch(), p.pitch, 1e-5f) << "letter " << p.letter;
        EXPECT_EQ(s->Clip(), title->m_SparkleSound) << "letter " << p.letter;
        const float heard = static_cast<float>(playingFrames[static_cast<size_t>(p.letter)]) / 30.0f;
        EXPECT_NEAR(heard, 0.45f / p.pitch, 0.07f) << "letter " << p.letter;
    }
    float lo = 1, hi = 0;
    for (int k = 0; k < N; ++k) {
        const float v = LetterSource(k)->Volume();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.5f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.1f) << "each letter draws its own volume";
    EXPECT_FLOAT_EQ(title->m_AudioSource->Pitch(), 1.5f);
    EXPECT_EQ(title->m_AudioSource->Clip(), nullptr) << "the dot is a one-shot, not the source's clip";
    EXPECT_NEAR(static_cast<float>(dotFrames) / 30.0f, 0.9f / 1.5f, 0.07f);
}

// Turning to the title hides the letters and holds the sequence for as long
// as the turn takes; the end of the turn starts it over from an empty title.
TEST_F(TitleLettersTest, ANewTurnToTheTitleStartsOverFromNothing) {
    RunToDone();
    ASSERT_EQ(ShownCount(), N);
    title->InitPageFn();
    EXPECT_EQ(ShownCount(), 0);
    EXPECT_EQ(title->m_eState, STATE::PAGE_TURN);
    Frames(90);
    EXPECT_EQ(ShownCount(), 0) << "nothing pops while the page turns";
    EXPECT_EQ(title->m_eState, STATE::PAGE_TURN);
    title->PostPageTurnFn();
    EXPECT_EQ(title->m_eState, STATE::INIT);
    EXPECT_EQ(title->m_fTimer, 0.0f);
    const size_t from = probe->frames.size();
    RunToDone();
    const int first = FirstFrame([](const TitleProbe::Frame& x) { return x.shown[0]; }, from);
    const int all = FirstFrame([](const TitleProbe::Frame& x) { return x.shown[N - 1]; }, from);
    ASSERT_GE(first, 0);
    const float took = probe->frames[static_cast<size_t>(all)].time - probe->frames[from].time;
    EXPECT_GE(took, 2.78f - 1.0f / 30.0f);
    EXPECT_LE(took, 2.78f + 0.2f);
    // Popped again: grown from nothing, not left at its old scale.
    EXPECT_TRUE(Animated(0)->m_bAnimating);
    EXPECT_LT(Animated(0)->m_fAnimTimer, 3.0f);
}

} // namespace
} // namespace pb
