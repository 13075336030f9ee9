/*
 * Checks AudioMixer voices by pulling sound through a VirtualAudioDevice and looking at the frames
 * that come out. A test sets up a voice, calls Pull with a span of seconds, then compares the
 * voice's own reports (time, playing state, newest samples) with the captured output. Sound
 * advances only in Pull, so an index into the output is an exact moment, and calls made between
 * two pulls take effect at the start of the next one. The last two tests turn to the device
 * itself: how it splits time into whole frames, and that equal runs give equal samples.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numbers>
#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/AudioTestUtil.h"
#include "platform/audio/detail/AudioMixer.h"
#include "platform/audio/detail/VirtualAudioDevice.h"

namespace pb {
namespace {

using test::Constant;
using test::Ramp;
using test::Rms;
using test::Sine;
using test::STEP;

// At 48000 Hz one FRAME is exactly 1600 output frames and 0.1 s is 4800, so the ends and starts
// expected below fall on whole frames.
constexpr int RATE = 48000;
constexpr double FRAME = 1.0 / 30.0;

// A mixer on a virtual device whose every output frame is kept.
struct Rig {
    // Declared before the device because the device is built from it: members are constructed in
    // this order and destroyed in reverse.
    AudioMixer mixer{RATE};
    VirtualAudioDevice device{mixer};
    std::vector<float> out; // interleaved stereo

    // The tap holds this Rig's address, so a Rig has to stay where it was built. Each Pull appends
    // to `out`, which makes Frames(), read before a Pull, the index of the first frame that Pull
    // will deliver; the tests use it that way to mark a moment.
    Rig() {
        device.SetTap([this](std::span<const float> s) { out.insert(out.end(), s.begin(), s.end()); });
    }
    // Frame i is the pair out[2i], out[2i + 1]. The index is not checked, so it has to be below
    // Frames().
    float Left(size_t frame) const { return out[2 * frame]; }
    float Right(size_t frame) const { return out[2 * frame + 1]; }
    size_t Frames() const { return out.size() / 2; }
    // Frames, from `from` on, until the first one of the left channel that is not zero.
    size_t FirstSound(size_t from = 0) const {
        for (size_t i = from; i < Frames(); ++i) {
            if (Left(i) != 0.f) return i;
        }
        // Returning the frame count means no sound was found. Comparing the result with Frames()
        // is how the tests prove silence from a given moment to the end.
        return Frames();
    }
};

TEST(AudioMixer, PitchChangesSpeedAndPositionIsInClipSeconds) {
    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    // The ramp holds i / 48000 at frame i, so an output level tells which clip frame was read:
    // 0.25 is frame 12000.
    v.SetClip(Ramp(RATE, RATE)); // 1 s
    v.SetPitch(2.f);
    v.Play();
    EXPECT_TRUE(v.IsPlaying());
    EXPECT_EQ(v.Time(), 0.f);
    // Each pull moves the clip by 2/30 s, so after 14 pulls it stands at 28/30 s and still plays;
    // the fifteenth brings it to 1 s, its end.
    for (int frame = 1; frame < 15; ++frame) {
        rig.device.Pull(FRAME);
        ASSERT_TRUE(v.IsPlaying()) << "frame " << frame;
        EXPECT_NEAR(v.Time(), 2.0 * frame / 30.0, 1e-5) << "frame " << frame;
    }
    rig.device.Pull(FRAME); // 0.5 s of output: the clip has just ended
    EXPECT_FALSE(v.IsPlaying());
    // A voice that has run out reports 0, not the clip's length, so Time alone cannot tell a
    // finished voice from one that has not started.
    EXPECT_EQ(v.Time(), 0.f);
    // The ramp read at pitch 2: output frame i holds clip frame 2i.
    EXPECT_NEAR(rig.Left(6000), 12000.f / RATE, STEP / 2);
    EXPECT_NEAR(rig.Left(23999), 47998.f / RATE, STEP / 2);
    EXPECT_EQ(rig.Left(24000), 0.f);
}

TEST(AudioMixer, ClipsOfAnyRatePlayForTheirLengthOverPitch) {
    struct Case {
        int clipRate;
        float pitch;
    };
    for (const Case c : {Case{48000, 1.f}, Case{22050, 1.f}, Case{44100, 0.5f}, Case{11025, 1.5f}, Case{96000, 2.f}}) {
        SCOPED_TRACE(testing::Message() << c.clipRate << " Hz at pitch " << c.pitch);
        Rig rig;
        MixerVoice v = rig.mixer.CreateVoice();
        // The frame count is an integer division: at 22050 Hz it gives 5512 frames, half a frame
        // less than 0.25 s. That is about one output frame short of 12000, which the tolerance of
        // 1.0 at the end covers.
        const auto clip = Constant(0.5f, c.clipRate / 4, c.clipRate); // 0.25 s
        v.SetClip(clip);
        v.SetPitch(c.pitch);
        v.Play();
        const double seconds = 0.25 / c.pitch;
        rig.device.Pull(seconds * 0.9);
        EXPECT_TRUE(v.IsPlaying());
        // The pull lasted 0.9 * 0.25 / pitch seconds, and the pitch cancels out: Time counts clip
        // seconds, so each case expects 0.225.
        EXPECT_NEAR(v.Time(), 0.25 * 0.9, 1e-4);
        // Two output frames more than the rest of the clip, so that rounding in either pull cannot
        // leave it just short of its end.
        rig.device.Pull(seconds * 0.1 + 2.0 / RATE);
        EXPECT_FALSE(v.IsPlaying());
        // Counts the unbroken run of sound from frame 0. A voice that started late gives 0 and
        // fails the check, where a count of all sounding frames would hide the shift.
        const size_t sounding = rig.FirstSound(0) == 0 ? [&] {
            size_t n = 0;
            while (n < rig.Frames() && rig.Left(n) != 0.f) ++n;
            return n;
        }() : 0;
        EXPECT_NEAR(static_cast<double>(sounding), seconds * RATE, 1.0);
    }
}

TEST(AudioMixer, ResamplingKeepsTheTone) {
    for (const float pitch : {1.f, 2.f, 0.75f}) {
        SCOPED_TRACE(pitch);
        Rig rig;
        MixerVoice v = rig.mixer.CreateVoice();
        // Two seconds of clip, so that the one-second pull at pitch 2 is filled to its end. With a
        // shorter clip, silence would lower the RMS below.
        v.SetClip(Sine(441.f, 0.5f, 2.f, 22050));
        v.SetPitch(pitch);
        v.Play();
        rig.device.Pull(1.0);
        EXPECT_NEAR(test::Frequency(rig.out, RATE, 2, 0), 441.0 * pitch, 441.0 * pitch * 0.01);
        // A sine's RMS is its amplitude over the square root of 2, here about 0.354. Resampling
        // that dulled or swelled the tone would show here even with the frequency right.
        EXPECT_NEAR(Rms(rig.out, 2, 0), 0.5 / std::sqrt(2.0), 0.005);
    }
}

TEST(AudioMixer, PausedVoiceResumesWhereItWas) {
    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    v.SetClip(Ramp(RATE, RATE));
    v.Play();
    rig.device.Pull(0.25);
    v.Pause();
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_TRUE(v.IsPaused());
    EXPECT_NEAR(v.Time(), 0.25, 1e-6);
    const size_t pausedAt = rig.Frames();
    rig.device.Pull(0.5);
    EXPECT_NEAR(v.Time(), 0.25, 1e-6);
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_EQ(rig.FirstSound(pausedAt), rig.Frames()) << "a paused voice is silent";
    v.UnPause();
    EXPECT_TRUE(v.IsPlaying());
    const size_t resumedAt = rig.Frames();
    rig.device.Pull(0.25);
    EXPECT_FLOAT_EQ(rig.Left(resumedAt), 12000.f / RATE) << "goes on from the sample after the last one heard";
    EXPECT_NEAR(v.Time(), 0.5, 1e-6);
    // The paused half second does not count. Twice 0.25 s has been heard, so this pull uses up
    // exactly the half second that is left of the clip.
    rig.device.Pull(0.5);
    EXPECT_FALSE(v.IsPlaying()) << "a second of clip has been played in all";
    // Play after a pause starts again from the beginning.
    v.Play();
    // No Pull comes between these calls, so the mixer has to end up with the result of the last
    // one: playing, from position 0, with the pause forgotten.
    v.Pause();
    v.Play();
    rig.device.Pull(0.1);
    EXPECT_NEAR(v.Time(), 0.1, 1e-6);
}

TEST(AudioMixer, OneShotsPlayOverTheClipWithoutStoppingIt) {
    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    v.SetClip(Constant(0.1f, RATE, RATE));
    v.SetLoop(true);
    v.Play();
    rig.device.Pull(0.1);
    const auto shot = Constant(0.2f, RATE / 10, RATE); // 0.1 s
    v.PlayOneShot(shot);
    const size_t firstShot = rig.Frames();
    rig.device.Pull(0.05);
    v.PlayOneShot(shot, 0.5f);
    const size_t secondShot = rig.Frames();
    rig.device.Pull(0.2);
    EXPECT_TRUE(v.IsPlaying());
    // 0.1 + 0.05 + 0.2 s have been pulled since Play at pitch 1.
    EXPECT_NEAR(v.Time(), 0.35, 1e-6) << "the clip's position is untouched by the one-shots";
    EXPECT_NEAR(rig.Left(firstShot), 0.3f, STEP);
    // Three sounds overlap here: the clip at 0.1, the first one-shot at 0.2 and the second at 0.2
    // scaled by 0.5, 0.4 in all. The tolerance allows half a step of rounding for each of the
    // three.
    EXPECT_NEAR(rig.Left(secondShot), 0.1f + 0.2f + 0.1f, 1.5f * STEP);
    // A one-shot lasts 4800 frames and the second began 2400 frames after the first, so at this
    // frame only the clip and the second, half as loud, are left.
    EXPECT_NEAR(rig.Left(firstShot + RATE / 10), 0.1f + 0.1f, STEP) << "the first one-shot has ended";
    EXPECT_NEAR(rig.Left(secondShot + RATE / 10), 0.1f, STEP / 2) << "both have ended, the clip goes on";

    // Volume and pitch of the voice apply to its one-shots.
    v.SetVolume(0.5f);
    v.SetPitch(2.f);
    rig.device.Pull(FRAME);
    const size_t third = rig.Frames();
    v.PlayOneShot(shot);
    rig.device.Pull(0.1);
    // The voice's volume scales the whole sum: (0.1 + 0.2) * 0.5 = 0.15 while the one-shot sounds,
    // then 0.1 * 0.5 = 0.05 for the clip alone.
    EXPECT_NEAR(rig.Left(third), 0.15f, STEP);
    EXPECT_NEAR(rig.Left(third + RATE / 20), 0.05f, STEP / 2) << "at pitch 2 the one-shot lasts 0.05 s";

    // Stop silences the clip and every one-shot.
    v.PlayOneShot(shot);
    // The one-shot just asked for has not been mixed yet. Stop has to cancel it too, or the next
    // pull would start it.
    v.Stop();
    EXPECT_FALSE(v.IsPlaying());
    const size_t stoppedAt = rig.Frames();
    rig.device.Pull(FRAME);
    EXPECT_EQ(rig.FirstSound(stoppedAt), rig.Frames());
}

TEST(AudioMixer, OneShotsAloneMakeTheVoicePlayUntilTheyEnd) {
    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    const auto shot = Constant(0.01f, RATE / 10, RATE);
    for (int i = 0; i < 10; ++i) v.PlayOneShot(shot); // more than the eight that overlap
    EXPECT_TRUE(v.IsPlaying());
    rig.device.Pull(FRAME);
    // Ten one-shots would give 0.10; 0.08 shows that the two beyond the limit add nothing.
    EXPECT_NEAR(rig.Left(0), 0.08f, 8 * STEP / 2) << "eight one-shots, each rounded";
    EXPECT_TRUE(v.IsPlaying());
    // The one-shots last 0.1 s, exactly three frames, so they end with this pull. Time is 0
    // throughout because it follows the clip, and this voice has none.
    rig.device.Pull(2 * FRAME);
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_EQ(v.Time(), 0.f);
}

TEST(AudioMixer, LastOutputSamplesMeasureLoudness) {
    // 375 Hz fills the 1024 samples with exactly 8 periods at 48 kHz, so the RMS
    // does not depend on where the window falls.
    struct Case {
        const char* name;
        int channels;
        float amplitude;
        float volume;
        float rightScale;
    };
    // Every row is built to an RMS of 0.1: amplitude 0.1 * sqrt(2) at full volume, or twice that
    // at volume 0.5. In the stereo row the right channel is three times as loud, so any of it
    // leaking into the samples would raise the result.
    const Case cases[] = {
        {"mono at full volume", 1, 0.1f * std::sqrt(2.f), 1.f, 1.f},
        {"mono at half volume", 1, 0.2f * std::sqrt(2.f), 0.5f, 1.f},
        {"stereo, channel 0 only", 2, 0.1f * std::sqrt(2.f), 1.f, 3.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        MixerVoice v = rig.mixer.CreateVoice();
        MixerVoice other = rig.mixer.CreateVoice(); // heard in the mix, not in v's samples
        v.SetClip(Sine(375.f, c.amplitude, 1.f, RATE, c.channels, c.rightScale));
        v.SetVolume(c.volume);
        v.SetLoop(true);
        v.Play();
        // A constant 0.3 leaking into v's samples would lift their RMS from 0.1 to about 0.32.
        other.SetClip(Constant(0.3f, RATE, RATE));
        other.Play();
        rig.device.Pull(0.5);
        std::array<float, MixerVoice::OUTPUT_SAMPLES> samples{};
        v.GetOutputData(samples);
        EXPECT_NEAR(Rms(samples), 0.1, 0.001);
        // A shorter buffer gets the newest samples, oldest first: these 16 have to match entries
        // 1008 to 1023 of the longer read. That holds because no Pull comes between the two calls.
        std::array<float, 16> newest{};
        v.GetOutputData(newest);
        EXPECT_EQ(newest.back(), samples.back());
        EXPECT_EQ(newest.front(), samples[samples.size() - 16]);
    }
    // A window that is not a whole number of periods still comes close.
    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    v.SetClip(Sine(441.f, 0.1f * std::sqrt(2.f), 1.f, 44100));
    v.Play();
    rig.device.Pull(0.3);
    std::array<float, 1024> samples{};
    v.GetOutputData(samples);
    EXPECT_NEAR(Rms(samples), 0.1, 0.001);
    // Once stopped, the samples drain to silence.
    v.Stop();
    // One frame delivers 1600 samples, more than the 1024 read below, so nothing from before the
    // Stop can be left among them.
    rig.device.Pull(FRAME);
    v.GetOutputData(samples);
    EXPECT_EQ(Rms(samples), 0.0);
}

TEST(AudioMixer, DelayedPlayStartsAfterItsDelay) {
    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    v.SetClip(Constant(0.5f, RATE / 10, RATE));
    v.PlayDelayed(0.25f);
    EXPECT_TRUE(v.IsPlaying()) << "a voice waiting out its delay counts as playing";
    rig.device.Pull(0.2);
    EXPECT_TRUE(v.IsPlaying());
    EXPECT_EQ(v.Time(), 0.f);
    rig.device.Pull(0.1);
    // 0.3 s have been pulled, of which 0.25 s went to the delay. The 0.1 s clip therefore ends at
    // 0.35 s, inside the next pull.
    EXPECT_NEAR(v.Time(), 0.05, 1e-6);
    rig.device.Pull(0.1);
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_EQ(rig.FirstSound(), static_cast<size_t>(RATE / 4));
    EXPECT_EQ(rig.FirstSound(RATE / 4 + RATE / 10), rig.Frames()) << "then it plays its 0.1 s and ends";

    // Content can ask for anything.
    MixerVoice odd = rig.mixer.CreateVoice();
    odd.SetClip(Constant(0.5f, 10, RATE));
    // Neither NaN nor 1e30 s (4.8e34 frames) can be converted to a 64-bit frame count, and a
    // negative delay would lie in the past. Each still has to leave the voice playing at position
    // 0.
    for (const float delay : {-1.f, NAN, 1e30f}) {
        odd.PlayDelayed(delay);
        EXPECT_TRUE(odd.IsPlaying());
        EXPECT_EQ(odd.Time(), 0.f);
    }
    // This voice shares the rig's output with v, so it is stopped before the next pull; its sound
    // could otherwise be taken for v's.
    odd.Stop();

    // A new play replaces a pending delayed one.
    const size_t at = rig.Frames();
    v.PlayDelayed(1.f);
    v.PlayDelayed(0.05f);
    rig.device.Pull(0.1);
    // The second delay counts from its own call: 0.05 s is 2400 frames. The first would have kept
    // this pull silent.
    EXPECT_EQ(rig.FirstSound(at), at + RATE / 20);
}

TEST(AudioMixer, PlayingStateIsRightTheFrameAfterTheClipEnds) {
    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    v.SetClip(Constant(0.5f, RATE / 10, RATE)); // exactly three frames of 1/30 s
    v.Play();
    rig.device.Pull(FRAME);
    rig.device.Pull(FRAME);
    EXPECT_TRUE(v.IsPlaying());
    // This pull uses up the clip's last sample, and the end has to be known as soon as it returns,
    // with no further pull.
    rig.device.Pull(FRAME);
    EXPECT_FALSE(v.IsPlaying());
    // Setting the volume does not make the mixer's news stale.
    v.SetVolume(0.3f);
    EXPECT_FALSE(v.IsPlaying());
}

TEST(AudioMixer, LoopingWrapsThePosition) {
    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    v.SetClip(Ramp(RATE / 10, RATE));
    v.SetLoop(true);
    v.Play();
    rig.device.Pull(0.25);
    EXPECT_TRUE(v.IsPlaying());
    // 0.25 s are two whole passes of the 0.1 s clip and half of a third, hence 0.05.
    EXPECT_NEAR(v.Time(), 0.05, 1e-6);
    EXPECT_FLOAT_EQ(rig.Left(RATE / 10), 0.f) << "the ramp starts over";
    EXPECT_NEAR(rig.Left(RATE / 10 + 240), 0.05f, STEP / 2);
    // The third pass has 0.05 s to go, so the 0.1 s pulled next would start a fourth if looping
    // were still on.
    v.SetLoop(false);
    rig.device.Pull(0.1);
    EXPECT_FALSE(v.IsPlaying()) << "with looping off the pass that is under way is the last";
}

TEST(AudioMixer, ChangingTheClipStopsIt) {
    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    // Kept in a variable so that the very same clip can be set twice.
    const auto a = Constant(0.5f, RATE, RATE);
    v.SetClip(a);
    v.Play();
    rig.device.Pull(0.1);
    v.SetClip(a);
    EXPECT_TRUE(v.IsPlaying()) << "the same clip again changes nothing";
    v.SetClip(Constant(0.25f, RATE, RATE));
    // Asked before any pull: the voice itself has to know that it was stopped, without waiting for
    // the mixer to run.
    EXPECT_FALSE(v.IsPlaying());
    const size_t at = rig.Frames();
    rig.device.Pull(0.1);
    EXPECT_EQ(rig.FirstSound(at), rig.Frames());
    v.Play();
    rig.device.Pull(0.1);
    // The last float is the right channel of the last frame, so this also shows that a mono clip
    // reaches both sides.
    EXPECT_FLOAT_EQ(rig.out.back(), 0.25f);
    EXPECT_EQ(v.Clip()->Length(), 1.f);
}

TEST(AudioMixer, MixIsSummedAndLoudMomentsAreTurnedDownNotSquaredOff) {
    Rig rig;
    MixerVoice a = rig.mixer.CreateVoice();
    MixerVoice b = rig.mixer.CreateVoice();
    // Two voices in step, their sum 1.6 at its crest; the right channel at half.
    a.SetClip(Sine(440.f, 0.8f, 1.f, RATE, 2, 0.5f));
    b.SetClip(Sine(440.f, 0.8f, 1.f, RATE, 2, 0.5f));
    a.Play();
    b.Play();
    rig.device.Pull(0.5);
    float peak = 0.f;
    for (size_t i = 0; i < rig.Frames(); ++i) peak = std::max({peak, std::abs(rig.Left(i)), std::abs(rig.Right(i))});
    EXPECT_LE(peak, 1.f);
    EXPECT_GT(peak, 0.99f) << "turned down to full scale, not below";
    // Settled, the sum comes out as the same sine scaled, both channels alike;
    // clipped, its crests would be cut flat by up to 0.6.
    const float k = peak / 1.6f;
    // With a peak of 1, k is 1 / 1.6 = 0.625. `worst` measures how far the left channel strays
    // from the scaled sine, that is, whether its shape survived. `worstImage` measures whether
    // both channels were turned down by the same gain; separate gains would break the 2 to 1 ratio
    // and shift the stereo image.
    float worst = 0.f, worstImage = 0.f;
    // The first quarter second is left out, since the gain is still moving to its settled value
    // there.
    for (size_t i = RATE / 4; i < rig.Frames(); ++i) {
        const float in = 1.6f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / RATE));
        worst = std::max(worst, std::abs(rig.Left(i) - k * in));
        worstImage = std::max(worstImage, std::abs(rig.Right(i) - 0.5f * rig.Left(i)));
    }
    EXPECT_LT(worst, 0.03f);
    // Each channel's samples are rounded to 16 bits on their own.
    EXPECT_LT(worstImage, STEP);

    // Quiet again: after a moment it passes unchanged.
    a.Stop();
    b.Stop();
    MixerVoice c = rig.mixer.CreateVoice();
    c.SetClip(Constant(0.25f, 3 * RATE, RATE));
    c.Play();
    // Emptied so that frame indices count from the start of the quiet part.
    rig.out.clear();
    rig.device.Pull(2.5);
    // Only a wide band, 0.075 to 0.425, is asked for at 0.1 s, because the gain is still on its
    // way back.
    EXPECT_NEAR(rig.Left(RATE / 10), 0.25f, 0.25f * 0.7f) << "recovering";
    // Exact equality: the gain has to return to 1 itself and not merely come near it. The clip
    // lasts 3 s, so it still sounds at the end of the 2.5 s.
    EXPECT_EQ(rig.Left(rig.Frames() - 1), 0.25f);
    EXPECT_EQ(rig.Right(rig.Frames() - 1), 0.25f);
}

// Clips keep 16-bit samples: each within half a step of what was decoded
// (past full scale clipped, NaN and infinities silent or clipped), and they
// play at the level the decoder's floats would have.
TEST(AudioMixer, SixteenBitSamplesPlayAtTheDecodedLevelWithinHalfAStep) {
    const float half = STEP / 2;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float decoded, heard;
    };
    const Case cases[] = {{0.f, 0.f},        {0.5f, 0.5f},       {-0.25f, -0.25f}, {1.f / 3, 1.f / 3},
                          {-0.70711f, -0.70711f}, {0.99999f, 0.99999f}, {-1.f, -1.f}, {1.f, 1.f},
                          {1.7f, 1.f},       {-3.f, -1.f},       {nan, 0.f},       {inf, 1.f},
                          {-inf, -1.f}};
    DecodedAudio pcm{1, RATE, {}};
    for (const Case& c : cases) pcm.samples.push_back(c.decoded);
    const AudioClipRef clip = AudioClip::Make("levels", std::move(pcm));
    // The clip is mono, so there is one frame for each case. Asserted because the loop below
    // indexes the clip by case.
    ASSERT_EQ(clip->Frames(), static_cast<int64_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(clip->Sample(static_cast<int64_t>(i)), cases[i].heard, 2 * half) << "sample " << i;
    EXPECT_NEAR(clip->Sample(1), 0.5f, 0.f) << "a level on the grid is kept exactly";

    Rig rig;
    MixerVoice v = rig.mixer.CreateVoice();
    v.SetClip(Sine(440.f, 0.6f, 0.5f, RATE));
    v.SetVolume(0.5f);
    v.Play();
    rig.device.Pull(0.5);
    ASSERT_GE(rig.Frames(), static_cast<size_t>(RATE / 2));
    float worst = 0.f;
    for (size_t i = 0; i < static_cast<size_t>(RATE / 2); ++i) {
        const float decoded = 0.6f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / RATE));
        worst = std::max({worst, std::abs(rig.Left(i) - 0.5f * decoded), std::abs(rig.Right(i) - 0.5f * decoded)});
    }
    // The volume of 0.5 scales the rounding error along with the sound, so half a step in the clip
    // is a quarter step here. The 1e-6 is room for float arithmetic.
    EXPECT_LE(worst, 0.5f * half + 1e-6f);
    // RATE floats are 24000 stereo frames, just the 0.5 s that the clip lasts. Amplitude 0.6 at
    // volume 0.5 is 0.3.
    EXPECT_NEAR(Rms(std::span<const float>(rig.out).first(RATE), 2), 0.3 / std::sqrt(2.0), 1e-4);
}

TEST(AudioMixer, ReleasedVoiceFreesItsSlotAndItsClips) {
    Rig rig;
    std::weak_ptr<const AudioClip> watch;
    {
        MixerVoice v = rig.mixer.CreateVoice();
        auto clip = Sine(375.f, 0.5f, 1.f, RATE);
        watch = clip;
        v.SetClip(clip);
        // The same clip is held twice, as the voice's clip and as a one-shot, so both holds have
        // to be dropped before the watch can expire.
        v.PlayOneShot(clip);
        v.Play();
        // From here on the test owns no reference, and the weak pointer shows only whether the
        // voice or the mixer still has one.
        clip.reset();
        rig.device.Pull(0.1);
        EXPECT_FALSE(watch.expired()) << "the voice keeps its clip alive while it plays";
    }
    // The next voice gets the slot back, with none of the old sound in it.
    MixerVoice next = rig.mixer.CreateVoice();
    std::array<float, 1024> samples{};
    // Read before any pull: a reused slot has to start with empty samples, not with the tail of
    // the voice that had it before.
    next.GetOutputData(samples);
    EXPECT_EQ(Rms(samples), 0.0);
    const size_t at = rig.Frames();
    rig.device.Pull(0.1);
    EXPECT_EQ(rig.FirstSound(at), rig.Frames());
    next.GetOutputData(samples);
    EXPECT_EQ(Rms(samples), 0.0);
    EXPECT_TRUE(watch.expired()) << "clips are let go once the device is done with them";

    // A replaced clip and a finished one-shot are let go too.
    auto first = Constant(0.5f, RATE / 100, RATE);
    std::weak_ptr<const AudioClip> firstWatch = first;
    next.SetClip(first);
    next.Play();
    // Moving gives up the test's last reference, so `firstWatch` follows the voice's holds alone.
    next.PlayOneShot(std::move(first));
    rig.device.Pull(0.1);
    next.SetClip(Constant(0.5f, RATE, RATE));
    rig.device.Pull(FRAME);
    EXPECT_TRUE(firstWatch.expired());
}

TEST(AudioMixer, AllSlotsTakenGivesAnAbsentVoice) {
    // Room for two voices only, so the third request fails.
    AudioMixer mixer(RATE, 2);
    MixerVoice a = mixer.CreateVoice();
    MixerVoice b = mixer.CreateVoice();
    MixerVoice c = mixer.CreateVoice();
    EXPECT_TRUE(a.Valid() && b.Valid());
    EXPECT_FALSE(c.Valid());
    // An absent voice accepts every call and does nothing, so callers need not check Valid()
    // before using it.
    c.SetClip(Constant(0.5f, 100, RATE));
    c.Play();
    EXPECT_FALSE(c.IsPlaying());
    EXPECT_EQ(c.Clip(), nullptr);
    a = MixerVoice{};
    EXPECT_TRUE(mixer.CreateVoice().Valid()) << "moving over a voice frees its slot";
}

TEST(VirtualAudioDevice, PullsExactFrameCounts) {
    struct Case {
        int rate;
        double dt;
        int pulls;
        int64_t frames;
    };
    const Case cases[] = {
        {48000, 1.0 / 30.0, 30, 48000},
        {44100, 1.0 / 60.0, 600, 441000},
        {48000, 0.017, 100, 81600},
        {44100, static_cast<double>(1.f / 30.f), 3000, 4410000}, // a float frame time
        {22050, 1.0 / 7.0, 7, 22050},
        {48000, 1.0 / 144.0, 144, 48000}, // 333 1/3 frames a pull
        {44100, 1.0 / 48.0, 96, 88200},   // 918 3/4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.pulls << " pulls of " << c.dt);
        AudioMixer mixer(c.rate);
        VirtualAudioDevice device(mixer);
        int64_t sum = 0;
        int64_t smallest = INT64_MAX, largest = 0;
        for (int i = 0; i < c.pulls; ++i) {
            const int64_t n = device.Pull(c.dt);
            sum += n;
            smallest = std::min(smallest, n);
            largest = std::max(largest, n);
        }
        // At 144 pulls a second each is worth 333 1/3 frames, so a pull gives 333 or 334. Rounding
        // each one down would lose a third of a frame every time and end at 47952 instead of
        // 48000.
        EXPECT_EQ(sum, c.frames);
        EXPECT_EQ(device.FramesPulled(), c.frames);
        EXPECT_LE(largest - smallest, 1) << "the remainder is carried, never dropped in a lump";
    }
}

TEST(VirtualAudioDevice, RunsRepeatExactly) {
    auto run = [] {
        Rig rig;
        MixerVoice a = rig.mixer.CreateVoice();
        MixerVoice b = rig.mixer.CreateVoice();
        a.SetClip(Sine(300.f, 0.3f, 0.7f, 44100));
        b.SetClip(Sine(520.f, 0.2f, 0.3f, 22050, 2, 0.5f));
        a.SetPitch(1.13f);
        a.Play();
        // Mixes an uneven pitch, clips at other rates, overlapping one-shots, a delayed play and a
        // volume that changes every frame, so that state carried from pull to pull has many ways
        // to make two runs differ.
        for (int frame = 0; frame < 40; ++frame) {
            if (frame % 7 == 0) b.PlayOneShot(b.Clip() ? b.Clip() : a.Clip(), 0.7f);
            if (frame == 5) b.PlayDelayed(0.123f);
            a.SetVolume(1.f - frame / 50.f);
            rig.device.Pull(FRAME);
        }
        return rig.out;
    };
    const std::vector<float> first = run();
    EXPECT_EQ(first, run());
    // Two silent runs would be equal as well, so the sound has to be shown to be there.
    EXPECT_GT(Rms(first), 0.05);
}

} // namespace
} // namespace pb
