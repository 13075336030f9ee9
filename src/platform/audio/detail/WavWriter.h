#pragma once
// Internal implementation header: book code includes the public headers of
// platform/audio/ instead (see src/platform/README.md).
#include <cstdint>
#include <fstream>
#include <string>

namespace pb {

// Writes interleaved float frames to a 32-bit float WAV file as they come; the
// sizes in the header are set when it is closed.
class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    bool Open(const std::string& path, int iSampleRate, int iChannels, std::string& error);
    void Write(const float* interleaved, int64_t frames);
    // False when a write failed on the way (the file is then incomplete).
    bool Close(std::string& error);

    bool IsOpen() const { return m_File.is_open(); }
    int64_t Frames() const { return m_iFrames; }

private:
    void WriteHeader(uint32_t dataBytes);

    std::ofstream m_File;
    std::string m_Path;
    int m_iSampleRate = 0;
    int m_iChannels = 0;
    int64_t m_iFrames = 0;
};

} // namespace pb
