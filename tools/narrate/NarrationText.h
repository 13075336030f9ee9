#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pb::narrate {

// One piece of a narration text between single spaces. Two neighbouring
// spaces make an empty piece, and it is a word too: the text box colours the
// pieces one start time each.
struct WordSpan {
    size_t byteBegin = 0;
    size_t byteEnd = 0;  // one past the last byte
    int charBegin = 0;   // code points from the start of the text
    int charEnd = 0;
};

// What the synthesiser reports while it speaks, in the order it speaks.
struct SpeechEvent {
    enum Kind { WORD, PHONEME, END };
    Kind kind = WORD;
    int textPosition = 0; // WORD: code points from the start of the text, counting from 1
    float seconds = 0;
};

class NarrationText {
public:
    static std::vector<WordSpan> Split(std::string_view text);
    static size_t WordCount(std::string_view text) { return Split(text).size(); }
    // Letters and digits in a piece: what there is to say.
    static int Speakable(std::string_view piece);

    // How many phonemes a piece is spoken with on its own.
    using PhonemeCount = std::function<int(std::string_view piece)>;

    // One start time per piece, never decreasing. A piece spoken as several
    // words ("22", "3.5") starts at its first. The synthesiser speaks some
    // pairs as one word ("there was", "in the") and reports only the first:
    // the pieces it left out start where their own phonemes (as `phonemes`
    // counts them) begin, counted back from the end of the joined word, or,
    // when the counts do not fit, at their share of the letters up to the
    // next word. A piece with nothing to say (a dash, an empty piece) starts
    // with the piece before it.
    static std::vector<float> TimesFromEvents(std::string_view text, const std::vector<SpeechEvent>& events,
                                              const PhonemeCount& phonemes);
};

} // namespace pb::narrate
