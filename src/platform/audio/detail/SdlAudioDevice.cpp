#include "platform/audio/detail/SdlAudioDevice.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstring>
#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

namespace pb {

namespace {

#if defined(__linux__) && !defined(__ANDROID__)
// ALSA's library prints every step of a failed search for a sound card to
// stderr; a machine without one gets our one line instead. Looked up at run
// time, as SDL loads the library: where there is none, there is nothing to quiet.
void QuietAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!lib) lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"))) set(&QuietAlsaMessage);
    // Kept loaded: the handler must stay set while SDL uses the library.
}
#else
void QuietAlsa() {}
#endif

} // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& error, int iWantRate, int iWantFrames) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound device (") + SDL_GetError() + ")";
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> dev(new SdlAudioDevice());
    SDL_AudioSpec want{};
    want.freq = iWantRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(iWantFrames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = dev.get();
    SDL_AudioSpec have{};
    // SDL converts the channel count and format for us; a rate the device
    // prefers is taken as it is and the mixer runs at it.
    dev->m_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (dev->m_Device == 0) {
        error = std::string("no sound device (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    dev->m_iSampleRate = have.freq;
    return dev;
}

SdlAudioDevice::~SdlAudioDevice() {
    SDL_CloseAudioDevice(m_Device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Start(AudioMixer mixer) {
    SDL_LockAudioDevice(m_Device);
    m_Mixer.emplace(std::move(mixer));
    SDL_UnlockAudioDevice(m_Device);
    SDL_PauseAudioDevice(m_Device, 0);
}

#ifdef __EMSCRIPTEN__
// Held while the audio context waits for a gesture that has not come. Once
// the reader has touched the page the context is resuming: from then on the
// mixer waits for it rather than lose the sound the touch started.
EM_JS(int, pb_js_audio_held, (), {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx || ctx.state === 'running') return 0;
    var ua = navigator.userActivation;
    return ua && ua.hasBeenActive ? 0 : 1;
});
bool SdlAudioDevice::IsHeld() const { return pb_js_audio_held() != 0; }
#else
bool SdlAudioDevice::IsHeld() const { return false; }
#endif

void SdlAudioDevice::Callback(void* userdata, uint8_t* stream, int len) {
    auto* self = static_cast<SdlAudioDevice*>(userdata);
    const int frames = len / static_cast<int>(2 * sizeof(float));
    if (self->m_Mixer) {
        self->m_Mixer->Mix(reinterpret_cast<float*>(stream), frames);
    } else {
        std::memset(stream, 0, static_cast<size_t>(len));
    }
}

} // namespace pb
