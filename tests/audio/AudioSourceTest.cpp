/*
 * Runs AudioSource components inside the engine, built from scene files or in code, and checks
 * what they play, what they report and which errors are logged. Frames(n) steps the engine by n
 * frames of 1/30 s, each mixing its own sound at its end, so a count of frames converts directly
 * to a play position. Clip files named in scene fields become shared AudioClips through Assets,
 * decoded on a worker or on first use. The recording test runs the engine without the fixture and
 * reads back the WAV it wrote; the last three follow clips that exist before their samples do.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <nlohmann/json.hpp>

#include "audio/AudioTestUtil.h"
#include "platform/app/StateDump.h"
#include "platform/audio/detail/AudioDecoder.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/detail/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/data/detail/Assets.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"

namespace pb {
namespace {

// Has to equal AudioSource::OutputSampleRate(), which the first test checks. One engine frame is
// then 1600 output frames.
constexpr int RATE = 48000;

// Built from a pair of iterators, so zero bytes in the sound data are copied like any other and do
// not end the string.
std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// One second of a constant 0.5 at 48 kHz, 16-bit mono.
std::string HalfSecondOfHalf() {
    // The samples alone take 96000 bytes. Tests that keep only the first 500 bytes therefore get a
    // file whose data chunk is far shorter than its header says.
    return Bytes(test::MakeWav({1, 1, RATE, 16}, std::vector<float>(RATE, 0.5f)));
}

class AudioSourceTest : public test::EngineFixture {
protected:
    // Joins the logged lines of error level, one to a line; an empty result means that none was
    // logged. A test that loops over cases clears the log first, or it would find the errors of
    // the case before.
    std::string Errors() const {
        std::string all;
        for (auto& l : Debug::Lines())
            if (l.level == Debug::Level::Error) all += l.text + "\n";
        return all;
    }
    // Measures the newest 1024 samples, about 21 ms. An engine frame is longer than that, so a
    // source that was silent for the whole last frame reads exactly 0.
    static double OutputRms(const AudioSource& s) {
        std::array<float, 1024> samples{};
        s.GetOutputData(samples);
        return test::Rms(samples);
    }
};

TEST_F(AudioSourceTest, SceneFieldsDriveTheSourceAndClipsDecodeOnTheWorker) {
    WriteFile("sounds/tone.wav", HalfSecondOfHalf());
    WriteScene("Page", R"({"objects": [
        {"name": "Narrator", "components": [{"type": "AudioSource", "fields": {
            "m_Clip": "sounds/tone.wav", "m_fVolume": 0.5, "m_fPitch": 2, "m_bLoop": false, "m_bPlayOnAwake": true}}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "fields": {
            "m_Clip": "sounds/tone.wav", "m_bPlayOnAwake": false, "m_fVolume": 7}}]}]})");
    // Watch where the clip is decoded.
    struct Restore {
        // The type registry outlives this test, and the spy registered below refers to a local
        // variable. Restoring in a destructor also covers the early return of a failed ASSERT.
        AssetTypeInfo original = *Assets::FindType<AudioClip>();
        ~Restore() { Assets::RegisterType(original); }
    } restore;
    // Atomic because the worker may add to it while the game thread is running.
    std::atomic<int> offMainThread = 0;
    AssetTypeInfo spy = restore.original;
    // The spy counts and then hands over to the original decoder, so clips come out as usual. The
    // thread id is taken here, on the game thread, and stored by value.
    spy.decode = [&, decode = restore.original.decode, main = std::this_thread::get_id()](
                     std::vector<uint8_t>&& bytes, const std::string& path, std::string& error) {
        if (std::this_thread::get_id() != main) ++offMainThread;
        return decode(std::move(bytes), path, error);
    };
    Assets::RegisterType(spy);
    // The load moves on as frames run, so the loop has to keep stepping them.
    AsyncOperation op = SceneManager::LoadSceneAsync("Page", LoadSceneMode::Single);
    while (!op.IsDone()) Frames(1);
    EXPECT_EQ(Errors(), "");
    // Both sources name the same path, yet the count is 1: the second gets the clip that the first
    // one's path already made.
    EXPECT_EQ(offMainThread, 1) << "decoded once, on the worker";
    Scene* s = SceneManager::GetSceneByName("Page");
    ASSERT_NE(s, nullptr);
    AudioSource* narrator = s->GetRoot(0)->GetComponent<AudioSource>();
    AudioSource* quiet = s->GetRoot(1)->GetComponent<AudioSource>();
    ASSERT_TRUE(narrator && quiet);
    ASSERT_NE(narrator->Clip(), nullptr);
    EXPECT_EQ(narrator->Clip(), quiet->Clip()) << "one clip for one path";
    EXPECT_EQ(narrator->Clip()->Name(), "sounds/tone.wav");
    EXPECT_FLOAT_EQ(narrator->Clip()->Length(), 1.f);
    EXPECT_EQ(quiet->Volume(), 1.f) << "a volume out of range is clamped";
    EXPECT_FALSE(quiet->IsPlaying());
    EXPECT_TRUE(narrator->IsPlaying());

    // The objects appeared at the start of the last frame, whose end mixed
    // its 1/30 s: seven frames at pitch 2.
    Frames(6);
    EXPECT_NEAR(narrator->GetTime(), 14 / 30.0, 1e-4);
    // The clip's constant 0.5 at volume 0.5.
    EXPECT_NEAR(OutputRms(*narrator), 0.25, 1e-3);
    EXPECT_EQ(OutputRms(*quiet), 0.0);
    EXPECT_EQ(AudioSource::OutputSampleRate(), RATE);
    // These bring the total to 14 frames, 28/30 s of the clip at pitch 2. The fifteenth reaches
    // its end at 1 s.
    Frames(7);
    EXPECT_TRUE(narrator->IsPlaying());
    Frames(1); // 0.5 s in all: the clip has ended
    EXPECT_FALSE(narrator->IsPlaying());
    EXPECT_EQ(narrator->GetTime(), 0.f);
}

TEST_F(AudioSourceTest, BadClipFilesAreReportedWithSceneFieldAndReason) {
    // Starts with the mark of an Ogg file but has no valid stream after it, so the failure comes
    // from inside the decoder.
    WriteFile("sounds/bad.ogg", "OggS and then nothing that makes sense");
    WriteFile("sounds/cut.wav", HalfSecondOfHalf().substr(0, 500));
    WriteScene("Bad", R"({"objects": [
        {"name": "A", "components": [{"type": "AudioSource", "fields": {"m_Clip": "sounds/bad.ogg"}}]},
        {"name": "B", "components": [{"type": "AudioSource", "fields": {"m_Clip": "sounds/cut.wav"}}]},
        {"name": "C", "components": [{"type": "AudioSource", "fields": {"m_Clip": "sounds/none.ogg"}}]}]})");
    Scene* s = SceneManager::LoadScene("Bad", LoadSceneMode::Single);
    // Bad clips do not fail the load: the scene still has to come back with its objects.
    ASSERT_NE(s, nullptr);
    const std::string errors = Errors();
    // The message leads from the outside in: scene file, path of the field inside its JSON, clip
    // file, and then the decoder's reason. A file that is missing altogether, checked last, never
    // gets as far as a decoder and is worded differently.
    EXPECT_NE(errors.find("scenes/Bad.json: /objects/0/components/0/fields/m_Clip: sounds/bad.ogg: OGG: "),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("scenes/Bad.json: /objects/1/components/0/fields/m_Clip: sounds/cut.wav: WAV: chunk 'data'"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("/objects/2/components/0/fields/m_Clip: missing file \"sounds/none.ogg\""), std::string::npos)
        << errors;
    AudioSource* a = s->GetRoot(0)->GetComponent<AudioSource>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Clip(), nullptr);
    a->Play();
    EXPECT_FALSE(a->IsPlaying()) << "a source without a clip stays silent";
}

TEST_F(AudioSourceTest, ATemporarySoundObjectPlaysOutAndGoes) {
    // Puts a ready clip in the cache under a path for which no file exists; Load then finds it
    // there.
    Assets::Insert(typeid(AudioClip), "sounds/pop.wav",
                   test::Constant(0.5f, RATE / 10, RATE)); // 0.1 s
    std::string error;
    AudioClipRef clip = Assets::Load<AudioClip>("sounds/pop.wav", error);
    ASSERT_NE(clip, nullptr) << error;
    GameObject* go = GameObject::Create("Temp Sound");
    AudioSource* src = go->AddComponent<AudioSource>();
    EXPECT_FALSE(src->IsPlaying()) << "play-on-awake with no clip yet does nothing";
    src->SetClip(clip);
    src->SetPitch(0.5f);
    src->Play();
    // 0.1 s at pitch 0.5 lasts 0.2 s, and with the extra 0.5 s the object goes after 0.7 s, 21
    // frames from now.
    Destroy(go, clip->Length() / 0.5f + 0.5f);
    // A Ref turns false once its object is destroyed. The plain pointer would be left dangling, so
    // the checks from here on go through the Ref.
    Ref<AudioSource> ref = src;
    Frames(5);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref->IsPlaying());
    // Five frames at half speed have covered 0.083 s of the 0.1 s clip, so it is still playing.
    // Two more frames pass its end.
    EXPECT_NEAR(ref->GetTime(), 5 / 30.0 * 0.5, 1e-4);
    nlohmann::json dump = StateDump::Build();
    ASSERT_EQ(dump["audio"]["playing"].size(), 1u) << dump["audio"].dump();
    const nlohmann::json& entry = dump["audio"]["playing"][0];
    EXPECT_EQ(entry["object"], "Temp Sound");
    EXPECT_EQ(entry["clip"], "sounds/pop.wav");
    EXPECT_NEAR(entry["position"].get<double>(), 5 / 30.0 * 0.5, 1e-4);
    EXPECT_EQ(entry["pitch"], 0.5);
    EXPECT_EQ(entry["volume"], 1.0);
    Frames(2);
    EXPECT_FALSE(ref->IsPlaying()) << "0.2 s at pitch 0.5";
    EXPECT_TRUE(StateDump::Build()["audio"]["playing"].empty());
    // 5 + 2 + 16 = 23 frames, about 0.77 s, which is past the 0.7 s set above.
    Frames(16);
    EXPECT_FALSE(ref) << "destroyed 0.5 s after its clip ended";
}

TEST_F(AudioSourceTest, ActivationStopsAndPlaysOnAwakeAgain) {
    Assets::Insert(typeid(AudioClip), "sounds/loop.wav", test::Sine(375.f, 0.4f, 0.5f, RATE));
    // The scene does not set m_bPlayOnAwake, so the test also relies on a source playing on awake
    // by default.
    WriteScene("Loop", R"({"objects": [{"name": "Steam", "components": [{"type": "AudioSource", "fields": {
        "m_Clip": "sounds/loop.wav", "m_bLoop": true}}]}]})");
    Scene* s = SceneManager::LoadScene("Loop", LoadSceneMode::Single);
    ASSERT_NE(s, nullptr);
    GameObject* go = s->GetRoot(0);
    AudioSource* src = go->GetComponent<AudioSource>();
    ASSERT_NE(src, nullptr);
    // The clip lasts 0.5 s, or 15 frames, so 20 frames take the source into its second pass.
    Frames(20);
    EXPECT_TRUE(src->IsPlaying()) << "looping past the clip's end";
    go->SetActive(false);
    EXPECT_FALSE(src->IsPlaying());
    // Both ways of starting a sound are tried, as neither may get past the object being inactive.
    src->Play();
    src->PlayOneShot(src->Clip());
    EXPECT_FALSE(src->IsPlaying()) << "an inactive source does not play";
    // Frames have to run before the samples are read: they still hold the tone from before the
    // object was switched off, and only mixing replaces it.
    Frames(2);
    EXPECT_EQ(OutputRms(*src), 0.0);
    go->SetActive(true);
    EXPECT_TRUE(src->IsPlaying());
    Frames(3);
    // Three frames are 0.1 s. Had the source gone on from where it was switched off, 20 frames in,
    // it would stand near 0.27 s.
    EXPECT_NEAR(src->GetTime(), 0.1, 1e-4) << "from the start again";
    EXPECT_NEAR(OutputRms(*src), 0.4 / std::sqrt(2.0), 2e-3);
    src->Pause();
    Frames(3);
    EXPECT_NEAR(src->GetTime(), 0.1, 1e-4);
    src->UnPause();
    EXPECT_TRUE(src->IsPlaying());
}

TEST_F(AudioSourceTest, RunningOutOfVoicesIsSaid) {
    std::vector<GameObject*> many;
    // One more than the 256 voices there are: sources 0 to 255 each get one and the last, number
    // 256, is the one refused.
    for (int i = 0; i < 257; ++i) {
        many.push_back(GameObject::Create("Source " + std::to_string(i)));
        many.back()->AddComponent<AudioSource>();
    }
    EXPECT_TRUE(LogContains("audio: every mixer voice is taken; the source on \"Source 256\" stays silent"));
    EXPECT_FALSE(LogContains("\"Source 255\""));
    Destroy(many.front());
    // The destroyed source gives its voice back only once a frame has run, so the new source is
    // created after it.
    Frames(1);
    GameObject* again = GameObject::Create("Again");
    AudioSource* src = again->AddComponent<AudioSource>();
    src->SetClip(test::Constant(0.5f, RATE, RATE));
    src->Play();
    EXPECT_TRUE(src->IsPlaying()) << "a destroyed source gives its voice back";
}

TEST(AudioSystem, RecordsTheWholeRunOfAHeadlessEngine) {
    namespace fs = std::filesystem;
    const test::TempFolder root{"pb-audio-record"};
    fs::create_directories(root / "scenes");
    const std::string wav = (root / "run.wav").string();
    EngineConfig cfg;
    cfg.headless = true;
    cfg.contentRoot = root.String();
    cfg.recordAudioPath = wav;
    // Echo is switched off for this run and back on after Shutdown, because the setting outlasts
    // the engine.
    Debug::SetEcho(false);
    Engine::Get().Init(cfg);
    ASSERT_NE(AudioSystem::Get(), nullptr);
    EXPECT_FALSE(AudioSystem::Get()->HasDevice());
    // One frame runs before the sound exists, so that the recording shows when the sound starts
    // and not only that it does. With the 29 below that makes 30 frames.
    Engine::Get().RunFrame();
    GameObject* go = GameObject::Create("Beep");
    AudioSource* src = go->AddComponent<AudioSource>();
    // A level that 16-bit samples hold exactly, so the recording can be compared without a
    // tolerance.
    src->SetClip(test::Constant(0.25f, RATE / 5, RATE));
    src->Play();
    for (int i = 0; i < 29; ++i) Engine::Get().RunFrame();
    // The file is read only after Shutdown, when the recording has been finished.
    Engine::Get().Shutdown();
    Debug::SetEcho(true);

    DecodedAudio got;
    std::string error;
    ASSERT_TRUE(AudioDecoder::Decode(test::ReadFile(wav), got, error)) << error;
    EXPECT_EQ(got.sampleRate, RATE);
    ASSERT_EQ(got.samples.size(), 2u * (RATE + RATE / 30)) << "a frame of lead-in and 30 frames of 1/30 s";
    size_t first = 0, sounding = 0;
    // Steps by two to look at the left channel alone, so `first` and `sounding` count frames, not
    // samples.
    for (size_t i = 0; i < got.samples.size(); i += 2) {
        if (got.samples[i] == 0.f) continue;
        if (!sounding) first = i / 2;
        ++sounding;
        EXPECT_EQ(got.samples[i], 0.25f);
    }
    EXPECT_EQ(first, static_cast<size_t>(2 * RATE / 30)) << "played before the second frame: heard from its time, 2/30 s";
    // 0.2 s is 9600 frames: the whole clip was recorded, with nothing cut off or repeated.
    EXPECT_EQ(sounding, static_cast<size_t>(RATE / 5));
}

} // namespace
} // namespace pb

namespace pb {
namespace {

// A clip of an object hidden at load is decoded after the scene's first
// frame, or at once when it is played before that; either way it plays whole.
// A file that only looks like a sound is silent and said, with its name.
TEST_F(AudioSourceTest, AClipHiddenAtLoadPlaysWholeWhetherItsDecodeHasComeOrNot) {
    WriteFile("sounds/tone.wav", HalfSecondOfHalf());
    WriteFile("sounds/cut.wav", HalfSecondOfHalf().substr(0, 500));
    WriteScene("Page", R"({"objects": [
        {"name": "Later", "active": false, "components": [{"type": "AudioSource", "fields": {
            "m_Clip": "sounds/tone.wav", "m_bPlayOnAwake": true}}]},
        {"name": "Cut", "active": false, "components": [{"type": "AudioSource", "fields": {
            "m_Clip": "sounds/cut.wav", "m_bPlayOnAwake": true}}]}]})");
    for (const bool beforeItsDecode : {true, false}) {
        SCOPED_TRACE(beforeItsDecode ? "played before its decode came" : "played after");
        // Both caches of the earlier pass have to go: a clip left in Assets would already be
        // decoded, and an old error would satisfy the search at the end.
        Assets::Clear();
        Debug::Clear();
        AsyncOperation op = SceneManager::LoadSceneAsync("Page", LoadSceneMode::Single);
        while (!op.IsDone()) Frames(1);
        Scene* s = SceneManager::GetSceneByName("Page");
        ASSERT_NE(s, nullptr);
        auto clip = std::dynamic_pointer_cast<AudioClip>(Assets::FindCached(typeid(AudioClip), "sounds/tone.wav"));
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->IsPending()) << "nothing of it was needed for the first frame";
        if (!beforeItsDecode) {
            Frames(1);
            EXPECT_FALSE(clip->IsPending()) << "decoded on the worker after the first frame";
        }
        // Activating wakes the source, which plays on awake. In the first pass the clip is still
        // pending here, so playing it has to decode it on the spot, as the check on IsPending just
        // below shows.
        s->GetRoot(0)->SetActive(true);
        AudioSource* later = s->GetRoot(0)->GetComponent<AudioSource>();
        ASSERT_TRUE(later && later->IsPlaying());
        EXPECT_FALSE(clip->IsPending());
        EXPECT_FLOAT_EQ(clip->Length(), 1.f);
        Frames(3);
        EXPECT_NEAR(OutputRms(*later), 0.5, 1e-3);
        s->GetRoot(1)->SetActive(true);
        AudioSource* cut = s->GetRoot(1)->GetComponent<AudioSource>();
        // The clip exists although its file is damaged. The scene loaded without decoding it, so
        // the failure comes later and leaves a clip of 0 frames, where a source that is active at
        // load gets no clip at all.
        ASSERT_TRUE(cut && cut->Clip());
        EXPECT_EQ(cut->Clip()->Frames(), 0);
        Frames(1);
        EXPECT_EQ(OutputRms(*cut), 0.0);
        EXPECT_NE(Errors().find("sounds/cut.wav: "), std::string::npos) << Errors();
    }
}

// A clip made before its samples: the first question decodes it, and samples
// handed over afterwards change nothing.
TEST_F(AudioSourceTest, AClipMadeBeforeItsSamplesDecodesOnceOnFirstUse) {
    WriteFile("sounds/tone.wav", HalfSecondOfHalf());
    auto clip = AudioClip::Later("sounds/tone.wav");
    EXPECT_TRUE(clip->IsPending());
    // Asking for the length is what decodes the clip, so the check that it is pending has to come
    // before this line.
    EXPECT_EQ(clip->Frames(), RATE);
    EXPECT_FALSE(clip->IsPending());
    EXPECT_NEAR(clip->Sample(RATE / 2), 0.5f, 1e-4);
    // Ten silent samples are offered to a clip that already has its own. If they were taken, the
    // length would drop to 10 and the first sample to 0.
    clip->Complete(ClipSamples::From({1, RATE, std::vector<float>(10, 0.f)}));
    EXPECT_EQ(clip->Frames(), RATE);
    EXPECT_NEAR(clip->Sample(0), 0.5f, 1e-4);
}

// A clip decoded ahead on the worker: asked for at once (while the worker may
// be inside its decode) or after, it is whole and decoded once; a damaged
// file is silent and named once, on the game thread.
TEST_F(AudioSourceTest, AClipDecodedAheadIsWholeWhenAskedBeforeOrAfterTheWorkerIsDone) {
    WriteFile("sounds/tone.wav", HalfSecondOfHalf());
    WriteFile("sounds/cut.wav", HalfSecondOfHalf().substr(0, 500));
    struct Case {
        const char* file;
        bool askAtOnce;
        int64_t frames;
    };
    for (const Case& c : {Case{"sounds/tone.wav", true, RATE}, Case{"sounds/tone.wav", false, RATE},
                          Case{"sounds/cut.wav", true, 0}, Case{"sounds/cut.wav", false, 0}}) {
        SCOPED_TRACE(std::string(c.file) + (c.askAtOnce ? ", asked at once" : ", asked after the worker"));
        Debug::Clear();
        auto clip = AudioClip::Later(c.file);
        AudioClip::DecodeAhead(clip);
        // No frame has run yet, so the worker may not have started, may be in the middle or may be
        // done. The answer has to be the full length in each of these cases.
        if (c.askAtOnce) {
            EXPECT_EQ(clip->Frames(), c.frames);
        }
        // The worker's result is handed over as a frame runs on the game thread. Without this step
        // the clip could still be pending.
        Frames(1);
        EXPECT_FALSE(clip->IsPending()) << "the worker's decode has been handed over";
        EXPECT_EQ(clip->Frames(), c.frames);
        if (c.frames > 0) {
            EXPECT_NEAR(clip->Sample(RATE / 2), 0.5f, 1e-4);
        }
        // One more frame gives a second report of the same failure the chance to appear before the
        // log is read.
        Frames(1);
        const std::string errors = Errors();
        const size_t at = errors.find(std::string(c.file) + ": ");
        if (c.frames > 0) {
            EXPECT_EQ(errors, "");
        } else {
            ASSERT_NE(at, std::string::npos) << errors;
            // Searches on from just after the first mention, so any second mention of the file, by
            // the worker's path or by the direct one, fails the test.
            EXPECT_EQ(errors.find(c.file, at + 1), std::string::npos) << "reported once: " << errors;
        }
    }
    // A clip that has its samples is left alone.
    auto made = AudioClip::Make("made", {1, RATE, std::vector<float>(10, 0.25f)});
    // No file called "made" was written, so an attempt to decode it could only fail. The 10 frames
    // still being there shows that none was made to replace them.
    AudioClip::DecodeAhead(made);
    Frames(1);
    EXPECT_EQ(made->Frames(), 10);
}

} // namespace
} // namespace pb
