#pragma once
#include "platform/data/ContentErrors.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pb::narrate {

// The book's own pronunciations, for the names and words a voice does not
// know, written as a pronouncing dictionary is (one word a line, then its
// ARPAbet phonemes, the vowels carrying their stress 0, 1 or 2; "#" starts a
// comment):
//
//     TOBBIN   T AA1 B IH0 N
//     PYJAMAS  P AH0 JH AA1 M AH0 Z
//
//     Lexicon lex;
//     if (!Lexicon::Parse(text, "narration/lexicon.txt", lex, errors)) ...;
//     lex.Find("Tobbin's")  // the entry of "tobbin"
//
// Every voice speaks the book's words this way: festival takes the phonemes
// as they are, espeak-ng as its own phoneme names.
class Lexicon {
public:
    struct Entry {
        std::string word;                  // lower case
        std::vector<std::string> phonemes; // upper case, as written: "AA1"
        int line = 0;
    };

    static bool Parse(std::string_view text, const std::string& file, Lexicon& out, ContentErrors& errors);

    // The entry for a spoken word, ignoring case and the punctuation around
    // it; a possessive "'s" finds the word it belongs to.
    const Entry* Find(std::string_view word) const;
    const std::map<std::string, Entry>& Entries() const { return m_Entries; }
    bool Empty() const { return m_Entries.empty(); }

    // The entries a text can use, one per line, for the key of a clip: a
    // change to another word's entry does not make the clip again.
    std::string UsedBy(std::string_view text) const;

    // One entry as espeak-ng's phoneme input ("t'0bIn"), to be spoken as
    // [[...]] in place of the word.
    static std::string EspeakPhonemes(const Entry& e);

private:
    std::map<std::string, Entry> m_Entries;
};

} // namespace pb::narrate
