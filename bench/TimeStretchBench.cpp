// What slower reading costs on the worker: stretching a narration clip of the
// book, per second of speech, against decoding the same clip from its Ogg
// Vorbis file (the work the worker already does for every clip) in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/audio/TimeStretch.h"
#include "platform/audio/detail/AudioDecoder.h"

namespace {

std::vector<uint8_t> ClipBytes() {
    // The book's longest passage, about 30 s.
    std::ifstream f(std::filesystem::path(PB_BINARY_DIR) / "book" / "narration" / "dress_up_read_only.ogg", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

double SecondsOf(const std::function<void()>& work, int times) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / times;
}

// Arg: the speed in percent.
void BM_StretchNarration(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ClipBytes();
    pb::DecodedAudio pcm;
    std::string error;
    if (bytes.empty() || !pb::AudioDecoder::Decode(bytes, pcm, error)) {
        state.SkipWithError(("no clip to stretch (build the book first): " + error).c_str());
        return;
    }
    const pb::AudioClipRef clip = pb::AudioClip::Make("dress_up_read_only.ogg", pb::DecodedAudio(pcm));
    const float speed = static_cast<float>(state.range(0)) / 100.0f;
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pb::AudioClipRef out = pb::TimeStretch::Stretch(*clip, speed, error);
        benchmark::DoNotOptimize(out);
        ++n;
    }
    const double stretch = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(n);
    const double decode = SecondsOf(
        [&] {
            pb::DecodedAudio d;
            std::string e;
            pb::AudioDecoder::Decode(bytes, d, e);
            benchmark::DoNotOptimize(d.samples.data());
        },
        3);
    state.counters["ms_per_speech_s"] = stretch * 1000.0 / static_cast<double>(clip->Length());
    state.counters["decode_ratio"] = stretch / decode;
    state.counters["clip_s"] = clip->Length();
}
BENCHMARK(BM_StretchNarration)->Arg(85)->Arg(70)->Unit(benchmark::kMillisecond);

} // namespace
