// Mixing cost against the time the device gives a callback to fill its buffer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/detail/AudioMixer.h"

namespace {

pb::AudioClipRef Tone(float freq, int rate, int channels, float seconds) {
    pb::DecodedAudio pcm;
    pcm.channels = channels;
    pcm.sampleRate = rate;
    const int frames = static_cast<int>(seconds * rate);
    for (int i = 0; i < frames; ++i) {
        const float v = 0.1f * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * i / rate));
        for (int c = 0; c < channels; ++c) pcm.samples.push_back(v);
    }
    return pb::AudioClip::Make("tone", std::move(pcm));
}

// Eight sources at different pitches and volumes (clips at 44.1 and 22.05 kHz,
// mono and stereo, so every one is resampled), each keeping its last 1024
// output samples, one volume changed by the game per callback, in a mixer
// with the default 256 voice slots.
void BM_Mix8Sources(benchmark::State& state) {
    const int rate = 48000;
    const int frames = static_cast<int>(state.range(0));
    pb::AudioMixer mixer(rate);
    std::vector<pb::MixerVoice> voices;
    const float pitches[8] = {0.8f, 0.95f, 1.f, 1.1f, 1.25f, 1.5f, 0.7f, 2.f};
    for (int i = 0; i < 8; ++i) {
        pb::MixerVoice v = mixer.CreateVoice();
        v.SetClip(Tone(220.f + 55.f * i, i % 2 ? 22050 : 44100, i % 3 ? 1 : 2, 3.f));
        v.SetPitch(pitches[i]);
        v.SetVolume(0.3f + 0.08f * i);
        v.SetLoop(true);
        v.Play();
        voices.push_back(std::move(v));
    }
    std::vector<float> out(2 * static_cast<size_t>(frames));
    mixer.Mix(out.data(), frames);
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        voices[static_cast<size_t>(n % 8)].SetVolume(0.5f + 0.001f * static_cast<float>(n % 100));
        mixer.Mix(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        ++n;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double period = static_cast<double>(frames) / rate;
    // The reference is the callback period itself: how long the buffer lasts.
    state.counters["period_ratio"] = seconds / static_cast<double>(n) / period;
    state.counters["period_us"] = period * 1e6;
}
BENCHMARK(BM_Mix8Sources)->Arg(1024)->Arg(256);

} // namespace
