// Every input kept in tests/fuzz/corpus/<target>/ (the seeds, and each input
// that once crashed or hung the book) run through its fuzz target under the
// sanitizers: each must return, and soon.
#include "FuzzTarget.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Far above what any kept input takes under the sanitizers.
constexpr auto PATIENCE = std::chrono::seconds(20);

fs::path CorpusOf(const std::string& target) { return fs::path(PB_SOURCE_DIR) / "tests/fuzz/corpus" / target; }

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// On a thread of its own, so that an input that never returns fails the
// test instead of stopping it.
bool ReturnsInTime(pb::fuzz::Body body, std::vector<uint8_t> bytes) {
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    std::thread t([body, done, bytes = std::move(bytes)] {
        body(bytes.data(), bytes.size());
        SDL_TLSCleanup(); // SDL frees a thread's error text only for threads it made
        std::lock_guard<std::mutex> lk(done->mutex);
        done->done = true;
        done->cv.notify_all();
    });
    std::unique_lock<std::mutex> lk(done->mutex);
    const bool finished = done->cv.wait_for(lk, PATIENCE, [&] { return done->done; });
    lk.unlock();
    if (finished) t.join();
    else t.detach();
    return finished;
}

TEST(CorpusTest, EveryTargetKeepsACorpus) {
    ASSERT_FALSE(pb::fuzz::Targets().empty());
    for (const auto& [name, body] : pb::fuzz::Targets())
        EXPECT_FALSE(FilesIn(CorpusOf(name)).empty()) << "tests/fuzz/corpus/" << name << " holds no input";
}

TEST(CorpusTest, EveryKeptInputReturns) {
    for (const auto& [name, body] : pb::fuzz::Targets())
        for (const fs::path& file : FilesIn(CorpusOf(name))) {
            std::ifstream in(file, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(ReturnsInTime(body, std::move(bytes))) << name << ": " << file.filename() << " did not return";
        }
}

} // namespace
