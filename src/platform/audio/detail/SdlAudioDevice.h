#pragma once
// Internal implementation header: book code includes the public headers of
// platform/audio/ instead (see src/platform/README.md).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/detail/AudioMixer.h"

namespace pb {

// The desktop's (or phone's) audio device through SDL: float32 stereo, mixed
// by our mixer on SDL's audio thread.
class SdlAudioDevice {
public:
    // Opens the default output device, silent until Start. Null, with the reason
    // in `error`, when there is none (the caller falls back to the virtual device).
    static std::unique_ptr<SdlAudioDevice> Open(std::string& error, int iWantRate = 48000, int iWantFrames = 1024);

    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
    // Closes the device; SDL waits for a running callback to return first.
    ~SdlAudioDevice();

    // The rate the device was given; make the mixer with it.
    int SampleRate() const { return m_iSampleRate; }

    void Start(AudioMixer mixer);
    // A browser holds a page's sound until the reader first touches the
    // page; until then the device asks the mixer for nothing.
    bool IsHeld() const;

private:
    SdlAudioDevice() = default;
    static void Callback(void* userdata, uint8_t* stream, int len);

    uint32_t m_Device = 0;
    int m_iSampleRate = 0;
    std::optional<AudioMixer> m_Mixer; // set under the device lock
};

} // namespace pb
