#pragma once
// Internal implementation header: book code includes the public headers of
// platform/audio/ instead (see src/platform/README.md).
#include <string>
#include <memory>
#include <optional>

#include "platform/app/EngineConfig.h"
#include "platform/audio/detail/AudioMixer.h"

namespace pb {

class SdlAudioDevice;
class VirtualAudioDevice;

// The engine's sound: one mixer, on the SDL device on the desktop and on the
// virtual device in headless runs (which the frame clock pulls and which can
// record the whole run to a WAV file). Also when the desktop has no device,
// the virtual one keeps the sources' playing state and positions true.
class AudioSystem final : public EngineSystem {
public:
    AudioSystem();
    ~AudioSystem() override;

    // The running engine's audio, or nullptr when the engine is not running.
    static AudioSystem* Get();
    // Why --record-audio could not start its file; empty when it did (or was not asked for).
    const std::string& RecordingError() const { return m_RecordingError; }

    void Init(const EngineConfig& cfg) override;
    void Shutdown() override;
    void Audio(double dt) override;

    // Absent when the system is not initialised.
    MixerVoice CreateVoice();
    int OutputSampleRate() const;
    bool HasDevice() const { return m_Sdl != nullptr; }

private:
    std::string m_RecordingError;
    bool m_bLeadInDone = false;
    std::optional<AudioMixer> m_Mixer;
    std::unique_ptr<SdlAudioDevice> m_Sdl;
    std::unique_ptr<VirtualAudioDevice> m_Virtual;
    std::unique_ptr<VirtualAudioDevice> m_Held; // keeps time while the device is held
};

} // namespace pb
