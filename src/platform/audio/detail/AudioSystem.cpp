#include "platform/audio/detail/AudioSystem.h"

#include <nlohmann/json.hpp>
#include <algorithm>

#include "platform/app/Engine.h"
#include "platform/app/StateDump.h"
#include "platform/audio/detail/AudioDecoder.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/detail/SdlAudioDevice.h"
#include "platform/audio/detail/VirtualAudioDevice.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/detail/World.h"
#include "platform/data/detail/Assets.h"

namespace pb {

namespace {

constexpr int HEADLESS_RATE = 48000;

struct DecodedClip final : DecodedAsset {
    ClipSamples samples;
    bool describedOnly = false;
};

// Clips are decoded wherever the asset loader decodes (its worker for an
// asynchronous scene load) and only wrapped on the main thread.
const bool g_ClipAssetRegistered = [] {
    AssetTypeInfo t;
    t.name = "AudioClip";
    t.extensions = {".wav", ".ogg"};
    t.type = typeid(AudioClip);
    t.decode = [](std::vector<uint8_t>&& bytes, const std::string& path,
                  std::string& error) -> std::unique_ptr<DecodedAsset> {
        auto d = std::make_unique<DecodedClip>();
        std::string why;
        DecodedAudio pcm;
        if (!AudioDecoder::Decode(bytes, pcm, why)) {
            error = path + ": " + why;
            return nullptr;
        }
        d->samples = ClipSamples::From(pcm);
        return d;
    };
    // A clip not played at once is only told from other files here (its
    // samples come from the worker later, or when it is first played).
    t.describe = [](std::vector<uint8_t>&& bytes, const std::string& path,
                    std::string& error) -> std::unique_ptr<DecodedAsset> {
        auto starts = [&](const char* magic, size_t at) {
            const size_t n = std::char_traits<char>::length(magic);
            return bytes.size() >= at + n &&
                   std::equal(magic, magic + n, bytes.begin() + static_cast<std::ptrdiff_t>(at));
        };
        if (!starts("OggS", 0) && !(starts("RIFF", 0) && starts("WAVE", 8))) {
            error = path + ": neither Ogg Vorbis nor WAVE";
            return nullptr;
        }
        auto d = std::make_unique<DecodedClip>();
        d->describedOnly = true;
        return d;
    };
    t.complete = [](Asset& a, std::unique_ptr<DecodedAsset> d) {
        auto* clip = dynamic_cast<AudioClip*>(&a);
        auto* decoded = dynamic_cast<DecodedClip*>(d.get());
        if (clip && decoded && !decoded->describedOnly) clip->Complete(std::move(decoded->samples));
    };
    t.finalize = [](std::unique_ptr<DecodedAsset> d, const std::string& path, std::string&) -> std::shared_ptr<Asset> {
        auto& decoded = static_cast<DecodedClip&>(*d);
        if (decoded.describedOnly) return AudioClip::Later(path);
        return AudioClip::Make(path, std::move(decoded.samples));
    };
    Assets::RegisterType(std::move(t));
    return true;
}();

// Every sounding source with what it plays, for the headless player's state dump.
void DumpSources(nlohmann::json& root) {
    nlohmann::json& audio = root["audio"];
    AudioSystem* sys = AudioSystem::Get();
    audio["sampleRate"] = sys ? sys->OutputSampleRate() : 0;
    nlohmann::json& playing = audio["playing"] = nlohmann::json::array();
    std::vector<AudioSource*> sources;
    for (const auto& scene : World::Get().Scenes()) {
        for (int i = 0; i < scene->RootCount(); ++i) scene->GetRoot(i)->GetComponentsInChildren(sources, true);
    }
    for (const AudioSource* s : sources) {
        if (!s->IsPlaying()) continue;
        playing.push_back({{"object", s->GetGameObject()->Name()},
                           {"clip", s->Clip() ? nlohmann::json(s->Clip()->Name()) : nlohmann::json(nullptr)},
                           {"position", s->GetTime()},
                           {"volume", s->Volume()},
                           {"pitch", s->Pitch()}});
    }
}

} // namespace

AudioSystem::AudioSystem() = default;
AudioSystem::~AudioSystem() = default;

AudioSystem* AudioSystem::Get() {
    Engine& e = Engine::Get();
    return e.IsInitialized() ? e.FindSystem<AudioSystem>() : nullptr;
}

void AudioSystem::Init(const EngineConfig& cfg) {
    (void)g_ClipAssetRegistered;
    int rate = HEADLESS_RATE;
    if (!cfg.headless) {
        std::string error;
        m_Sdl = SdlAudioDevice::Open(error);
        if (m_Sdl) {
            rate = m_Sdl->SampleRate();
        } else {
            Debug::LogWarning(error + "; the book plays silently");
        }
    }
    m_Mixer.emplace(rate);
    if (m_Sdl) {
        m_Sdl->Start(*m_Mixer);
    } else {
        m_Virtual = std::make_unique<VirtualAudioDevice>(*m_Mixer);
    }
    if (!cfg.recordAudioPath.empty()) {
        std::string error;
        if (!m_Virtual) {
            Debug::LogWarning("--record-audio records headless runs only; nothing is recorded");
        } else if (!m_Virtual->StartRecording(cfg.recordAudioPath, error)) {
            Debug::LogError(error);
            m_RecordingError = error;
        }
    }
    StateDump::AddProvider("audio", DumpSources);
}

void AudioSystem::Shutdown() {
    StateDump::RemoveProvider("audio");
    if (m_Virtual) {
        std::string error;
        if (!m_Virtual->StopRecording(error)) Debug::LogError(error);
    }
    m_Sdl.reset(); // the device thread ends here, before the mixer goes
    m_Virtual.reset();
    m_Held.reset();
    m_Mixer.reset();
}

void AudioSystem::Audio(double dt) {
    if (m_Virtual && !m_bLeadInDone) {
        // What a frame mixes is heard from that frame's time on: the
        // recording starts with one frame of silence, so that a sound started
        // at time t of the virtual clock lies at t in the file.
        m_Virtual->RecordSilence(dt);
        m_bLeadInDone = true;
    }
    if (m_Virtual) {
        m_Virtual->Pull(dt);
    } else if (m_Sdl && m_Sdl->IsHeld()) {
        // What plays before the browser lets the page sound goes on in time,
        // unheard, so that the first sound heard is in step with the book.
        if (!m_Held) m_Held = std::make_unique<VirtualAudioDevice>(*m_Mixer);
        m_Held->Pull(dt);
    } else if (m_Mixer) {
        m_Mixer->Update();
    }
}

MixerVoice AudioSystem::CreateVoice() { return m_Mixer ? m_Mixer->CreateVoice() : MixerVoice{}; }

int AudioSystem::OutputSampleRate() const { return m_Mixer ? m_Mixer->SampleRate() : 0; }

PB_REGISTER_SYSTEM(AudioSystem, 50)

} // namespace pb
