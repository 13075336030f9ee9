/*
 * Plays an AudioMixer through two kinds of device. VirtualAudioDevice mixes only when the test
 * calls Pull, so its recorded WAV can be compared sample for sample with what the tap heard.
 * SdlAudioDevice mixes on a thread of its own, so those tests poll with deadlines and compare
 * levels instead of exact samples. There the device is opened first, the mixer is made with the
 * rate the device reports, and Start joins the two before any voice plays.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "audio/AudioTestUtil.h"
#include "platform/audio/detail/AudioDecoder.h"
#include "platform/audio/detail/AudioMixer.h"
#include "platform/audio/detail/SdlAudioDevice.h"
#include "platform/audio/detail/VirtualAudioDevice.h"
#include "platform/math/Random.h"

namespace pb {
namespace {

using test::Constant;
using test::Sine;
using Clock = std::chrono::steady_clock;

TEST(WavWriter, RecordsTheWholeMixOfARun) {
    const std::string path = PB_BINARY_DIR "/test_audio_record.wav";
    AudioMixer mixer(44100);
    VirtualAudioDevice device(mixer);
    std::vector<float> heard;
    device.SetTap([&](std::span<const float> s) { heard.insert(heard.end(), s.begin(), s.end()); });
    std::string error;
    // Recording starts before the first Pull, so the file, the tap and FramesPulled all cover the
    // same frames.
    ASSERT_TRUE(device.StartRecording(path, error)) << error;
    MixerVoice v = mixer.CreateVoice();
    // The clip is at 22050 Hz and the mixer at 44100, so the run includes resampling. The right
    // channel is the left times -0.5.
    v.SetClip(Sine(440.f, 0.4f, 0.3f, 22050, 2, -0.5f));
    v.Play();
    // Twenty frames of 1/30 s are about 0.67 s, against a clip of 0.3 s.
    for (int frame = 0; frame < 20; ++frame) device.Pull(1.0 / 30.0); // past the clip's end, into silence
    ASSERT_TRUE(device.StopRecording(error)) << error;

    DecodedAudio got;
    ASSERT_TRUE(AudioDecoder::Decode(test::ReadFile(path), got, error)) << error;
    EXPECT_EQ(got.channels, 2);
    EXPECT_EQ(got.sampleRate, 44100);
    EXPECT_EQ(static_cast<int64_t>(got.samples.size()), 2 * device.FramesPulled());
    // Exact equality holds only if the file keeps the mix as floats; rounding to 16 bits would
    // break it.
    EXPECT_EQ(got.samples, heard);
    // 13230 frames are the clip's 0.3 s at 44100 Hz. The right channel has amplitude 0.4 * 0.5 =
    // 0.2, and RMS does not see the minus sign.
    EXPECT_NEAR(test::Rms(std::span<const float>(got.samples).first(2 * 13230), 2, 1), 0.2 / std::sqrt(2.0), 0.002);
    std::remove(path.c_str());
}

TEST(WavWriter, SaysWhenItCannotWrite) {
    WavWriter w;
    std::string error;
    EXPECT_FALSE(w.Open(PB_BINARY_DIR "/no-such-dir/x.wav", 48000, 2, error));
    EXPECT_NE(error.find("no-such-dir/x.wav: cannot be opened"), std::string::npos) << error;
    EXPECT_FALSE(w.IsOpen());
}

std::unique_ptr<SdlAudioDevice> OpenDummyDevice(int frames) {
    // The final 0 means do not overwrite, so a driver already chosen in the environment wins over
    // the dummy one.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    auto dev = SdlAudioDevice::Open(error, 48000, frames);
    // ASSERT_NE needs a function returning void, so this only records the failure and each caller
    // asserts on the pointer before using it.
    EXPECT_NE(dev, nullptr) << error;
    return dev;
}

// Tests the condition before the deadline, so it is evaluated at least once and a condition
// already met returns without sleeping.
template <typename F>
bool WaitFor(F done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(SdlAudioDevice, PlaysOnTheDeviceThread) {
    auto dev = OpenDummyDevice(512);
    ASSERT_NE(dev, nullptr);
    EXPECT_GT(dev->SampleRate(), 0);
    AudioMixer mixer(dev->SampleRate());
    dev->Start(mixer);
    MixerVoice v = mixer.CreateVoice();
    // At 48000 Hz a 375 Hz cycle is 128 samples, so the 1024 read below span eight whole cycles.
    // Their RMS is 0.5 / sqrt(2), about 0.35, which clears the 0.3 asked for.
    v.SetClip(Sine(375.f, 0.5f, 0.15f, dev->SampleRate()));
    v.Play();
    // Play must show at once on the calling thread, whether or not the device has mixed yet.
    EXPECT_TRUE(v.IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return v.Time() > 0.f; }, 2.0)) << "the device thread never mixed";
    std::array<float, 1024> samples{};
    // Polled because an early read may still be partly silence.
    ASSERT_TRUE(WaitFor(
        [&] {
            v.GetOutputData(samples);
            return test::Rms(samples) > 0.3;
        },
        2.0));
    EXPECT_TRUE(WaitFor([&] { return !v.IsPlaying(); }, 2.0)) << "the clip never ended";
    mixer.Update();
}

// The game thread hammers voices while the device mixes: clips are swapped and
// dropped, voices made and destroyed. The sanitizers catch a clip freed while
// the device still reads it, or a slot's old sound leaking into its next owner.
TEST(SdlAudioDevice, SurvivesTheGameThreadChangingEverything) {
    auto dev = OpenDummyDevice(256);
    ASSERT_NE(dev, nullptr);
    AudioMixer mixer(dev->SampleRate(), 16);
    dev->Start(mixer);
    Random::Seed(3);
    std::vector<MixerVoice> voices;
    for (int i = 0; i < 12; ++i) voices.push_back(mixer.CreateVoice());
    // At least 600 ms of device callbacks and at least 2000 changes, however
    // busy the machine: a loaded machine gives fewer changes per millisecond.
    const auto end = Clock::now() + std::chrono::milliseconds(600);
    int steps = 0;
    while (Clock::now() < end || steps < 2000) {
        MixerVoice& v = voices[static_cast<size_t>(Random::Range(0, static_cast<int>(voices.size())))];
        // Range leaves out its upper bound, so this gives 0 to 8 and the default branch handles 8,
        // the reads.
        switch (Random::Range(0, 9)) {
        // The test keeps no reference to the clip, so a later swap can drop the last one while the
        // device is mixing it.
        case 0: v.SetClip(Sine(200.f + Random::Range(0, 400), 0.05f, 0.5f, 22050)); break;
        case 1: v.Play(); break;
        // Lengths go down to a single frame, so some sounds end within the callback that starts
        // them.
        case 2: v.PlayOneShot(Constant(0.01f, Random::Range(1, 4000), 48000), 0.5f); break;
        case 3: v.Stop(); break;
        case 4: (Random::Value() < 0.5f) ? v.Pause() : v.UnPause(); break;
        case 5: v.SetPitch(Random::Range(0.5f, 2.f)); v.SetVolume(Random::Value()); break;
        case 6: v.PlayDelayed(Random::Range(0.f, 0.05f)); break;
        // The new voice is made before the old one is replaced, so thirteen can exist for a
        // moment.
        case 7: v = mixer.CreateVoice(); break;
        default: {
            std::array<float, 64> s{};
            v.GetOutputData(s);
            (void)v.IsPlaying();
            (void)v.Time();
        }
        }
        // Update runs only now and then, so many changes pile up between two calls, and the short
        // sleep lets the device thread in.
        if (++steps % 50 == 0) {
            mixer.Update();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    for (MixerVoice& v : voices) v.Stop();
    // Stop has to win over whatever state the random steps left, including voices that were paused
    // or waiting on a delay.
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const MixerVoice& v : voices) {
                if (v.IsPlaying()) return false;
            }
            return true;
        },
        2.0));
}

} // namespace
} // namespace pb
