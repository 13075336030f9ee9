// Arbitrary bytes as a WAV clip, made into a clip the mixer could play.
#include "FuzzTarget.h"
#include "platform/audio/detail/AudioDecoder.h"
#include <span>
#include <string>

PB_FUZZ_TARGET(audio_wav) {
    pb::DecodedAudio out;
    std::string error;
    if (pb::AudioDecoder::DecodeWav(std::span<const uint8_t>(data, size), out, error))
        (void)pb::AudioClip::Make("fuzz.wav", std::move(out))->Length();
}
