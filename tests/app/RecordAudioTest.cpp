// --record-audio through the real executable: a clip played at 0.5 s by an
// animation event is silent before and audible from then on in the WAV.
#include "platform/audio/detail/AudioDecoder.h"
#include "support/TempFolder.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(RecordAudioTest, TheClipIsAudibleFromItsTimeAndSilentBefore) {
    namespace fs = std::filesystem;
    const pb::test::TempFolder dir{"pb-record"};
    const fs::path script = dir / "s.txt", wav = dir / "run.wav";
    // Thirty frames of 1/30 s run for one second, long enough for the beep from 0.5 s to 0.75 s
    // and some silence after it.
    std::ofstream(script) << "frames 30\n";
    const std::string cmd = std::string(PB_BINARY_DIR) + "/picturebook --headless --content " + PB_SOURCE_DIR +
                            "/tests/data/beepbook --script " + script.string() + " --record-audio " + wav.string() +
                            " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(wav, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    pb::DecodedAudio got;
    std::string error;
    ASSERT_TRUE(pb::AudioDecoder::Decode(bytes, got, error)) << error;
    ASSERT_GT(got.sampleRate, 0);
    const int ch = got.channels;
    // Takes a span in seconds and measures the first channel only, as samples are interleaved. The
    // span must not be empty, because its length is the divisor, and must end inside the
    // recording: the latest end used is 1.0 s of about 1.033 s.
    auto rms = [&](double from, double to) {
        size_t a = static_cast<size_t>(from * got.sampleRate), b = static_cast<size_t>(to * got.sampleRate);
        double sum = 0;
        for (size_t i = a; i < b; ++i) sum += got.samples[i * ch] * got.samples[i * ch];
        return std::sqrt(sum / static_cast<double>(b - a));
    };
    // Despite its name this is a length in seconds: samples divided by channels, then by the rate.
    const double frames = static_cast<double>(got.samples.size()) / ch / got.sampleRate;
    EXPECT_NEAR(frames, 31.0 / 30, 0.001) << "a frame of lead-in and 30 frames of 1/30 s";
    EXPECT_LT(rms(0.0, 0.48), 1e-6) << "silent before the event";
    // A sine of amplitude 0.37 has an RMS of 0.37 / sqrt(2), about 0.26. The window keeps clear of
    // both edges of the beep.
    EXPECT_GT(rms(0.54, 0.72), 0.2) << "the beep (a sine of amplitude 0.37) plays from 0.5 s";
    EXPECT_LT(rms(0.82, 1.0), 1e-6) << "and ends after its 0.25 s";
}

TEST(RecordAudioTest, AFileThatCannotBeWrittenStopsTheRun) {
    namespace fs = std::filesystem;
    const pb::test::TempFolder dir{"pb-record-bad"};
    std::ofstream(dir / "s.txt") << "frames 1\n";
    // The folder no-such-dir is never created, so the WAV cannot be opened.
    const std::string cmd = std::string(PB_BINARY_DIR) + "/picturebook --headless --content " + PB_SOURCE_DIR +
                            "/tests/data/beepbook --script " + (dir / "s.txt").string() +
                            " --record-audio " + (dir / "no-such-dir" / "run.wav").string() + " 2>/dev/null";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << "a recording asked for and not made is a failure";
}

} // namespace
