// Content fetched before it is read (the browser build's downloads): tries,
// pauses, files asked for twice, an animator controller's own files, and
// scene loads that wait for their files or fail to be asked for again.
#include "support/EngineFixture.h"
#include "support/FakeContentServer.h"
#include "platform/anim/AnimatorController.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/ContentFetch.h"
#include <cstring>

namespace pb {
namespace {

using test::FakeContentServer;
using Outcome = FakeContentServer::Outcome;

// Checks content downloads that must finish before the content is read. A scripted fake server
// stands in for the network, a fetch reports through a callback that the fixture stores, and
// frames or explicit Pump calls drive the tries. The first tests cover retries, pauses and shared
// requests for single files. The later ones go through animator controllers and asynchronous scene
// loads, where one file names further files to fetch. The server's request log and the stored
// result show what was asked for, in which order, and what failed.
class ContentFetchTest : public test::EngineFixture {
protected:
    // Frames until the fetch answered; false after `limit` frames.
    bool RunUntilAnswered(int limit = 20) {
        // The flag is tested before each frame, so a fetch that has already answered runs none.
        for (int i = 0; i < limit && !m_bAnswered; ++i) Frames(1);
        return m_bAnswered;
    }
    ContentFetch::Done Keep() {
        // Clears the flag when the callback is made, which is before Fetch gets it; an answer
        // given inside Fetch itself is therefore not lost.
        m_bAnswered = false;
        // The callback writes through this, so it must not run after the fixture is gone.
        return [this](const ContentFetch::Result& r) {
            m_Result = r;
            m_bAnswered = true;
        };
    }
    // A short mono 16-bit WAV file.
    void WriteWav(const std::string& rel) {
        // 480 frames at 48000 a second last 10 ms, and at two bytes a frame they take 960 bytes.
        const uint32_t frames = 480, rate = 48000, data = frames * 2;
        std::string w = "RIFF";
        // Appends the bytes as they lie in memory. WAV fields are little-endian, so this needs a
        // little-endian host.
        auto u32 = [&](uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
        // The RIFF size leaves out its own first 8 bytes: 36 bytes of header remain, plus 960 of
        // data, which makes 996.
        u32(36 + data);
        w += "WAVEfmt ";
        // The format chunk in order: 16 bytes long, PCM, one channel, 48000 frames a second, 96000
        // bytes a second, 2 bytes a frame, 16 bits a sample.
        u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
        w += "data";
        u32(data);
        w.append(data, '\0');
        WriteFile(rel, w);
    }
    bool m_bAnswered = false;
    ContentFetch::Result m_Result;
};

struct TryCase {
    const char* name;
    // What the server answers to successive requests. Once the list is used up the file arrives,
    // so an empty list means success on the first try.
    std::vector<Outcome> outcomes;
    bool arrives;
    // All requests made for the file, the first one included.
    int requests;
};
// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const TryCase& c, std::ostream* os) { *os << c.name; }

class ContentFetchTries : public ContentFetchTest, public ::testing::WithParamInterface<TryCase> {};

TEST_P(ContentFetchTries, AFileIsTriedAgainUntilItArrivesOrItsTriesRunOut) {
    const TryCase& c = GetParam();
    WriteFile("pictures/a.png", "x");
    FakeContentServer server;
    server.Script("pictures/a.png", c.outcomes);
    server.Install();
    ContentFetch::Fetch({"pictures/a.png"}, Keep());
    ASSERT_TRUE(RunUntilAnswered());
    EXPECT_EQ(server.Requests("pictures/a.png"), c.requests);
    EXPECT_EQ(m_Result.Ok(), c.arrives);
    // The first request is no retry: four requests count as three retries, and a missing file,
    // requested once, counts as none.
    EXPECT_EQ(ContentFetch::Totals().retries, static_cast<uint64_t>(c.requests - 1));
    if (!c.arrives) {
        EXPECT_EQ(m_Result.failed, std::vector<std::string>{"pictures/a.png"});
        const std::string tries = c.requests == 1 ? "(1 try)" : "(" + std::to_string(c.requests) + " tries)";
        EXPECT_NE(m_Result.error.find("cannot download \"pictures/a.png\""), std::string::npos) << m_Result.error;
        EXPECT_NE(m_Result.error.find(tries), std::string::npos) << m_Result.error;
    }
    // Holds after success and after failure alike: a file that was given up must not stay in the
    // queue.
    EXPECT_EQ(ContentFetch::Pending(), 0u);
}

// The limit is four tries. Three failures still leave one that can succeed, while a fourth failure
// ends the fetch.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ContentFetchTries,
    ::testing::Values(TryCase{"FirstTry", {}, true, 1},
                      TryCase{"ThreeFailuresThenTheLastTry", {Outcome::Fail, Outcome::Fail, Outcome::Fail}, true, 4},
                      TryCase{"FailsEveryTry", {Outcome::Fail, Outcome::Fail, Outcome::Fail, Outcome::Fail}, false, 4},
                      // Missing stays missing: no second request.
                      TryCase{"MissingIsNotTriedAgain", {Outcome::Missing}, false, 1},
                      TryCase{"FailureThenMissing", {Outcome::Fail, Outcome::Missing}, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentFetchTest, ATryAfterAFailureWaitsItsPause) {
    FakeContentServer server;
    server.Script("a.json", {Outcome::Fail, Outcome::Fail});
    // The pause is 2 s after the first failure and 5 s after the second.
    server.Install({{2.0, 5.0}});
    ContentFetch::Fetch({"a.json"}, Keep());
    // The first request goes out inside Fetch, before any Pump.
    EXPECT_EQ(server.Requests("a.json"), 1);
    ContentFetch::Pump(100.0); // the failure arrives: the next try is due at 102
    ContentFetch::Pump(101.9);
    EXPECT_EQ(server.Requests("a.json"), 1);
    // The due time itself is enough: 101.9 sent nothing, 102.0 sends the second request.
    ContentFetch::Pump(102.0);
    EXPECT_EQ(server.Requests("a.json"), 2);
    ContentFetch::Pump(102.0); // fails again: due at 107
    ContentFetch::Pump(106.9);
    EXPECT_EQ(server.Requests("a.json"), 2);
    ContentFetch::Pump(107.0);
    // The pump before this one sends the third request; this one delivers its answer. The script
    // has no failure left, so the file arrives.
    ContentFetch::Pump(107.0);
    EXPECT_EQ(server.Requests("a.json"), 3);
    EXPECT_TRUE(m_bAnswered);
    EXPECT_TRUE(m_Result.Ok());
}

TEST_F(ContentFetchTest, AFileAskedForTwiceIsRequestedOnceAndAnswersBoth) {
    FakeContentServer server;
    server.Install();
    int answers = 0;
    // A successful answer adds one, so the total of 2 means that each callback ran with a good
    // result.
    ContentFetch::Fetch({"a.json", "b.json", "a.json"}, [&](const ContentFetch::Result& r) { answers += r.Ok(); });
    ContentFetch::Fetch({"b.json"}, [&](const ContentFetch::Result& r) { answers += r.Ok(); });
    Frames(1);
    EXPECT_EQ(answers, 2);
    // Four names were asked for in two fetches, yet each file is requested once, in the order of
    // its first mention.
    EXPECT_EQ(server.Log(), (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_EQ(ContentFetch::Totals().files, 2u);
}

TEST_F(ContentFetchTest, FilesAlreadyHereAreAnsweredAtOnce) {
    // Without a source (the desktop) nothing is ever fetched.
    bool answered = false;
    ContentFetch::Fetch({"anything.json"}, [&](const ContentFetch::Result& r) { answered = r.Ok(); });
    // No frame has run, so the callback must have been called inside Fetch.
    EXPECT_TRUE(answered);
    // A server made with false leaves the file unrequested, and the fetch still answers at once
    // although a source is installed.
    FakeContentServer server(false);
    server.Install();
    answered = false;
    ContentFetch::Fetch({"here.json"}, [&](const ContentFetch::Result& r) { answered = r.Ok(); });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(server.Log().empty());
}

TEST_F(ContentFetchTest, AnAnimatorControllersSpritesAreFetchedBeforeItIsDone) {
    WriteFile("anim/Wave.json", R"({"layers": [{"name": "Base", "default": "Wave", "states": [{"name": "Wave", "clip": "Wave"}]}],
      "clips": {"Wave": {"length": 1, "curves": [{"component": "Image", "property": "m_Sprite",
        "keys": [[0, "art/hand_0.png"], [0.5, "art/hand_1.png"], [0.9, "art/hand_0.png"]]}]}}})");
    FakeContentServer server;
    server.Script("art/hand_1.png", {Outcome::Missing});
    server.Install();
    // The sprite paths are known only after the controller's JSON has arrived, so the fetch has to
    // grow while it runs.
    ContentFetch::FetchAssets({{typeid(AnimatorController), "anim/Wave.json"}}, Keep());
    ASSERT_TRUE(RunUntilAnswered());
    // hand_0 has two keys in the curve but is requested once.
    EXPECT_EQ(server.Log(), (std::vector<std::string>{"anim/Wave.json", "art/hand_0.png", "art/hand_1.png"}));
    // The controller file itself arrived; the result names just the sprite that did not.
    EXPECT_EQ(m_Result.failed, std::vector<std::string>{"art/hand_1.png"});
}

TEST_F(ContentFetchTest, ASceneLoadWaitsForItsFileAndItsAssetsFiles) {
    WriteWav("sounds/beep.wav");
    WriteScene("Beep", R"({"objects": [{"name": "Speaker", "components": [
        {"type": "AudioSource", "fields": {"m_Clip": "sounds/beep.wav"}}]}]})");
    FakeContentServer server;
    server.Install();
    AsyncOperation op = SceneManager::LoadSceneAsync("Beep", LoadSceneMode::Additive);
    for (int i = 0; i < 10 && !op.IsDone(); ++i) Frames(1);
    ASSERT_TRUE(op.IsDone());
    EXPECT_FALSE(op.HasFailed());
    // The scene file comes first because it names the clip.
    EXPECT_EQ(server.Log(), (std::vector<std::string>{"scenes/Beep.json", "sounds/beep.wav"}));
    ASSERT_NE(SceneManager::GetSceneByName("Beep"), nullptr);
    // The clip is in the cache by the time the load reports that it is done.
    EXPECT_NE(Assets::FindCached(typeid(AudioClip), "sounds/beep.wav"), nullptr);
    EXPECT_FALSE(LogContains("error"));
}

struct FailedLoadCase {
    const char* name;
    const char* failing;   // the file whose download fails (null: none)
    bool brokenScene;      // the scene file is not JSON
    // Whether asking for the same load again makes sense: yes after a failed download, no after a
    // file that cannot be parsed.
    bool retryable;
    const char* logged;
};
void PrintTo(const FailedLoadCase& c, std::ostream* os) { *os << c.name; }

class ContentFetchFailedLoads : public ContentFetchTest, public ::testing::WithParamInterface<FailedLoadCase> {};

// A download that fails fails the load so that it can be asked for again; a
// broken file fails it for good.
TEST_P(ContentFetchFailedLoads, FailTheLoadAndSayWhy) {
    const FailedLoadCase& c = GetParam();
    WriteWav("sounds/beep.wav");
    WriteScene("Beep", c.brokenScene ? "{\"objects\": [" : R"({"objects": [{"name": "Speaker", "components": [
        {"type": "AudioSource", "fields": {"m_Clip": "sounds/beep.wav"}}]}]})");
    FakeContentServer server;
    // Four failures use up all the tries; with three, the last try would succeed and so would the
    // load.
    if (c.failing) server.Script(c.failing, {Outcome::Fail, Outcome::Fail, Outcome::Fail, Outcome::Fail});
    server.Install();
    AsyncOperation op = SceneManager::LoadSceneAsync("Beep", LoadSceneMode::Additive);
    for (int i = 0; i < 20 && !op.IsDone(); ++i) Frames(1);
    ASSERT_TRUE(op.IsDone());
    EXPECT_TRUE(op.HasFailed());
    EXPECT_EQ(op.IsRetryable(), c.retryable);
    // A failed load must not leave a half-built scene behind.
    EXPECT_EQ(SceneManager::GetSceneByName("Beep"), nullptr);
    EXPECT_TRUE(LogContains(c.logged)) << c.logged;
}

// The causes are a scene file that does not arrive, an asset that does not arrive, and a scene
// that arrives but is cut off. In the asset case the message must name the scene as well as the
// file.
INSTANTIATE_TEST_SUITE_P(
    Causes, ContentFetchFailedLoads,
    ::testing::Values(
        FailedLoadCase{"SceneFile", "scenes/Beep.json", false, true, "cannot download \"scenes/Beep.json\""},
        FailedLoadCase{"AssetFile", "sounds/beep.wav", false, true,
                       "scenes/Beep.json: cannot load scene \"Beep\": cannot download \"sounds/beep.wav\""},
        FailedLoadCase{"BrokenScene", nullptr, true, false, "scenes/Beep.json"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pb
