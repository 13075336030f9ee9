#pragma once
#include "Synthesiser.h"

#include <string>
#include <string_view>
#include <vector>

namespace pb::narrate {

// festival, run as its own processes (it is a program with its own Scheme,
// not a library the tool links): each is given a script that speaks its share
// of the texts and writes, for each, the wave and the utterance's tokens with
// their words and where each word's first segment starts.
//
//     std::vector<Speech> out;
//     std::string error;
//     if (!Festival::SpeakAll(texts, voice, lexicon, 2, out, error)) ... // festival or the voice is missing
class Festival {
public:
    static bool SpeakAll(const std::vector<std::string>& texts, const VoiceSettings& voice, const Lexicon& lexicon,
                         int jobs, std::vector<Speech>& out, std::string& error);
    static std::string Version();

    // One token of festival's utterance, with the words it was read as.
    struct Word {
        std::string name;
        double start = -1; // of its first segment; -1 for a word said with the one before ("'s")
        bool known = false;
        std::string guess; // ARPAbet, for a word the voice does not know
    };
    struct Token {
        std::string name; // the word without the punctuation festival took off it
        std::string text; // with it
        std::vector<Word> words;
    };

    // The text as festival is given it: typographic quotes, dashes and the
    // ellipsis as their ASCII forms, one piece for one piece. False, naming
    // the piece, when a piece has a letter festival cannot read.
    static bool AsciiText(std::string_view text, std::string& out, std::string& problem);

    // One start time per space-separated piece of `text` from festival's
    // tokens: each word is one token whose name is the word exactly; a piece
    // with nothing to say starts with the one before. Problems name the piece
    // where the two part.
    static bool TimesFromTokens(std::string_view asciiText, const std::vector<Token>& tokens,
                                std::vector<float>& times, std::string& problem);

    // A piece without the punctuation festival's tokenizer takes off its ends.
    static std::string_view Bare(std::string_view piece);

    // What festival writes for one text: its tokens, the pauses it made
    // (start, end in seconds) and where the utterance ends. Lines
    // "token\tPRE\tNAME\tPUNC", "word\tNAME\tSTART\tKNOWN\tGUESS" for the
    // token's words, "pau\tSTART\tEND", "end\tSECONDS".
    struct Record {
        std::vector<Token> tokens;
        std::vector<std::pair<double, double>> pauses;
        double end = 0;
    };
    static bool ParseRecord(std::string_view text, Record& out, std::string& problem);

    // Where silence is added so that a listener hears where a sentence or a
    // clause ends: (time, seconds) in the clip as festival made it, in order.
    // A sentence is followed by at least SENTENCE_PAUSE of silence and a
    // clause (a comma, a colon, a dash) by CLAUSE_PAUSE: a pause festival
    // made there is lengthened from its middle, else the silence goes
    // before the next word. `times` are the pieces' start times.
    static constexpr double SENTENCE_PAUSE = 0.7;
    static constexpr double CLAUSE_PAUSE = 0.3;
    static std::vector<std::pair<double, double>> Pauses(std::string_view text, const std::vector<float>& times,
                                                         const Record& record);
    // The silence added, and the times moved past it.
    static void AddPauses(const std::vector<std::pair<double, double>>& pauses, int sampleRate,
                          std::vector<float>& samples, std::vector<float>& times);

    // How much faster than her own pace the voice must speak (below 1:
    // slower) for prose spoken as `record` was at her own pace to come out,
    // pauses added, at `rate` words a minute.
    static double Speed(std::string_view text, const Record& record, int rate);
};

} // namespace pb::narrate
