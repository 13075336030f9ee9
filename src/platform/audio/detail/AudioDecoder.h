#pragma once
// Internal implementation header: book code includes the public headers of
// platform/audio/ instead (see src/platform/README.md).
#include <cstdint>
#include <span>
#include <string>

#include "platform/audio/AudioClip.h"

namespace pb {

// Pure functions from the bytes of a whole sound file to PCM: no file access and
// no shared state, so the asset loader runs them on its worker thread. On
// failure they answer false, leave `out` empty and put the reason in `error`
// (the caller adds the file name).
class AudioDecoder {
public:
    // Samples of all channels together: the theme tune, the longest clip, is
    // under half a minute.
    static constexpr size_t MAX_SAMPLES = size_t{48000} * 2 * 600;

    // RIFF/WAVE or Ogg Vorbis, told apart by the first bytes.
    static bool Decode(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error);
    // PCM 8, 16, 24 or 32-bit and float32, mono or stereo (also as WAVE_FORMAT_EXTENSIBLE).
    static bool DecodeWav(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error);
    // Vorbis in Ogg, mono or stereo; every page must be whole, pass its checksum,
    // and the stream must end with its end-of-stream page.
    static bool DecodeOgg(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error);
};

} // namespace pb
