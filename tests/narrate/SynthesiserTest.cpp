// Synthesised narration: one start time per space-separated word whatever the
// text holds, and speech where the times say it is.
#include "narrate/NarrationText.h"
#include "narrate/Synthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace pb::narrate {
namespace {

// RMS of a stretch of the clip, 0..1 of full scale.
double Rms(const SpeechClip& c, double from, double to) {
    const auto a = static_cast<size_t>(std::max(0.0, from) * c.sampleRate);
    const auto b = std::min(c.samples.size(), static_cast<size_t>(to * c.sampleRate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(c.samples[i]) * c.samples[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) / 32768.0 : 0.0;
}

// The first 10 ms window whose loudness passes a twentieth of the loudest one.
double Onset(const SpeechClip& c) {
    const double step = 0.01;
    double loudest = 0;
    for (double t = 0; t < c.Length(); t += step) loudest = std::max(loudest, Rms(c, t, t + step));
    for (double t = 0; t < c.Length(); t += step)
        if (Rms(c, t, t + step) > loudest / 20) return t;
    return c.Length();
}

SpeechClip Speak(const std::string& text) {
    SpeechClip clip;
    std::string error;
    EXPECT_TRUE(Synthesiser::Get().Speak(text, VoiceSettings{}, clip, error)) << error;
    return clip;
}

class SynthesisedWords : public ::testing::TestWithParam<const char*> {};

TEST_P(SynthesisedWords, OneStartTimePerWordInOrderInsideTheClip) {
    const std::string text = GetParam();
    const SpeechClip clip = Speak(text);
    const auto words = NarrationText::Split(text);
    ASSERT_EQ(clip.wordTimes.size(), words.size()) << text;
    ASSERT_GT(clip.Length(), 0.5f);
    float before = -1, spokenBefore = -1;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string piece = text.substr(words[i].byteBegin, words[i].byteEnd - words[i].byteBegin);
        const float t = clip.wordTimes[i];
        EXPECT_GE(t, 0.0f) << piece;
        EXPECT_LE(t, clip.Length()) << piece;
        EXPECT_GE(t, before) << "word " << i << " \"" << piece << "\" of: " << text;
        // A piece with something to say starts after the last one that had,
        // and there is speech where it starts.
        if (std::any_of(piece.begin(), piece.end(), [](unsigned char c) { return std::isalnum(c); })) {
            EXPECT_GT(t, spokenBefore) << "word " << i << " \"" << piece << "\" of: " << text;
            EXPECT_GT(Rms(clip, t, t + 0.15), 0.02) << "no speech at word " << i << " \"" << piece << "\"";
            spokenBefore = t;
        }
        before = t;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SynthesisedWords,
    ::testing::Values("Once upon a time, there was a hedgehog.",
                      "\"Wake up!\" said Mum. \"It's nearly eight o'clock.\"",
                      "Tobbin’s hat,  his  boots and — at last — his coat.",
                      "He counted 22 sheep, then 3.5 more, then 1,000!",
                      " Where is it?   Under the bed... or in the shed?! ",
                      "Zoë's café sold 2nd-hand red-hot buns; yum…"));

TEST(Synthesiser, SampleSentenceIsSlowClearAndStartsOnItsFirstWord) {
    const std::string text = "The little hedgehog could not sleep, so he counted twenty-two stars.";
    const SpeechClip clip = Speak(text);
    ASSERT_FALSE(clip.wordTimes.empty());
    int16_t peak = 0;
    for (int16_t s : clip.samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    const double rms = Rms(clip, 0, clip.Length());
    const double onset = Onset(clip);
    const double spoken = clip.Length() - VoiceSettings{}.tailSeconds;
    const double wpm = static_cast<double>(clip.wordTimes.size()) / spoken * 60;
    std::printf("sample sentence: %.3f s at %d Hz, RMS %.4f (%.1f dBFS), peak %.3f, speech onset %.3f s, "
                "first word %.3f s, last word %.3f s, %.0f words a minute\n",
                clip.Length(), clip.sampleRate, rms, 20 * std::log10(rms), peak / 32768.0, onset,
                clip.wordTimes.front(), clip.wordTimes.back(), wpm);
    EXPECT_NEAR(onset, clip.wordTimes.front(), 0.05);
    EXPECT_GT(rms, 0.05);       // well above a whisper,
    EXPECT_LT(peak, 32000);     // and never clipped
    EXPECT_GT(wpm, 90);         // slow, but not dragging
    EXPECT_LT(wpm, 140);
    // The tail is silent, so the next passage follows after a pause.
    EXPECT_LT(Rms(clip, clip.Length() - 0.3, clip.Length()), 0.001);
}

TEST(Synthesiser, AnUnknownVoiceIsAnError) {
    VoiceSettings v;
    v.voice = "no-such-voice";
    SpeechClip clip;
    std::string error;
    EXPECT_FALSE(Synthesiser::Get().Speak("Hello.", v, clip, error));
    EXPECT_EQ(error, "the speech synthesiser has no voice \"no-such-voice\"");
}

} // namespace
} // namespace pb::narrate
