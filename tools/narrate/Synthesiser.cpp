#include "Synthesiser.h"
#include "NarrationText.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace pb::narrate {

namespace {

// What one Speak call gathers from the synthesiser's callback.
struct Capture {
    std::vector<int16_t>* samples = nullptr;
    std::vector<SpeechEvent> events;
};
Capture* g_Capture = nullptr;

int OnSynth(short* wav, int count, espeak_EVENT* events) {
    if (!g_Capture) return 1;
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        const float at = static_cast<float>(e->audio_position) / 1000.0f;
        if (e->type == espeakEVENT_WORD) g_Capture->events.push_back({SpeechEvent::WORD, e->text_position, at});
        // Pauses are phonemes too ("_", "_:"); only sounds mark where words begin.
        if (e->type == espeakEVENT_PHONEME && e->id.string[0] != '_' && e->id.string[0] != '\0')
            g_Capture->events.push_back({SpeechEvent::PHONEME, 0, at});
        if (e->type == espeakEVENT_END) g_Capture->events.push_back({SpeechEvent::END, 0, at});
    }
    if (wav && count > 0) g_Capture->samples->insert(g_Capture->samples->end(), wav, wav + count);
    return 0;
}

// Phonemes of a piece said on its own, from the synthesiser's transcription
// with '|' between phonemes: stress marks and pauses are not phonemes.
int CountPhonemes(std::string_view piece) {
    const std::string text(piece);
    const void* at = text.c_str();
    int n = 0;
    while (at) {
        const char* ph = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, '|' << 8);
        bool sound = false;
        for (const char* c = ph; c && *c; ++c) {
            if (*c == '|' || *c == ' ') {
                n += sound;
                sound = false;
            } else if (*c == '_') {
                // a pause, with its length marks
                while (c[1] == ':' || c[1] == '!') ++c;
            } else if (*c != '\'' && *c != ',' && *c != '%' && *c != '=') {
                sound = true;
            }
        }
        n += sound;
    }
    return n;
}

} // namespace

std::string VoiceSettings::Describe() const {
    return "voice " + voice + ", rate " + std::to_string(rate) + ", pitch " + std::to_string(pitch) + ", range " +
           std::to_string(range) + ", word gap " + std::to_string(wordGap) + ", volume " + std::to_string(volume) +
           ", tail " + std::to_string(static_cast<int>(std::lround(tailSeconds * 1000))) + " ms";
}

Synthesiser& Synthesiser::Get() {
    static Synthesiser s;
    return s;
}

Synthesiser::~Synthesiser() {
    if (m_iSampleRate > 0) espeak_Terminate();
}

bool Synthesiser::Init(std::string& error) {
    if (m_iSampleRate > 0) return true;
    if (m_bTriedInit) {
        error = "the speech synthesiser could not be started";
        return false;
    }
    m_bTriedInit = true;
    // Without DONT_EXIT a missing data folder ends the process.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                       espeakINITIALIZE_DONT_EXIT | espeakINITIALIZE_PHONEME_EVENTS);
    if (rate <= 0) {
        error = "the speech synthesiser could not be started (is espeak-ng-data installed?)";
        return false;
    }
    espeak_SetSynthCallback(OnSynth);
    m_iSampleRate = rate;
    return true;
}

std::string Synthesiser::Version() {
    std::string error;
    if (!Init(error)) return "espeak-ng (not available)";
    return std::string("espeak-ng ") + espeak_Info(nullptr);
}

bool Synthesiser::Speak(const std::string& text, const VoiceSettings& voice, SpeechClip& out, std::string& error) {
    out = SpeechClip{};
    if (!Init(error)) return false;
    if (espeak_SetVoiceByName(voice.voice.c_str()) != EE_OK) {
        error = "the speech synthesiser has no voice \"" + voice.voice + "\"";
        return false;
    }
    espeak_SetParameter(espeakRATE, voice.rate, 0);
    espeak_SetParameter(espeakPITCH, voice.pitch, 0);
    espeak_SetParameter(espeakRANGE, voice.range, 0);
    espeak_SetParameter(espeakWORDGAP, voice.wordGap, 0);
    espeak_SetParameter(espeakVOLUME, voice.volume, 0);

    Capture capture;
    capture.samples = &out.samples;
    g_Capture = &capture;
    const espeak_ERROR r = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                                        nullptr);
    g_Capture = nullptr;
    if (r != EE_OK) {
        error = "the speech synthesiser failed on the text";
        return false;
    }
    out.sampleRate = m_iSampleRate;
    out.samples.resize(out.samples.size() + static_cast<size_t>(std::lround(voice.tailSeconds * m_iSampleRate)), 0);
    out.wordTimes = NarrationText::TimesFromEvents(text, capture.events, CountPhonemes);
    const float end = out.Length();
    for (float& t : out.wordTimes) t = std::min(t, end);
    return true;
}

} // namespace pb::narrate
