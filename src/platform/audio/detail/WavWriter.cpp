/*
 * Writes a 44-byte header with a data size of zero, appends samples as little-endian 32-bit
 * floats, and on Close goes back to the start to write the header again with the real size. That
 * size comes from the frames counted as they are written.
 */
#include "platform/audio/detail/WavWriter.h"

#include <cstring>

namespace pb {

namespace {

void Put16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>(v >> 8);
}

void Put32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

} // namespace

WavWriter::~WavWriter() {
    // A destructor cannot report the error; call Close first to learn whether the recording is
    // whole.
    std::string ignored;
    Close(ignored);
}

bool WavWriter::Open(const std::string& path, int iSampleRate, int iChannels, std::string& error) {
    std::string ignored;
    Close(ignored);
    m_File.open(path, std::ios::binary | std::ios::trunc);
    if (!m_File) {
        error = path + ": cannot be opened for writing";
        return false;
    }
    m_Path = path;
    m_iSampleRate = iSampleRate;
    m_iChannels = iChannels;
    m_iFrames = 0;
    WriteHeader(0);
    return true;
}

void WavWriter::WriteHeader(uint32_t dataBytes) {
    char h[44];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes, so 44 - 8 = 36 header bytes are added to the
    // data.
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 3); // IEEE float
    Put16(h + 22, static_cast<uint16_t>(m_iChannels));
    Put32(h + 24, static_cast<uint32_t>(m_iSampleRate));
    Put32(h + 28, static_cast<uint32_t>(m_iSampleRate * m_iChannels * 4));
    Put16(h + 32, static_cast<uint16_t>(m_iChannels * 4));
    Put16(h + 34, 32);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
    m_File.write(h, sizeof h);
}

void WavWriter::Write(const float* interleaved, int64_t frames) {
    if (!m_File.is_open() || frames <= 0) return;
    char buf[4096];
    const int64_t count = frames * m_iChannels;
    int64_t i = 0;
    while (i < count) {
        const int64_t n = std::min<int64_t>(count - i, sizeof buf / 4);
        for (int64_t k = 0; k < n; ++k) {
            // Copied bit for bit, then stored low byte first whatever the host's byte order.
            uint32_t u = 0;
            std::memcpy(&u, interleaved + i + k, 4);
            Put32(buf + 4 * k, u);
        }
        m_File.write(buf, static_cast<std::streamsize>(4 * n));
        i += n;
    }
    m_iFrames += frames;
}

bool WavWriter::Close(std::string& error) {
    if (!m_File.is_open()) return true;
    const uint64_t bytes = static_cast<uint64_t>(m_iFrames) * static_cast<uint64_t>(m_iChannels) * 4;
    // The limit is 4294967259 data bytes, so that 36 more still fit in 32 bits; 48000 Hz stereo
    // reaches it after about 3.1 hours.
    const bool tooBig = bytes > 0xFFFFFFFFull - 36;
    m_File.seekp(0);
    WriteHeader(tooBig ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(bytes));
    // Stream errors stick, so one test here also covers the writes before it.
    const bool ok = static_cast<bool>(m_File);
    m_File.close();
    if (!ok) error = m_Path + ": writing the recording failed";
    else if (tooBig) error = m_Path + ": recording exceeds 4 GiB, the WAV header cannot hold its size";
    return ok && !tooBig;
}

} // namespace pb
