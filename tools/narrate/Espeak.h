#pragma once
#include "Synthesiser.h"

#include <string>

namespace pb::narrate {

// espeak-ng, linked in: its word events give each word's start. It keeps
// global state, so there is one for the process, used from one thread.
class Espeak {
public:
    static Espeak& Get();

    // The book's lexicon is spoken as phoneme input in place of its words.
    bool Speak(const std::string& text, const VoiceSettings& voice, const Lexicon& lexicon, Speech& out,
               std::string& error);
    std::string Version();

private:
    Espeak() = default;
    ~Espeak();
    Espeak(const Espeak&) = delete;
    Espeak& operator=(const Espeak&) = delete;
    bool Init(std::string& error);

    int m_iSampleRate = 0;
    bool m_bTriedInit = false;
};

} // namespace pb::narrate
