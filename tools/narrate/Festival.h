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

    // The record festival writes for one text: lines "token\tPRE\tNAME\tPUNC",
    // "word\tNAME\tSTART\tKNOWN\tGUESS" for its words, "end\tSECONDS".
    static bool ParseRecord(std::string_view text, std::vector<Token>& tokens, std::string& problem);
};

} // namespace pb::narrate
