/*
 * Decodes a whole WAV or OGG Vorbis file from memory into interleaved floats, mono or stereo.
 * Decode chooses the format by the first four bytes. The WAV path walks the chunks and converts
 * the samples itself; the OGG path checks the page structure and the comment header first, and
 * only then lets stb_vorbis decode. Failures go through Fail, which empties the output and sets
 * the message, so a caller gets either a complete sound or none.
 */
#include "platform/audio/detail/AudioDecoder.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>

namespace pb {

namespace {

// The last size DecodeOgg tries: 256 KiB, 1 MiB, 4 MiB, then 16 MiB.
constexpr size_t MAX_ARENA = 16u << 20;

// Little-endian, put together byte by byte, so neither alignment nor the machine's byte order
// matters: 0x44 0xAC reads as 44100. The caller must have checked that the bytes are there.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The attribute makes the compiler check the arguments against the format.
std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
    // Text beyond 255 characters is cut off by vsnprintf, which still ends it with a null.
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// A chunk id as text that is safe in a log line: a byte that is not a
// printable letter, or is the quote or backslash, is written as \xNN.
std::string FourCC(const uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        if (p[i] >= 32 && p[i] < 127 && p[i] != '\'' && p[i] != '\\') s += static_cast<char>(p[i]);
        else s += Printf("\\x%02X", p[i]);
    }
    return s;
}

std::string TooLong(size_t samples) {
    return Printf("the clip holds %zu samples, more than the limit of %zu (ten minutes of 48 kHz stereo)", samples,
                  AudioDecoder::MAX_SAMPLES);
}

// `text` is taken by value, so a caller may pass `error` itself, as DecodeOgg does.
bool Fail(DecodedAudio& out, std::string& error, std::string text) {
    out = DecodedAudio{};
    error = std::move(text);
    return false;
}

const char* VorbisErrorText(int code) {
    switch (code) {
    case VORBIS_outofmem: return "the stream's tables need more memory than any real one (damaged setup header?)";
    case VORBIS_feature_not_supported: return "uses a Vorbis feature the decoder lacks (floor 0)";
    case VORBIS_too_many_channels: return "too many channels";
    case VORBIS_unexpected_eof: return "unexpected end of data (truncated file?)";
    case VORBIS_invalid_setup: return "invalid Vorbis setup header";
    case VORBIS_invalid_stream: return "invalid Vorbis stream";
    case VORBIS_missing_capture_pattern: return "missing Ogg capture pattern";
    case VORBIS_invalid_stream_structure_version: return "unknown Ogg stream structure version";
    case VORBIS_continued_packet_flag_invalid: return "invalid continued-packet flag";
    case VORBIS_incorrect_stream_serial_number: return "wrong Ogg stream serial number";
    case VORBIS_invalid_first_page: return "the first Ogg page is not a Vorbis header";
    case VORBIS_bad_packet_type: return "bad Vorbis packet type";
    case VORBIS_cant_find_last_page: return "cannot find the last Ogg page";
    case VORBIS_ogg_skeleton_not_supported: return "Ogg skeleton streams are not supported";
    default: return "undecodable Vorbis data";
    }
}

// Ogg's page checksum: CRC-32 with the highest bit first, starting at 0 and with no final
// inversion, so a common zlib-style CRC does not match it. The table is built at the first call;
// C++ makes that initialisation happen once even when two threads decode at the same time.
uint32_t OggCrc(const uint8_t* p, size_t n, size_t crcAt) {
    static const auto table = [] {
        struct T { uint32_t v[256]; } t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            // Eight shifts, one for each bit of the index. Entry 1 reaches the top bit after seven
            // of them, and the eighth turns it into 0x04c11db7.
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : (r << 1);
            t.v[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        // The four checksum bytes count as zero, because they were zero when the writer computed
        // the sum.
        const uint8_t byte = (i >= crcAt && i < crcAt + 4) ? 0 : p[i];
        crc = (crc << 8) ^ table.v[((crc >> 24) ^ byte) & 0xff];
    }
    return crc;
}

// The comment header is only metadata, but stb_vorbis trusts its counts and
// lengths (a damaged one makes it write out of bounds), so it is checked here.
bool CheckVorbisComments(const std::vector<uint8_t>& p, std::string& error) {
    // Starts after the packet type byte and "vorbis". A packet shorter than that makes `ok` false,
    // and `take` then returns before it subtracts `at` from the size.
    size_t at = 7;
    bool ok = p.size() >= 7 && p[0] == 3 && std::memcmp(p.data() + 1, "vorbis", 6) == 0;
    // Moves on only when that many bytes remain, so `at` stays within the packet and the
    // subtraction cannot wrap. After one failure the later calls fail too, which lets the steps
    // below run without a test of their own.
    auto take = [&](size_t bytes) {
        if (!ok || p.size() - at < bytes) return ok = false;
        at += bytes;
        return true;
    };
    // A length, then that many bytes of vendor text; `at - 4` points back at the length just
    // taken.
    if (take(4)) take(U32(p.data() + at - 4));
    if (take(4)) {
        // The count may claim billions, but an entry uses up at least 4 bytes, so a false count
        // soon runs out of data and ends the loop.
        for (uint32_t n = U32(p.data() + at - 4); ok && n > 0; --n) {
            if (take(4)) take(U32(p.data() + at - 4));
        }
    }
    take(1); // the framing bit
    if (!ok) error = "OGG: damaged Vorbis comment header";
    return ok;
}

// stb_vorbis decodes what it can of a damaged or cut stream without a word, so
// the page structure is checked first: every page whole, its checksum right,
// and an end-of-stream page at the end.
bool CheckOggPages(std::span<const uint8_t> b, std::string& error) {
    size_t pos = 0;
    bool sawEnd = false;
    bool haveSerial = false;
    uint32_t serial = 0;
    int packets = 0; // of the first stream, while reading its headers
    std::vector<uint8_t> comment;
    while (pos < b.size()) {
        const uint8_t* p = b.data() + pos;
        const size_t left = b.size() - pos;
        // With fewer than 4 bytes left there is nothing to compare, and the length test below
        // reports the cut.
        if (left >= 4 && std::memcmp(p, "OggS", 4) != 0) {
            error = Printf("OGG: no Ogg page at byte %zu (garbage or damaged data)", pos);
            return false;
        }
        if (left < 27) {
            error = Printf("OGG: page header at byte %zu is cut short (truncated file?)", pos);
            return false;
        }
        if (p[4] != 0) {
            error = Printf("OGG: page at byte %zu has unknown version %d", pos, p[4]);
            return false;
        }
        // The number of entries in the segment table, which starts at byte 27. The table must be
        // known to be whole before its entries are added up.
        const size_t segments = p[26];
        if (left < 27 + segments) {
            error = Printf("OGG: page at byte %zu is cut short (truncated file?)", pos);
            return false;
        }
        size_t body = 0;
        // Entries 255, 255 and 40 make a body of 550 bytes and a page of 27 + 3 + 550 = 580.
        for (size_t i = 0; i < segments; ++i) body += p[27 + i];
        const size_t pageSize = 27 + segments + body;
        if (left < pageSize) {
            error = Printf("OGG: page at byte %zu is cut short (truncated file?)", pos);
            return false;
        }
        // Reads the whole page, so it has to follow the size test above.
        if (OggCrc(p, pageSize, 22) != U32(p + 22)) {
            error = Printf("OGG: page at byte %zu fails its checksum (damaged file)", pos);
            return false;
        }
        if (!haveSerial) {
            haveSerial = true;
            // Remembers the first page's stream, so that pages of another stream mixed in are not
            // counted as its headers.
            serial = U32(p + 14);
        }
        // Gathers the second packet, the comment header. `packets` and `comment` live outside the
        // page loop because that packet may run over several pages. Once two packets have ended,
        // this block is skipped, so the check runs once.
        if (packets < 2 && U32(p + 14) == serial) {
            const uint8_t* data = p + 27 + segments;
            for (size_t i = 0; i < segments && packets < 2; ++i) {
                if (packets == 1) comment.insert(comment.end(), data, data + p[27 + i]);
                data += p[27 + i];
                // An entry below 255 ends a packet: 255, 255, 40 is one packet of 550 bytes, and
                // one of exactly 255 bytes is written 255, 0.
                if (p[27 + i] < 255) ++packets;
            }
            if (packets == 2 && !CheckVorbisComments(comment, error)) return false;
        }
        // Bit 0x04 of the header type marks the last page of a stream.
        if (p[5] & 0x04) sawEnd = true;
        pos += pageSize;
    }
    if (packets < 2) {
        error = "OGG: the stream ends inside its headers (truncated file?)";
        return false;
    }
    if (!sawEnd) {
        error = "OGG: the stream has no end-of-stream page (truncated file?)";
        return false;
    }
    return true;
}

} // namespace

bool AudioDecoder::Decode(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error) {
    // RIFX goes to the WAV path too, where it gets a message of its own instead of "neither a WAV
    // nor an OGG file".
    if (bytes.size() >= 4 && (std::memcmp(bytes.data(), "RIFF", 4) == 0 || std::memcmp(bytes.data(), "RIFX", 4) == 0)) {
        return DecodeWav(bytes, out, error);
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(bytes, out, error);
    if (bytes.empty()) return Fail(out, error, "empty file, expected WAV or OGG audio");
    return Fail(out, error, "neither a WAV (RIFF/WAVE) nor an OGG file");
}

bool AudioDecoder::DecodeWav(std::span<const uint8_t> b, DecodedAudio& out, std::string& error) {
    if (b.size() < 12) return Fail(out, error, Printf("WAV: file is %zu bytes, too short for a RIFF header", b.size()));
    if (std::memcmp(b.data(), "RIFX", 4) == 0) return Fail(out, error, "WAV: big-endian RIFX files are not supported");
    if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        return Fail(out, error, "WAV: not a RIFF/WAVE file");
    }

    // These point into the caller's bytes, so nothing is copied. If a chunk type occurs twice, the
    // first one counts.
    const uint8_t* fmt = nullptr;
    size_t fmtSize = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // The subtraction relies on `pos` not passing the end; the break at the bottom of the loop
    // keeps that true.
    while (b.size() - pos >= 8) {
        const uint8_t* chunk = b.data() + pos;
        const size_t size = U32(chunk + 4);
        const size_t left = b.size() - pos - 8;
        // Compares the size with what is left instead of adding it to `pos`, so a huge declared
        // size cannot overflow the sum.
        if (size > left) {
            return Fail(out, error,
                        Printf("WAV: chunk '%s' at byte %zu declares %zu bytes but only %zu remain (truncated file?)",
                               FourCC(chunk).c_str(), pos, size, left));
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
            fmt = chunk + 8;
            fmtSize = size;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
            data = chunk + 8;
            dataSize = size;
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: 5 bytes of
        // content in a chunk at 36 put the next one at 36 + 8 + 5 + 1 = 50.
        pos += 8 + size + (size & 1);
        if (pos > b.size()) break; // a missing pad byte after the last chunk is harmless
    }
    if (!fmt) return Fail(out, error, "WAV: no 'fmt ' chunk");
    if (!data) return Fail(out, error, "WAV: no 'data' chunk");
    if (fmtSize < 16) return Fail(out, error, Printf("WAV: 'fmt ' chunk is %zu bytes, needs at least 16", fmtSize));

    unsigned tag = U16(fmt);
    const int channels = U16(fmt + 2);
    const uint32_t rate = U32(fmt + 4);
    const unsigned blockAlign = U16(fmt + 12);
    const unsigned bits = U16(fmt + 14);
    // The extensible form keeps the real tag further back, so it is replaced before the tests
    // below, which then serve both forms.
    if (tag == 0xFFFE) {
        if (fmtSize < 40) return Fail(out, error, "WAV: extensible 'fmt ' chunk is shorter than 40 bytes");
        tag = U16(fmt + 24); // the sub-format GUID begins with the plain format tag
    }
    const bool isFloat = tag == 3;
    if (tag != 1 && tag != 3) {
        return Fail(out, error, Printf("WAV: format tag %u is not supported (only PCM and float)", tag));
    }
    if (channels != 1 && channels != 2) {
        return Fail(out, error, Printf("WAV: %d channels (only mono and stereo are supported)", channels));
    }
    if (rate == 0 || rate > 768000) return Fail(out, error, Printf("WAV: sample rate %u Hz is out of range", rate));
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        return Fail(out, error,
                    Printf("WAV: %u-bit %s samples are not supported", bits, isFloat ? "float" : "PCM"));
    }
    const unsigned bytesPerSample = bits / 8;
    // Besides catching contradictory headers, this ensures that blockAlign is not zero for the
    // division below: at least 8 bits and one channel make it 1 or more. 16-bit stereo must give
    // 4.
    if (blockAlign != bytesPerSample * static_cast<unsigned>(channels)) {
        return Fail(out, error, Printf("WAV: block align %u does not fit %d channels of %u bits", blockAlign,
                                       channels, bits));
    }

    // Divides first, so that an incomplete last frame is dropped: 1003 bytes of 16-bit stereo are
    // 250 frames, or 500 samples.
    const size_t count = dataSize / blockAlign * static_cast<size_t>(channels);
    if (count > AudioDecoder::MAX_SAMPLES) return Fail(out, error, TooLong(count));
    out = DecodedAudio{};
    out.channels = channels;
    out.sampleRate = static_cast<int>(rate);
    out.samples.resize(count);
    const uint8_t* s = data;
    for (size_t i = 0; i < count; ++i, s += bytesPerSample) {
        float v = 0.f;
        switch (bits) {
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1 and 255 gives 127/128.
        case 8: v = (static_cast<int>(s[0]) - 128) / 128.f; break;
        case 16: v = static_cast<int16_t>(U16(s)) / 32768.f; break;
        // The three bytes go into the upper part of the word, so that their sign bit becomes the
        // word's; the shift back then carries the sign along. 00 00 80 becomes -8388608, which
        // gives -1.
        case 24: {
            int32_t x = static_cast<int32_t>(static_cast<uint32_t>(s[0]) << 8 | static_cast<uint32_t>(s[1]) << 16 |
                                             static_cast<uint32_t>(s[2]) << 24);
            v = static_cast<float>(x >> 8) / 8388608.f;
            break;
        }
        default:
            if (isFloat) {
                // The bits are taken as they are, so NaN or values past full scale can come out
                // here; ClipSamples::From deals with both.
                const uint32_t u = U32(s);
                std::memcpy(&v, &u, 4);
            } else {
                v = static_cast<float>(static_cast<double>(static_cast<int32_t>(U32(s))) / 2147483648.0);
            }
        }
        out.samples[i] = v;
    }
    error.clear();
    return true;
}

bool AudioDecoder::DecodeOgg(std::span<const uint8_t> b, DecodedAudio& out, std::string& error) {
    out = DecodedAudio{};
    // stb_vorbis takes the length as an int, so a larger file would be cut by the cast below.
    if (b.size() > static_cast<size_t>(INT_MAX)) return Fail(out, error, "OGG: file is too large");
    if (!CheckOggPages(b, error)) return Fail(out, error, error);

    // The decoder works in an arena of ours rather than the heap: a damaged
    // setup header can ask for absurd sizes, which then fail inside the arena.
    // A real stream's tables take a few hundred KiB; the arena grows until they fit.
    std::vector<char> arena;
    stb_vorbis* v = nullptr;
    int code = 0;
    // Only running out of arena is worth another try; other errors would come back the same with
    // more room.
    for (size_t size = 256 << 10; size <= MAX_ARENA; size *= 4) {
        arena.assign(size, 0);
        stb_vorbis_alloc alloc{arena.data(), static_cast<int>(arena.size())};
        // The decoder keeps its state inside `arena` and reads from `b`, so both must stay in
        // place until it is closed.
        v = stb_vorbis_open_memory(b.data(), static_cast<int>(b.size()), &code, &alloc);
        if (v || code != VORBIS_outofmem) break;
    }
    if (!v) return Fail(out, error, std::string("OGG: ") + VorbisErrorText(code));
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.channels != 1 && info.channels != 2) {
        // `info` is a copy, so the message can still use it after the close.
        stb_vorbis_close(v);
        return Fail(out, error, Printf("OGG: %d channels (only mono and stereo are supported)", info.channels));
    }
    if (info.sample_rate == 0 || info.sample_rate > 768000) {
        stb_vorbis_close(v);
        return Fail(out, error, Printf("OGG: sample rate %u Hz is out of range", info.sample_rate));
    }
    const unsigned expected = stb_vorbis_stream_length_in_samples(v);
    out.channels = info.channels;
    out.sampleRate = static_cast<int>(info.sample_rate);
    // The length comes from the last page's granule position, which damage can
    // make anything: reserve no more than the file could plausibly hold.
    const size_t plausible =
        std::min<size_t>({expected, b.size() * 64, AudioDecoder::MAX_SAMPLES / static_cast<size_t>(info.channels)});
    // This is only a reservation, and the vector still grows if the guess is too low. A 1000-byte
    // stereo file that claims billions of frames reserves at most 64000 of them, or 128000 floats.
    out.samples.reserve(plausible * static_cast<size_t>(info.channels));
    float chunk[4096];
    const int chunkFloats = 4096 / info.channels * info.channels;
    for (;;) {
        // Takes the buffer's size in floats but returns frames: 4096 floats hold at most 2048
        // stereo frames.
        const int frames = stb_vorbis_get_samples_float_interleaved(v, info.channels, chunk, chunkFloats);
        if (frames <= 0) break;
        out.samples.insert(out.samples.end(), chunk, chunk + static_cast<size_t>(frames) * info.channels);
        // Tested after each chunk, so a stream that goes on too long passes the limit by at most
        // one chunk before it is refused.
        if (out.samples.size() > AudioDecoder::MAX_SAMPLES) {
            stb_vorbis_close(v);
            return Fail(out, error, TooLong(out.samples.size()));
        }
    }
    stb_vorbis_close(v);
    const size_t decoded = out.samples.size() / static_cast<size_t>(info.channels);
    // stb_vorbis skips packets it cannot decode, so a shortfall against the stated length is the
    // sign of damage. A length of 0 says nothing and is not compared.
    if (expected > 0 && decoded < expected) {
        return Fail(out, error, Printf("OGG: decoded %zu of %u frames (damaged stream)", decoded, expected));
    }
    error.clear();
    return true;
}

} // namespace pb
