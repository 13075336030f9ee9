#pragma once
#include "Lexicon.h"

#include <string>
#include <vector>

namespace pb::narrate {

// How the book's voice speaks; a book chooses it in the "narration" section
// of its book.json (BookVoice reads it). The defaults are the demo book's
// narrator: festival's HTS voice of an American woman, a little slower than
// she speaks by herself, at her own pitch.
//
//     VoiceSettings v;                       // festival, cmu_us_slt_arctic_hts
//     v.synthesiser = VoiceSettings::ESPEAK; // or espeak-ng, for a language festival lacks
//     v.voice = "en+f2";
struct VoiceSettings {
    static constexpr const char* FESTIVAL = "festival";
    static constexpr const char* ESPEAK = "espeak-ng";

    std::string synthesiser = FESTIVAL;
    std::string voice = "cmu_us_slt_arctic_hts";
    // Words a minute of ordinary prose; a passage's own pace varies around it
    // as speech does (an exclamation is slower than a long sentence).
    int rate = 140;
    // 0..100, 50 being the voice's own. Only espeak-ng can change it.
    int pitch = 50;
    // espeak-ng only: the pitch range 0..100 (50 its own), an extra pause
    // between words in 10 ms units, and its volume 0..200.
    int range = 50;
    int wordGap = 0;
    int volume = 100;
    // Silence kept after the last word, so that stepping on to the next
    // passage does not follow the end of a sentence at once.
    float tailSeconds = 0.35f;

    bool IsFestival() const { return synthesiser == FESTIVAL; }
    // Everything that changes the sound, for the cache.
    std::string Describe() const;
};

struct SpeechClip {
    int sampleRate = 0;
    std::vector<float> samples;   // mono, -1..1
    std::vector<float> wordTimes; // one per space-separated word of the text
    float Length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

// What became of one text.
struct Speech {
    SpeechClip clip;
    // Problems of this text (a word the synthesiser's tokens cannot be
    // matched to, ...); the clip is not to be used when there is one.
    std::vector<std::string> problems;
    // Words the voice would guess at, with its guess in ARPAbet ("T AA1 B AH0 N").
    std::vector<std::pair<std::string, std::string>> unknownWords;
};

// The speech synthesisers a book can be narrated with, behind one call.
class Synthesiser {
public:
    // Speaks every text with the voice and the book's lexicon, up to `jobs`
    // at a time where the synthesiser runs as its own process. False with
    // `error` when the voice cannot be had at all (the synthesiser or the
    // voice is not installed); problems of single texts are in `out`.
    static bool SpeakAll(const std::vector<std::string>& texts, const VoiceSettings& voice, const Lexicon& lexicon,
                         int jobs, std::vector<Speech>& out, std::string& error);

    // The synthesiser's own version, part of what a clip depends on.
    static std::string Version(const VoiceSettings& voice);
};

} // namespace pb::narrate
