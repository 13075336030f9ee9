#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pb::narrate {

// How the book's voice speaks. The defaults are the book's narrator: a
// British English voice with a female variant, slower than the synthesiser's
// usual 175 words a minute, a little higher and livelier in pitch, with a
// short pause between words so that each coloured word can be followed.
struct VoiceSettings {
    std::string voice = "en+f2";
    int rate = 130;    // words per minute
    int pitch = 58;    // 0..100, 50 is the voice's own
    int range = 62;    // pitch range 0..100, 50 is the voice's own
    int wordGap = 2;   // extra pause between words, in 10 ms units
    int volume = 100;  // 0..200
    // Silence kept after the last word, so that stepping on to the next
    // passage does not follow the end of a sentence at once.
    float tailSeconds = 0.35f;

    // Everything that changes the sound, for the cache.
    std::string Describe() const;
};

struct SpeechClip {
    int sampleRate = 0;
    std::vector<int16_t> samples; // mono
    std::vector<float> wordTimes; // one per space-separated word of the text
    float Length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

// The speech synthesiser. It keeps global state, so there is one for the
// process, used from one thread.
class Synthesiser {
public:
    static Synthesiser& Get();

    // False with the reason when the synthesiser or the voice cannot be set up.
    bool Speak(const std::string& text, const VoiceSettings& voice, SpeechClip& out, std::string& error);
    // The synthesiser's own version, part of what a clip depends on.
    std::string Version();

private:
    Synthesiser() = default;
    ~Synthesiser();
    Synthesiser(const Synthesiser&) = delete;
    Synthesiser& operator=(const Synthesiser&) = delete;
    bool Init(std::string& error);

    int m_iSampleRate = 0;
    bool m_bTriedInit = false;
};

} // namespace pb::narrate
