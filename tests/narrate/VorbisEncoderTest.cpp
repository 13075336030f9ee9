// The book's Ogg Vorbis files as the engine decodes them: every frame given
// comes back, in place (a word time measured on the PCM holds on the file),
// and the same samples give the same bytes.
#include "audio/VorbisEncoder.h"
#include "platform/audio/detail/AudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pb::tools {
namespace {

DecodedAudio Decode(const std::string& bytes) {
    DecodedAudio out;
    std::string error;
    EXPECT_TRUE(AudioDecoder::Decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, out, error))
        << error;
    return out;
}

// Short tone bursts at known frames over silence, on each channel.
DecodedAudio Bursts(int rate, int channels, size_t frames, const std::vector<size_t>& at) {
    DecodedAudio a;
    a.channels = channels;
    a.sampleRate = rate;
    a.samples.assign(frames * static_cast<size_t>(channels), 0.0f);
    for (size_t start : at)
        for (size_t i = 0; i < static_cast<size_t>(rate / 50) && start + i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                a.samples[(start + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                    0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / rate));
    return a;
}

// The first frame of channel c from `from` on whose level passes a tenth of full scale.
size_t Onset(const DecodedAudio& a, int c, size_t from) {
    const size_t frames = a.samples.size() / static_cast<size_t>(a.channels);
    for (size_t i = from; i < frames; ++i)
        if (std::fabs(a.samples[i * static_cast<size_t>(a.channels) + static_cast<size_t>(c)]) > 0.1f) return i;
    return frames;
}

struct Case {
    const char* name;
    int rate, channels;
    float quality;
    size_t frames;
};

class VorbisEncoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(VorbisEncoderTest, EveryFrameComesBackInPlace) {
    const Case& c = GetParam();
    // Bursts near the start (where an encoder's priming would show), in the
    // middle and near the end (where a last block's padding would).
    std::vector<size_t> at = {7};
    if (c.frames > static_cast<size_t>(c.rate / 4))
        at = {7, c.frames / 2 + 3, c.frames - static_cast<size_t>(c.rate / 20)};
    const DecodedAudio in = Bursts(c.rate, c.channels, c.frames, at);
    std::string bytes, error;
    ASSERT_TRUE(VorbisEncoder::Encode(in, c.quality, bytes, error)) << error;
    const DecodedAudio out = Decode(bytes);
    EXPECT_EQ(out.sampleRate, c.rate);
    ASSERT_EQ(out.channels, c.channels);
    EXPECT_EQ(out.samples.size(), in.samples.size()) << "frames decoded";
    for (int ch = 0; ch < c.channels; ++ch)
        for (size_t start : at) {
            const size_t want = Onset(in, ch, start ? start - 1 : 0), got = Onset(out, ch, start > 40 ? start - 40 : 0);
            EXPECT_NEAR(static_cast<double>(got), static_cast<double>(want), 1.0) << "burst at " << start;
        }
    // Lossy, but close: the error stays well below the signal.
    double err = 0, sig = 0;
    for (size_t i = 0; i < std::min(in.samples.size(), out.samples.size()); ++i) {
        err += (in.samples[i] - out.samples[i]) * (in.samples[i] - out.samples[i]);
        sig += in.samples[i] * in.samples[i];
    }
    EXPECT_LT(10 * std::log10(err / sig), -15) << "signal to error";

    std::string again;
    ASSERT_TRUE(VorbisEncoder::Encode(in, c.quality, again, error));
    EXPECT_EQ(again, bytes) << "the same samples give the same bytes";
}

INSTANTIATE_TEST_SUITE_P(Streams, VorbisEncoderTest,
                         ::testing::Values(Case{"SpeechFestival", 32000, 1, VorbisEncoder::SPEECH, 32000 * 3 + 17},
                                           Case{"SpeechEspeak", 22050, 1, VorbisEncoder::SPEECH, 22050 * 2 + 1},
                                           Case{"MusicStereo", 44100, 2, VorbisEncoder::MUSIC, 44100 + 5},
                                           Case{"ShorterThanABlock", 44100, 1, VorbisEncoder::MUSIC, 1500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VorbisEncoder, RefusesWhatItCannotWrite) {
    DecodedAudio a;
    a.channels = 3;
    a.sampleRate = 44100;
    a.samples.assign(300, 0.0f);
    std::string bytes, error;
    EXPECT_FALSE(VorbisEncoder::Encode(a, VorbisEncoder::MUSIC, bytes, error));
    EXPECT_EQ(error, "only mono and stereo can be encoded");
}

} // namespace
} // namespace pb::tools
