/*
 * Turns the text of a pronouncing dictionary into a map from lower-case word to phonemes, and
 * serves look-ups from it. Parse gathers every problem it meets instead of stopping at the first,
 * so after a false result the map still holds the entries that passed. Words are trimmed by Bare
 * both when an entry is read and when one is looked up, which is what makes the two meet. UsedBy
 * goes through Find for each word of a text, and EspeakPhonemes turns the checked phonemes of one
 * entry into another notation by way of the PHONEMES table.
 */
#include "Lexicon.h"

#include <cctype>
#include <set>

namespace pb::narrate {

namespace {

// The names are kept without a stress digit, so the digit has to come off before a look-up.
struct Phoneme {
    const char* arpabet;
    const char* espeak;          // stressed, or a consonant
    const char* espeakUnstressed; // a vowel's reduced form where it has one
    bool vowel;
};

// The 39 phonemes of American English as pronouncing dictionaries write
// them, and the nearest of espeak-ng's English phonemes.
const Phoneme PHONEMES[] = {
    {"AA", "A:", "A:", true}, {"AE", "a", "a", true},   {"AH", "V", "@", true},   {"AO", "O:", "O:", true},
    {"AW", "aU", "aU", true}, {"AY", "aI", "aI", true}, {"EH", "E", "E", true},   {"ER", "3:", "3", true},
    {"EY", "eI", "eI", true}, {"IH", "I", "I", true},   {"IY", "i:", "i", true},  {"OW", "oU", "oU", true},
    {"OY", "OI", "OI", true}, {"UH", "U", "U", true},   {"UW", "u:", "u:", true}, {"B", "b", "b", false},
    {"CH", "tS", "tS", false}, {"D", "d", "d", false},  {"DH", "D", "D", false},  {"F", "f", "f", false},
    {"G", "g", "g", false},   {"HH", "h", "h", false},  {"JH", "dZ", "dZ", false}, {"K", "k", "k", false},
    {"L", "l", "l", false},   {"M", "m", "m", false},   {"N", "n", "n", false},   {"NG", "N", "N", false},
    {"P", "p", "p", false},   {"R", "r", "r", false},   {"S", "s", "s", false},   {"SH", "S", "S", false},
    {"T", "t", "t", false},   {"TH", "T", "T", false},  {"V", "v", "v", false},   {"W", "w", "w", false},
    {"Y", "j", "j", false},   {"Z", "z", "z", false},   {"ZH", "Z", "Z", false},
};

// The match is exact: "AA" is found, "AA1" and "aa" are not. The result points into the constant
// table and stays valid.
const Phoneme* Lookup(std::string_view name) {
    for (const Phoneme& p : PHONEMES)
        if (name == p.arpabet) return &p;
    return nullptr;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The cast matters: std::isalnum is undefined for negative values, which a plain char holds for
// bytes above 127. Counting the apostrophe keeps "don't" one word.
bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '\''; }

// The word itself: lower case, without the punctuation around it.
std::string Bare(std::string_view w) {
    // Two rounds, because an apostrophe is a word character to the first: "'Tobbin'", inside
    // double quotes loses the quotes and the comma, then the apostrophes, and comes out as tobbin.
    // Apostrophes inside the word stay. A piece of punctuation alone gives an empty string.
    size_t a = 0, b = w.size();
    while (a < b && !WordChar(w[a])) ++a;
    while (b > a && !WordChar(w[b - 1])) --b;
    while (a < b && w[a] == '\'') ++a;
    while (b > a && w[b - 1] == '\'') --b;
    return Lower(w.substr(a, b - a));
}

std::string Line(int n) { return "line " + std::to_string(n); }

} // namespace

bool Lexicon::Parse(std::string_view text, const std::string& file, Lexicon& out, ContentErrors& errors) {
    out.m_Entries.clear();
    const size_t before = errors.Size();
    int lineNo = 0;
    size_t at = 0;
    // With <= a last line without a newline ends the loop, as at becomes size + 1. A text that
    // ends in a newline gives one more empty line, which is skipped below.
    while (at <= text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(at, nl - at);
        at = nl + 1;
        ++lineNo;
        // The comment is cut before the split, so a "#" ends the line even in the middle of a
        // field.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string> fields;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
            // At trailing white space j equals i, and no empty field is added.
            if (j > i) fields.emplace_back(line.substr(i, j - i));
            i = j;
        }
        if (fields.empty()) continue;
        Entry e;
        e.word = Lower(fields[0]);
        e.line = lineNo;
        bool ok = true;
        if (fields.size() < 2) {
            errors.Add(file, Line(lineNo), "\"" + fields[0] + "\" has no phonemes; write the word, then its phonemes, e.g. TOBBIN T AA1 B IH0 N");
            continue;
        }
        // Find looks up the trimmed form, so a key that trimming would change could never be
        // found.
        if (Bare(e.word) != e.word) {
            errors.Add(file, Line(lineNo), "\"" + fields[0] + "\" is not a word: write it without the punctuation around it");
            continue;
        }
        bool stressed = false, vowels = false;
        for (size_t k = 1; k < fields.size(); ++k) {
            std::string ph = fields[k];
            for (char& c : ph) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const char last = ph.empty() ? '\0' : ph.back();
            // Only 0 to 2 count as stress. "AA3" is looked up whole, is not in the table and is
            // reported as an unknown phoneme.
            const bool digit = last >= '0' && last <= '2';
            const Phoneme* p = Lookup(digit ? std::string_view(ph).substr(0, ph.size() - 1) : std::string_view(ph));
            if (!p) {
                errors.Add(file, Line(lineNo), "\"" + fields[k] + "\" is not an ARPAbet phoneme (AA AE AH AO AW AY EH ER EY IH IY OW OY UH UW, "
                                               "B CH D DH F G HH JH K L M N NG P R S SH T TH V W Y Z ZH)");
                // The loop goes on after a bad phoneme so that one run reports all of them on the
                // line; ok then keeps the entry out of the map.
                ok = false;
                continue;
            }
            if (p->vowel && !digit) {
                errors.Add(file, Line(lineNo), "the vowel \"" + fields[k] + "\" needs its stress: " + ph + "0, " + ph + "1 or " + ph + "2");
                ok = false;
                continue;
            }
            if (!p->vowel && digit) {
                errors.Add(file, Line(lineNo), "the consonant \"" + fields[k] + "\" takes no stress digit");
                ok = false;
                continue;
            }
            // A vowel that gets here has its digit, so anything but 0 is a stress: secondary
            // stress (2) satisfies the check as well as 1.
            stressed = stressed || (p->vowel && last != '0');
            vowels = vowels || p->vowel;
            e.phonemes.push_back(ph);
        }
        if (!ok) continue;
        // A word of consonants alone ("hmm") has no vowel to stress.
        if (vowels && !stressed) {
            errors.Add(file, Line(lineNo), "\"" + fields[0] + "\" has no stressed vowel: mark one with 1");
            continue;
        }
        // emplace leaves an existing entry alone, so the first of two duplicates wins and the
        // message can name its line.
        auto [it, fresh] = out.m_Entries.emplace(e.word, e);
        if (!fresh) {
            errors.Add(file, Line(lineNo), "\"" + e.word + "\" is already given on " + Line(it->second.line));
            continue;
        }
    }
    // The count is compared with the one at the start, as the caller's list may already hold
    // errors from elsewhere.
    return errors.Size() == before;
}

// The whole word is tried first, so an entry written with its own "'s" wins over the shorter word.
// "Tobbin's," is trimmed to "tobbin's" and, if that has no entry, found as "tobbin". The pointer
// is into the map and ends with the next Parse into this lexicon.
const Lexicon::Entry* Lexicon::Find(std::string_view word) const {
    const std::string w = Bare(word);
    if (auto it = m_Entries.find(w); it != m_Entries.end()) return &it->second;
    if (w.size() > 2 && w.compare(w.size() - 2, 2, "'s") == 0)
        if (auto it = m_Entries.find(w.substr(0, w.size() - 2)); it != m_Entries.end()) return &it->second;
    return nullptr;
}

std::string Lexicon::UsedBy(std::string_view text) const {
    // A set sorts the words and drops repeats, so the result depends on which entries are used,
    // not on their order or number in the text.
    std::set<std::string> used;
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && !WordChar(text[i])) ++i;
        size_t j = i;
        while (j < text.size() && WordChar(text[j])) ++j;
        // The entry's word goes in, not the text's, so "Tobbin's" and "tobbin" give one line.
        if (j > i)
            if (const Entry* e = Find(text.substr(i, j - i))) used.insert(e->word);
        i = j;
    }
    std::string out;
    for (const std::string& w : used) {
        out += w;
        // at() finds every word here, because Parse stores each entry under its own word.
        for (const std::string& p : m_Entries.at(w).phonemes) out += " " + p;
        out += "\n";
    }
    return out;
}

// TOBBIN with T AA1 B IH0 N gives t'A:bIn. The phonemes must not be empty strings, since back() is
// taken of each; Parse stores none.
std::string Lexicon::EspeakPhonemes(const Entry& e) {
    std::string out;
    for (const std::string& ph : e.phonemes) {
        const char last = ph.back();
        const bool digit = last >= '0' && last <= '2';
        const Phoneme* p = Lookup(digit ? std::string_view(ph).substr(0, ph.size() - 1) : std::string_view(ph));
        if (!p) continue;
        // The stress mark goes directly before its vowel, not at the start of the syllable.
        if (p->vowel && last == '1') out += "'";
        if (p->vowel && last == '2') out += ",";
        // AH0 becomes "@" but AH1 and AH2 become "V"; a consonant has no digit and takes its one
        // form.
        out += p->vowel && last == '0' ? p->espeakUnstressed : p->espeak;
    }
    return out;
}

} // namespace pb::narrate
