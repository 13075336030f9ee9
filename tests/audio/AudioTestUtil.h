/*
 * Builds audio input in memory for tests and measures the samples that come back. On one path
 * MakeWav turns a WavSpec and float samples into the bytes of a WAV file: it gathers the format
 * and data bodies first, since their sizes go in front of them, and fills in the RIFF size last.
 * On the other path Sine, Constant and Ramp fill a DecodedAudio and hand it to AudioClip::Make.
 * Rms and Frequency read interleaved samples, with stride as the channel count and offset as the
 * channel.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace pb::test {

// Low byte first, and bits above the given byte count are dropped: Put(b, 0x1234, 2) appends 0x34,
// 0x12. At most 4 bytes, as a shift by 32 or more is undefined.
inline void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}

inline void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

struct WavSpec {
    unsigned tag = 1; // 1 PCM, 3 float
    int channels = 1;
    int rate = 8000;
    int bits = 16;
    bool extensible = false;
    // Values from 0 up go into the header as they are, while the samples stay packed as usual, so
    // the header can be made to disagree with the data.
    int blockAlign = -1; // -1: the right one
    bool oddChunkFirst = false;
};

// The sample as a file of that format holds it, little-endian.
inline void PutSample(std::vector<uint8_t>& b, const WavSpec& s, float v) {
    // Float samples take four bytes whatever s.bits says, so a float spec must set bits to 32 for
    // its header to match. They are not clamped.
    if (s.tag == 3) {
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        Put(b, u, 4);
        return;
    }
    // At 16 bits the scale is 32768: 0.5 becomes 16384, -1 becomes -32768, and 1 would be 32768,
    // so the clamp brings it to 32767.
    const double scale = std::ldexp(1.0, s.bits - 1);
    double q = std::floor(static_cast<double>(v) * scale + 0.5);
    q = std::fmin(std::fmax(q, -scale), scale - 1);
    // Eight-bit WAV samples are unsigned around 128: -1 is stored as 0, silence as 128 and 1 as
    // 255.
    if (s.bits == 8) {
        Put(b, static_cast<uint32_t>(static_cast<int>(q) + 128), 1);
    } else {
        // The step through int64_t keeps negative values defined: they wrap to two's complement,
        // and Put then takes the low bytes.
        Put(b, static_cast<uint32_t>(static_cast<int64_t>(q)), s.bits / 8);
    }
}

inline std::vector<uint8_t> MakeWav(const WavSpec& s, const std::vector<float>& samples) {
    std::vector<uint8_t> fmt;
    const int align = s.blockAlign >= 0 ? s.blockAlign : s.channels * s.bits / 8;
    Put(fmt, s.extensible ? 0xFFFE : s.tag, 2);
    Put(fmt, static_cast<uint32_t>(s.channels), 2);
    Put(fmt, static_cast<uint32_t>(s.rate), 4);
    Put(fmt, static_cast<uint32_t>(s.rate * align), 4);
    Put(fmt, static_cast<uint32_t>(align), 2);
    Put(fmt, static_cast<uint32_t>(s.bits), 2);
    if (s.extensible) {
        // Bytes that follow in the extension: 2 + 4 + 2 + 14 = 22.
        Put(fmt, 22, 2);
        Put(fmt, static_cast<uint32_t>(s.bits), 2);
        Put(fmt, s.channels == 2 ? 3 : 4, 4);
        Put(fmt, s.tag, 2);
        const uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), std::begin(guidTail), std::end(guidTail));
    }
    std::vector<uint8_t> data;
    for (float v : samples) PutSample(data, s, v);

    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    // Holds the place of the RIFF size, which is known only when all chunks are written.
    Put(b, 0, 4);
    PutTag(b, "WAVE");
    if (s.oddChunkFirst) {
        PutTag(b, "LIST");
        // The size leaves out the pad byte, so a reader must round 3 up to 4 to land on the next
        // chunk.
        Put(b, 3, 4);
        b.insert(b.end(), {'a', 'b', 'c', 0}); // three bytes and the pad byte
    }
    PutTag(b, "fmt ");
    Put(b, static_cast<uint32_t>(fmt.size()), 4);
    b.insert(b.end(), fmt.begin(), fmt.end());
    PutTag(b, "data");
    Put(b, static_cast<uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + static_cast<size_t>(i)] = static_cast<uint8_t>((riff >> (8 * i)) & 0xff);
    return b;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline double Rms(std::span<const float> s, size_t stride = 1, size_t offset = 0) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = offset; i < s.size(); i += stride, ++n) sum += static_cast<double>(s[i]) * s[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Upward zero crossings per second of every stride-th sample.
inline double Frequency(std::span<const float> s, int rate, size_t stride = 1, size_t offset = 0) {
    int crossings = 0;
    for (size_t i = offset + stride; i < s.size(); i += stride) {
        // A rise that starts at exactly zero is not counted, so one second of a 100 Hz sine from
        // phase zero gives 99.
        if (s[i - stride] < 0.f && s[i] >= 0.f) ++crossings;
    }
    const double seconds = static_cast<double>(s.size() / stride) / rate;
    return crossings / seconds;
}

inline AudioClipRef Sine(float freq, float amplitude, float seconds, int rate, int channels = 1, float rightScale = 1.f) {
    DecodedAudio pcm;
    pcm.channels = channels;
    pcm.sampleRate = rate;
    const int frames = static_cast<int>(std::lround(seconds * rate));
    for (int i = 0; i < frames; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * i / rate));
        pcm.samples.push_back(v);
        if (channels == 2) pcm.samples.push_back(v * rightScale);
    }
    return AudioClip::Make("sine", std::move(pcm));
}

// A clip keeps 16-bit samples: a level read back is within half of this of
// what was put in, for each voice that sounds.
inline constexpr float STEP = 1.f / AudioClip::SAMPLE_SCALE;

inline AudioClipRef Constant(float value, int frames, int rate) {
    DecodedAudio pcm;
    pcm.channels = 1;
    pcm.sampleRate = rate;
    pcm.samples.assign(static_cast<size_t>(frames), value);
    return AudioClip::Make("constant", std::move(pcm));
}

// Each sample tells where in the clip it is: frame i holds i / frames.
inline AudioClipRef Ramp(int frames, int rate) {
    DecodedAudio pcm;
    pcm.channels = 1;
    pcm.sampleRate = rate;
    for (int i = 0; i < frames; ++i) pcm.samples.push_back(static_cast<float>(i) / static_cast<float>(frames));
    return AudioClip::Make("ramp", std::move(pcm));
}

} // namespace pb::test
