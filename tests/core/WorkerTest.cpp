// The worker never holds the book up: a job or a decode that overruns the
// time limit is given up and reported, and everything else goes on; and its
// threads leave nothing behind.
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/detail/Worker.h"
#include "platform/data/Reflect.h"
#include "platform/render/Image.h"
#include "platform/render/TextureAsset.h"
#include "support/EngineFixture.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace pb {
namespace {

using Clock = std::chrono::steady_clock;

// Shut until opened: a decoder that does not return while the test watches.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void Wait() {
        std::unique_lock<std::mutex> lk(mutex);
        opened.wait_for(lk, std::chrono::seconds(20), [&] { return open; });
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lk(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

class Slow : public Asset {};
struct DecodedSlow : DecodedAsset {};

class SlowHolder : public Behaviour {
public:
    static void Reflect(TypeBuilder<SlowHolder>& t) {
        t.Field("m_Stuck", &SlowHolder::m_Stuck).Field("m_Fine", &SlowHolder::m_Fine);
    }
    std::shared_ptr<Slow> m_Stuck, m_Fine;
};
PB_REGISTER_TYPE(SlowHolder)

constexpr double LIMIT = 0.3;

class WorkerTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AssetTypeInfo t;
        t.name = "Slow";
        t.type = typeid(Slow);
        // A file saying "stuck" never finishes decoding while the gate is shut.
        t.decode = [gate = gate](std::vector<uint8_t>&& b, const std::string&, std::string&) {
            if (std::string(b.begin(), b.end()) == "stuck") gate->Wait();
            return std::unique_ptr<DecodedAsset>(std::make_unique<DecodedSlow>());
        };
        t.finalize = [](std::unique_ptr<DecodedAsset>, const std::string&, std::string&) {
            return std::shared_ptr<Asset>(std::make_shared<Slow>());
        };
        Assets::RegisterType(t);
        WriteFile("art/stuck.slow", "stuck");
        WriteFile("art/fine.slow", "fine");
        Worker::SetTimeLimit(LIMIT);
    }
    void TearDown() override {
        gate->Open(); // the threads given up finish and go
        EngineFixture::TearDown();
    }
    std::string Errors() const {
        std::string all;
        for (auto& l : Debug::Lines())
            if (l.level == Debug::Level::Error) all += l.text + "\n";
        return all;
    }
    static double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_F(WorkerTest, AnOverrunningJobIsGivenUpAndTheJobsBehindItStillRun) {
    bool doneStuck = false, doneNext = false;
    double late = 0;
    Worker::Submit([g = gate] { g->Wait(); }, [&] { doneStuck = true; }, [&](double s) { late = s; });
    Worker::Submit([] {}, [&] { doneNext = true; });
    const auto start = Clock::now();
    Worker::Pump(/*bWaitAll*/ true);
    EXPECT_LT(Since(start), 10 * LIMIT);
    EXPECT_GE(late, LIMIT) << "told, with the time it ran";
    EXPECT_FALSE(doneStuck) << "its result is never looked at";
    EXPECT_TRUE(doneNext) << "the job behind it ran on a fresh thread";
    EXPECT_EQ(Worker::Outstanding(), 0u);

    bool after = false;
    Worker::Submit([] {}, [&] { after = true; });
    Worker::Pump(true);
    EXPECT_TRUE(after);
}

TEST_F(WorkerTest, APageLoadGoesOnWithoutTheAssetThatNeverDecodes) {
    WriteScene("P", R"({"objects": [{"name": "H", "components": [{"type": "SlowHolder", "fields": {
        "m_Stuck": "art/stuck.slow", "m_Fine": "art/fine.slow"}}]}]})");
    const auto start = Clock::now();
    AsyncOperation op = SceneManager::LoadSceneAsync("P", LoadSceneMode::Additive);
    for (int i = 0; i < 30 && !op.IsDone(); ++i) Frames(1);
    ASSERT_TRUE(op.IsDone());
    EXPECT_LT(Since(start), 10 * LIMIT);
    Scene* s = SceneManager::GetSceneByName("P");
    ASSERT_NE(s, nullptr);
    auto* h = s->GetRoot(0)->GetComponent<SlowHolder>();
    EXPECT_TRUE(h->m_Fine);
    EXPECT_FALSE(h->m_Stuck);
    EXPECT_NE(Errors().find("scenes/P.json: /objects/0/components/0/fields/m_Stuck: reading and decoding "
                            "\"art/stuck.slow\" took more than 0.3 s; going on without it"),
              std::string::npos)
        << Errors();

    // Asked for again, it fails at once instead of waiting once more.
    const auto again = Clock::now();
    std::string error;
    EXPECT_FALSE(Assets::Load<Slow>("art/stuck.slow", error));
    EXPECT_LT(Since(again), LIMIT);
    EXPECT_NE(error.find("took more than"), std::string::npos) << error;
}

TEST_F(WorkerTest, ALoadOnTheMainThreadIsBoundedToo) {
    const auto start = Clock::now();
    std::string error;
    EXPECT_FALSE(Assets::Load<Slow>("art/stuck.slow", error));
    EXPECT_LT(Since(start), 10 * LIMIT);
    EXPECT_EQ(error, "reading and decoding \"art/stuck.slow\" took more than 0.3 s; going on without it");
    EXPECT_TRUE(Assets::Load<Slow>("art/fine.slow", error)) << error;
}

// A PNG whose chunks are whole but whose image data is not: the decoder
// itself fails, on the worker, and SDL records why in that thread's buffer.
// The leak checker sees that buffer if the worker thread leaves it behind.
TEST_F(WorkerTest, AFailedPictureDecodeOnTheWorkerLeavesNothingBehind) {
    std::string error;
    ASSERT_TRUE(Image::Create(8, 8).SavePng((m_Root / "art/bad.png").string(), error)) << error;
    std::ifstream in(m_Root / "art/bad.png", std::ios::binary);
    std::vector<char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t idat = std::string(png.begin(), png.end()).find("IDAT") - 4;
    const size_t length = static_cast<uint8_t>(png[idat + 2]) << 8 | static_cast<uint8_t>(png[idat + 3]);
    for (size_t i = 2; i < length; ++i) png[idat + 8 + i] = '\x5a'; // past the zlib header: garbage
    const uint32_t crc = SDL_crc32(0, png.data() + idat + 4, length + 4);
    for (int i = 0; i < 4; ++i) png[idat + 8 + length + static_cast<size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
    std::ofstream(m_Root / "art/bad.png", std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));

    bool done = false;
    Assets::Prefetch({{typeid(Texture2D), "art/bad.png"}}, [&] { done = true; });
    Worker::Pump(true);
    EXPECT_TRUE(done);
    EXPECT_FALSE(Assets::Load<Texture2D>("art/bad.png", error));
    EXPECT_NE(error.find("art/bad.png: cannot decode PNG"), std::string::npos) << error;
}

} // namespace
} // namespace pb
