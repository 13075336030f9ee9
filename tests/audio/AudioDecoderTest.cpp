/*
 * Feeds WAV and Ogg Vorbis bytes to AudioDecoder::Decode and checks the samples it gives for good
 * input and the reason it gives for bad input. WAV files are built in memory by MakeWav, and most
 * refusals come from editing one of them at fixed byte positions or from an unsupported WavSpec.
 * Ogg cases start from one fixture on disk. ResealOggPages then repairs page checksums, so that
 * the random damage in the last test can get as far as the Vorbis decoder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "audio/AudioTestUtil.h"
#include "platform/audio/detail/AudioDecoder.h"
#include "platform/math/Random.h"

namespace pb {
namespace {

using test::MakeWav;
using test::WavSpec;

// Returns interleaved samples for one frame more than asked, so 300 gives 301 frames. The phase
// shift of 1.3 per channel makes swapped channels show up as wrong samples.
std::vector<float> TestSignal(int frames, int channels) {
    std::vector<float> s;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) s.push_back(std::sin(0.37f * static_cast<float>(i) + 1.3f * c) * 0.9f);
    }
    s.push_back(-1.f); // the format's most negative value, one frame's worth
    for (int c = 1; c < channels; ++c) s.push_back(0.f);
    return s;
}

// As the cases use it, a spec reads: format tag (1 PCM, 3 float), channels, rate, bits, then
// extensible header, block align with -1 for the usual value, and an odd-sized chunk put in front.
struct FormatCase {
    const char* name;
    WavSpec spec;
    float tolerance;
};

TEST(AudioDecoderWav, DecodesEveryFormatWeRead) {
    // The tolerance is about one quantization step: 1/128 for 8 bits, 1/32768 for 16. The 24-bit
    // case gets two steps, and float files must come back exact but for the 1e-7 added below.
    const FormatCase cases[] = {
        {"pcm8 mono", {1, 1, 11025, 8}, 1.f / 128},
        {"pcm16 mono", {1, 1, 22050, 16}, 1.f / 32768},
        {"pcm16 stereo", {1, 2, 44100, 16}, 1.f / 32768},
        {"pcm24 stereo", {1, 2, 48000, 24}, 1.f / 8388608 * 2},
        {"pcm32 mono", {1, 1, 48000, 32}, 1e-6f},
        {"float32 stereo", {3, 2, 96000, 32}, 0.f},
        {"extensible pcm16 stereo", {1, 2, 44100, 16, true}, 1.f / 32768},
        {"extensible float32 mono", {3, 1, 8000, 32, true}, 0.f},
        {"pcm16 after an odd-sized chunk", {1, 1, 8000, 16, false, -1, true}, 1.f / 32768},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> want = TestSignal(300, c.spec.channels);
        const std::vector<uint8_t> file = MakeWav(c.spec, want);
        DecodedAudio got;
        // Starting with old text proves that a successful decode clears the error.
        std::string error = "stale";
        ASSERT_TRUE(AudioDecoder::Decode(file, got, error)) << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(got.channels, c.spec.channels);
        EXPECT_EQ(got.sampleRate, c.spec.rate);
        ASSERT_EQ(got.samples.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_NEAR(got.samples[i], want[i], c.tolerance + 1e-7f) << "sample " << i;
        }
        const AudioClip clip("x", got);
        // The 300 frames asked for plus the extra one with the extreme value.
        EXPECT_EQ(clip.Frames(), 301);
        EXPECT_FLOAT_EQ(clip.Length(), 301.f / c.spec.rate);
    }
}

// The bytes come from a function so that each file is built only when its turn comes; the
// ten-minute case alone takes over 57 MB.
struct ErrorCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    const char* expect;
};

// The byte positions used below rest on this layout: 'fmt ' at 12 with its 16-byte body at 20,
// 'data' at 36 with its size at 40, and samples from 44. One hundred 16-bit samples make 200 data
// bytes and 244 in all.
std::vector<uint8_t> Good() { return MakeWav({1, 1, 8000, 16}, std::vector<float>(100, 0.25f)); }

// Walks the chunks from byte 12, after the RIFF header, and cuts out the first one with this tag,
// header and body together. The size in the RIFF header stays as it was. If the tag is not found,
// the file comes back whole.
std::vector<uint8_t> WithoutChunk(const char* tag) {
    std::vector<uint8_t> b = Good();
    for (size_t i = 12; i + 8 <= b.size();) {
        // Only the low two bytes of the little-endian size are read, which is enough for chunks
        // below 65536 bytes; Good() has 16 and 200.
        const size_t size = b[i + 4] | (b[i + 5] << 8);
        if (std::memcmp(b.data() + i, tag, 4) == 0) {
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(i), b.begin() + static_cast<std::ptrdiff_t>(i + 8 + size));
            return b;
        }
        i += 8 + size;
    }
    return b;
}

TEST(AudioDecoderWav, RefusesBadFilesWithTheReason) {
    const ErrorCase cases[] = {
        {"empty", [] { return std::vector<uint8_t>{}; }, "empty file"},
        {"garbage", [] { return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; },
         "neither a WAV"},
        {"riff of another kind",
         [] {
             auto b = Good();
             std::memcpy(b.data() + 8, "AVI ", 4);
             return b;
         },
         "not a RIFF/WAVE"},
        {"too short", [] { return std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0}; }, "too short"},
        {"big-endian",
         [] {
             auto b = Good();
             std::memcpy(b.data(), "RIFX", 4);
             return b;
         },
         "RIFX"},
        {"no fmt", [] { return WithoutChunk("fmt "); }, "no 'fmt ' chunk"},
        {"no data", [] { return WithoutChunk("data"); }, "no 'data' chunk"},
        {"truncated data",
         [] {
             auto b = Good();
             // Leaves 193 bytes, so 149 of the 200 data bytes declared.
             b.resize(b.size() - 51);
             return b;
         },
         "truncated"},
        {"a bogus chunk name, shown safely",
         [] {
             auto b = Good();
             // Four bytes of name, then the size 0x7FFFFFFF in little-endian order, which is
             // 2147483647. The message must escape the zero, the quote and the 0xFF, and show the
             // plain x as it is.
             const uint8_t bogus[8] = {0x00, '\'', 0xFF, 'x', 0xFF, 0xFF, 0xFF, 0x7F};
             b.insert(b.begin() + 12, bogus, bogus + 8);
             return b;
         },
         "chunk '\\x00\\x27\\xFFx' at byte 12 declares 2147483647 bytes"},
        {"longer than ten minutes",
         [] {
             auto b = MakeWav({1, 1, 8000, 8}, {}); // one byte a sample
             // With one byte per sample the data size equals the sample count, so this is exactly
             // one sample over the limit.
             const uint32_t bytes = static_cast<uint32_t>(AudioDecoder::MAX_SAMPLES + 1);
             for (int i = 0; i < 4; ++i) b[40 + static_cast<size_t>(i)] = static_cast<uint8_t>(bytes >> (8 * i));
             b.resize(44 + bytes);
             return b;
         },
         "more than the limit of 57600000 (ten minutes of 48 kHz stereo)"},
        {"truncated inside fmt",
         [] {
             auto b = Good();
             // The 'fmt ' body starts at byte 20, so 30 bytes leave 10 of its 16.
             b.resize(30);
             return b;
         },
         "'fmt ' at byte 12 declares 16 bytes but only 10 remain"},
        {"adpcm", [] { return MakeWav({2, 1, 8000, 16}, {0.f}); }, "format tag 2 is not supported"},
        {"three channels", [] { return MakeWav({1, 3, 8000, 16}, {0.f, 0.f, 0.f}); }, "3 channels"},
        {"12-bit", [] { return MakeWav({1, 1, 8000, 12}, {}); }, "12-bit PCM"},
        {"16-bit float", [] { return MakeWav({3, 1, 8000, 16}, {}); }, "16-bit float"},
        {"block align", [] { return MakeWav({1, 2, 8000, 16, false, 2}, {0.f, 0.f}); }, "block align 2"},
        {"rate 0", [] { return MakeWav({1, 1, 0, 16}, {0.f}); }, "sample rate 0"},
        {"short fmt",
         [] {
             auto b = Good();
             b[16] = 14; // a 14-byte fmt chunk: drop its bits-per-sample field
             // The body now ends at 20 + 14 = 34, so the two bytes there must go, or the next
             // chunk would not start where the size says.
             b.erase(b.begin() + 34, b.begin() + 36);
             return b;
         },
         "needs at least 16"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedAudio got;
        // A leftover sample shows that a refusal empties the output instead of leaving old sound
        // in it.
        got.samples = {1.f};
        std::string error;
        EXPECT_FALSE(AudioDecoder::Decode(c.make(), got, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << "error was: " << error;
        EXPECT_TRUE(got.samples.empty());
        EXPECT_EQ(got.channels, 0);
    }
}

std::vector<uint8_t> Fixture() {
    return test::ReadFile(PB_SOURCE_DIR "/tests/audio/data/sine441_left.ogg");
}

TEST(AudioDecoderOgg, DecodesTheFixture) {
    // Made from 0.5 s of a 441 Hz sine at amplitude 0.5 on the left, silence on
    // the right, 22050 Hz.
    const std::vector<uint8_t> file = Fixture();
    // Catches a missing or stub fixture here, before it turns into a puzzling decode error.
    ASSERT_GT(file.size(), 1000u);
    DecodedAudio got;
    std::string error;
    ASSERT_TRUE(AudioDecoder::Decode(file, got, error)) << error;
    EXPECT_EQ(got.channels, 2);
    EXPECT_EQ(got.sampleRate, 22050);
    // Half a second at 22050 Hz is 11025 frames of two samples.
    EXPECT_EQ(got.samples.size(), 2u * 11025u);
    const std::span<const float> s(got.samples);
    // A sine's RMS is its amplitude over sqrt(2), here about 0.354. Vorbis is lossy, so the silent
    // channel is only held below a small bound and not to exact zero.
    EXPECT_NEAR(test::Rms(s, 2, 0), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_LT(test::Rms(s, 2, 1), 0.01);
    EXPECT_NEAR(test::Frequency(s, 22050, 2, 0), 441.0, 441.0 * 0.02);
    EXPECT_FLOAT_EQ(AudioClip("x", got).Length(), 0.5f);
}

TEST(AudioDecoderOgg, RefusesDamagedFilesWithTheReason) {
    const std::vector<uint8_t> good = Fixture();
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expect;
    };
    std::vector<Case> cases;
    cases.push_back({"cut in the middle", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() * 6 / 10)},
                     "truncated"});
    auto flipped = good;
    // One flipped bit is enough, because an Ogg page's checksum covers the whole page.
    flipped[good.size() / 2] ^= 0x40;
    cases.push_back({"a damaged byte", flipped, "checksum"});
    auto tail = good;
    tail.insert(tail.end(), {'j', 'u', 'n', 'k', 'j', 'u', 'n', 'k'});
    cases.push_back({"junk after the end", tail, "no Ogg page at byte"});
    // An Ogg page header has 27 bytes before its segment table, so 20 cannot hold one.
    cases.push_back({"header only", {good.begin(), good.begin() + 20}, "cut short"});
    std::vector<uint8_t> garbage = {'O', 'g', 'g', 'S'};
    // A fixed formula gives the same junk on each run. Only the OGG: prefix is expected, which
    // shows the bytes were taken for Ogg by their first four.
    for (int i = 0; i < 200; ++i) garbage.push_back(static_cast<uint8_t>(i * 37 + 11));
    cases.push_back({"garbage after the capture pattern", garbage, "OGG:"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedAudio got;
        std::string error;
        EXPECT_FALSE(AudioDecoder::Decode(c.bytes, got, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << "error was: " << error;
        EXPECT_TRUE(got.samples.empty());
    }
}

// Sets every page's checksum to fit its bytes, so that damage inside pages gets
// past the page check and reaches the Vorbis decoder itself.
void ResealOggPages(std::vector<uint8_t>& b) {
    // Goes page by page and stops at the first one that lacks the capture pattern or runs past the
    // end, leaving the rest untouched. A WAV has no such pattern at its start and so comes through
    // unchanged.
    for (size_t pos = 0; pos + 27 <= b.size();) {
        if (std::memcmp(b.data() + pos, "OggS", 4) != 0) return;
        const size_t segments = b[pos + 26];
        if (pos + 27 + segments > b.size()) return;
        size_t size = 27 + segments;
        // A page is its 27-byte header, the segment table and the sum of the table's entries: two
        // segments of 255 and 10 bytes make 27 + 2 + 265 = 294.
        for (size_t i = 0; i < segments; ++i) size += b[pos + 27 + i];
        if (pos + size > b.size()) return;
        // The checksum is defined with its own field set to zero, so the field has to be cleared
        // before the sum is taken.
        std::fill(b.begin() + static_cast<std::ptrdiff_t>(pos + 22), b.begin() + static_cast<std::ptrdiff_t>(pos + 26), 0);
        uint32_t crc = 0;
        for (size_t i = 0; i < size; ++i) {
            // Ogg's CRC takes the highest bit first and starts from zero with no final inversion,
            // so the usual zlib CRC-32 would not give the same value.
            crc ^= static_cast<uint32_t>(b[pos + i]) << 24;
            for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }
        for (int i = 0; i < 4; ++i) b[pos + 22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
        pos += size;
    }
}

TEST(AudioDecoderOgg, ResealedFixtureStillDecodes) {
    std::vector<uint8_t> b = Fixture();
    ResealOggPages(b);
    // The fixture's own checksums must come out again. If this routine were wrong, resealed damage
    // would stop at the page check and the random test would exercise little of the decoder.
    EXPECT_EQ(b, Fixture());
}

// Content is never trusted: random damage must give an answer, not a crash
// (the sanitizers watch this one).
TEST(AudioDecoder, SurvivesRandomDamage) {
    // The environment can ask for a longer run. A value atoi cannot read becomes 0, and with no
    // rounds the last check fails.
    const int ROUNDS = std::getenv("PB_AUDIO_FUZZ_ROUNDS") ? std::atoi(std::getenv("PB_AUDIO_FUZZ_ROUNDS")) : 150;
    Random::Seed(7);
    const std::vector<std::vector<uint8_t>> originals = {
        Fixture(), MakeWav({1, 2, 8000, 24}, TestSignal(64, 2)), MakeWav({3, 1, 8000, 32, true}, TestSignal(64, 1))};
    int refused = 0;
    for (const auto& original : originals) {
        for (int round = 0; round < ROUNDS; ++round) {
            std::vector<uint8_t> b = original;
            const int edits = Random::Range(1, 6);
            for (int e = 0; e < edits; ++e) {
                // The result indexes b, so this relies on Range leaving out its upper bound.
                const size_t at = static_cast<size_t>(Random::Range(0, static_cast<int>(b.size())));
                b[at] = static_cast<uint8_t>(Random::Range(0, 256));
            }
            // Even rounds carry valid page checksums over damaged contents; odd rounds leave the
            // mismatch for the page check to find.
            if (round % 2 == 0) ResealOggPages(b);
            // The cut comes after resealing, so the last page can stay incomplete. A length of
            // zero is possible too.
            if (round % 3 == 0) b.resize(static_cast<size_t>(Random::Range(0, static_cast<int>(b.size()))));
            DecodedAudio got;
            std::string error;
            if (!AudioDecoder::Decode(b, got, error)) {
                ++refused;
                EXPECT_FALSE(error.empty());
            } else {
                EXPECT_TRUE(got.channels == 1 || got.channels == 2);
                // Whatever is accepted must still consist of whole frames.
                EXPECT_EQ(got.samples.size() % static_cast<size_t>(got.channels), 0u);
            }
        }
    }
    // Shows that the damage does bite: out of 450 inputs by default, more than 100 must be
    // refused.
    EXPECT_GT(refused, 100);
}

} // namespace
} // namespace pb
