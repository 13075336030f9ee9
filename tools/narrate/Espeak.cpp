/*
 * Turns text into samples and word times with espeak-ng. Speak starts the library on first use,
 * sets the voice, swaps lexicon words for phoneme input and runs the synthesis, during which
 * OnSynth gathers samples and events through g_Capture. The events and a phoneme counter then go
 * to NarrationText, which works out the word times. The capture pointer and the library's settings
 * are global, so calls must not overlap.
 */
#include "Espeak.h"
#include "NarrationText.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace pb::narrate {

namespace {

// What one Speak call gathers from the synthesiser's callback.
struct Capture {
    // Borrowed from Speak, whose local vector outlives the synthesis call.
    std::vector<int16_t>* samples = nullptr;
    std::vector<SpeechEvent> events;
};
// Set only while espeak_Synth runs, because the callback is a plain function and needs a global to
// reach the current call's data.
Capture* g_Capture = nullptr;

// Called by the library with each block of audio and its events. Returning 0 continues the
// synthesis and 1 stops it, which is the answer when no capture is set.
int OnSynth(short* wav, int count, espeak_EVENT* events) {
    if (!g_Capture) return 1;
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        // The library counts milliseconds, so 1500 becomes 1.5 seconds.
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
    // Each call transcribes one stretch of the text and moves the pointer on; the library sets it
    // to null at the end, which ends the loop.
    const void* at = text.c_str();
    int n = 0;
    while (at) {
        // Bits 8 and up of the mode carry the separator character. For example, "h|@|l|'oU" counts
        // as 4: three sounds closed by a separator, and the last one added after the inner loop.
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

// The text with every word the book's lexicon gives spoken from its
// phonemes ("[[t'0bIn]]"), the punctuation around it kept. Each piece stays
// one piece, so the word events still fall in the piece they belong to.
std::string WithLexicon(const std::string& text, const Lexicon& lexicon) {
    if (lexicon.Empty()) return text;
    std::string out;
    const auto pieces = NarrationText::Split(text);
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = text.substr(pieces[i].byteBegin, pieces[i].byteEnd - pieces[i].byteBegin);
        if (const Lexicon::Entry* e = lexicon.Find(piece)) {
            // Narrows the piece to its word, from a to b: in "Tobin's," the comma stays outside
            // and follows the phonemes unchanged.
            size_t a = 0, b = piece.size();
            auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '\''; };
            while (a < b && !word(piece[a])) ++a;
            while (b > a && !word(piece[b - 1])) --b;
            std::string ph = Lexicon::EspeakPhonemes(*e);
            // A possessive: the "s" as the word's last sound asks.
            const std::string bare = piece.substr(a, b - a);
            if (bare.size() > 2 && bare.compare(bare.size() - 2, 2, "'s") == 0) {
                // Needs an entry with at least one phoneme. A name ending in N gets "z", one
                // ending in T gets "s", and one ending in S gets "Iz".
                const std::string& last = e->phonemes.back();
                const bool sibilant = last == "S" || last == "Z" || last == "SH" || last == "ZH" || last == "CH" ||
                                      last == "JH";
                const bool voiceless = last == "P" || last == "T" || last == "K" || last == "F" || last == "TH";
                ph += sibilant ? "Iz" : voiceless ? "s" : "z";
            }
            piece = piece.substr(0, a) + "[[" + ph + "]]" + piece.substr(b);
        }
        // Pieces are joined by single spaces whatever stood between them, so byte positions in the
        // result can differ from those in the original text.
        if (i) out += ' ';
        out += piece;
    }
    return out;
}

} // namespace

// Created on first use; its destructor shuts the library down at process exit, if it was started.
Espeak& Espeak::Get() {
    static Espeak s;
    return s;
}

Espeak::~Espeak() {
    if (m_iSampleRate > 0) espeak_Terminate();
}

bool Espeak::Init(std::string& error) {
    // A positive sample rate doubles as the mark that the library is running. A failed start is
    // remembered as well, so later calls fail at once instead of trying again.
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

std::string Espeak::Version() {
    std::string error;
    if (!Init(error)) return "espeak-ng (not available)";
    return std::string("espeak-ng ") + espeak_Info(nullptr);
}

bool Espeak::Speak(const std::string& text, const VoiceSettings& voice, const Lexicon& lexicon, Speech& speech,
                   std::string& error) {
    // Cleared first, so a failed call leaves no earlier speech behind.
    speech = Speech{};
    SpeechClip& out = speech.clip;
    if (!Init(error)) return false;
    if (espeak_SetVoiceByName(voice.voice.c_str()) != EE_OK) {
        error = "the speech synthesiser has no voice \"" + voice.voice + "\"";
        return false;
    }
    // The library keeps its parameters between calls, so all five are set each time, lest one
    // book's voice carry over into the next.
    espeak_SetParameter(espeakRATE, voice.rate, 0);
    espeak_SetParameter(espeakPITCH, voice.pitch, 0);
    espeak_SetParameter(espeakRANGE, voice.range, 0);
    espeak_SetParameter(espeakWORDGAP, voice.wordGap, 0);
    espeak_SetParameter(espeakVOLUME, voice.volume, 0);

    std::vector<int16_t> samples;
    Capture capture;
    capture.samples = &samples;
    g_Capture = &capture;
    const std::string spoken = WithLexicon(text, lexicon);
    // In synchronous mode this returns only after the callback has received everything, so the
    // local buffers are complete here. The size includes the closing zero, and espeakPHONEMES
    // makes "[[...]]" be read as phonemes.
    const espeak_ERROR r = espeak_Synth(spoken.c_str(), spoken.size() + 1, 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
    // Cleared before the result is tested, so that neither way out leaves a pointer to a dead
    // local.
    g_Capture = nullptr;
    if (r != EE_OK) {
        error = "the speech synthesiser failed on the text";
        return false;
    }
    out.sampleRate = m_iSampleRate;
    out.samples.reserve(samples.size() + static_cast<size_t>(std::lround(voice.tailSeconds * m_iSampleRate)));
    // Scales 16-bit samples to -1 up to just under 1: 16384 becomes 0.5.
    for (int16_t v : samples) out.samples.push_back(static_cast<float>(v) / 32768.0f);
    // Appends the closing silence as zeros: 0.5 seconds at 22050 samples a second is 11025 of
    // them.
    out.samples.resize(out.samples.size() + static_cast<size_t>(std::lround(voice.tailSeconds * m_iSampleRate)), 0.0f);
    // Takes the spoken text, not the original, because the event positions refer to what the
    // synthesiser was given.
    out.wordTimes = NarrationText::TimesFromEvents(spoken, capture.events, CountPhonemes);
    const float end = out.Length();
    // No word may start after the end of the clip, tail included.
    for (float& t : out.wordTimes) t = std::min(t, end);
    return true;
}

} // namespace pb::narrate
