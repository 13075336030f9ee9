#include "NarrationText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pb::narrate {

namespace {

// The code point at text[i], and how many bytes it takes.
char32_t Decode(std::string_view s, size_t i, size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + len > s.size()) {
        len = 1;
        return b;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

// A word event and the phonemes spoken after it, up to the next word.
struct SpokenWord {
    size_t piece = 0;
    float seconds = 0;
    std::vector<float> phonemes;
};

} // namespace

std::vector<WordSpan> NarrationText::Split(std::string_view text) {
    std::vector<WordSpan> out;
    WordSpan cur;
    int chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == ' ') {
            cur.byteEnd = i;
            cur.charEnd = chars;
            out.push_back(cur);
            cur.byteBegin = i + 1;
            cur.charBegin = chars + 1;
        }
        // Continuation bytes of UTF-8 do not start a code point.
        if ((byte & 0xC0) != 0x80) ++chars;
    }
    cur.byteEnd = text.size();
    cur.charEnd = chars;
    out.push_back(cur);
    return out;
}

int NarrationText::Speakable(std::string_view piece) {
    int n = 0;
    for (size_t i = 0, len = 1; i < piece.size(); i += len) {
        const char32_t c = Decode(piece, i, len);
        const bool ascii = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Past ASCII: letters, not the punctuation and symbol blocks.
        const bool letter = c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c < 0x2C00) &&
                            !(c >= 0x3000 && c < 0x3040) && !(c >= 0xFE30 && c < 0xFF00);
        if (ascii || letter) ++n;
    }
    return n;
}

std::vector<float> NarrationText::TimesFromEvents(std::string_view text, const std::vector<SpeechEvent>& events,
                                                  const PhonemeCount& phonemes) {
    const std::vector<WordSpan> words = Split(text);
    auto piece = [&](size_t i) { return text.substr(words[i].byteBegin, words[i].byteEnd - words[i].byteBegin); };

    // Word events by piece, with the phonemes each was followed by.
    std::vector<SpokenWord> spoken;
    bool open = false;
    float lastEnd = 0;
    for (const SpeechEvent& e : events) {
        if (e.kind == SpeechEvent::END) {
            open = false;
            lastEnd = std::max(lastEnd, e.seconds);
        } else if (e.kind == SpeechEvent::PHONEME) {
            if (open) spoken.back().phonemes.push_back(e.seconds);
        } else {
            // A position on a space belongs to the next piece that is not
            // empty; one past the text, to none.
            const int at = e.textPosition - 1;
            open = false;
            for (size_t i = 0; i < words.size(); ++i) {
                if (words[i].charEnd <= at || words[i].charEnd == words[i].charBegin) continue;
                spoken.push_back({i, std::max(0.0f, e.seconds), {}});
                open = true;
                break;
            }
        }
    }
    constexpr float NONE = std::numeric_limits<float>::infinity();
    std::vector<float> first(words.size(), NONE);
    std::vector<const SpokenWord*> lastOf(words.size(), nullptr);
    for (const SpokenWord& w : spoken) {
        first[w.piece] = std::min(first[w.piece], w.seconds);
        lastOf[w.piece] = &w;
    }

    std::vector<float> times(words.size(), 0.0f);
    float last = 0;
    size_t i = 0;
    while (i < words.size()) {
        if (first[i] != NONE) {
            last = times[i] = std::max(last, first[i]);
            ++i;
            continue;
        }
        // A run of pieces without a word event of their own, after piece i - 1.
        size_t end = i;
        while (end < words.size() && first[end] == NONE) ++end;
        const bool after = i > 0;
        const float from = last;
        const float to = end < words.size() ? std::max(from, first[end]) : std::max(from, lastEnd);

        // The word before was spoken together with the run: its phonemes end
        // with the run's own, so counting them back from the end finds where
        // each piece of the run starts.
        std::vector<float> byPhoneme;
        if (after && lastOf[i - 1]) {
            const std::vector<float>& ph = lastOf[i - 1]->phonemes;
            std::vector<int> counts;
            int rest = 0;
            for (size_t k = i; k < end; ++k) {
                counts.push_back(Speakable(piece(k)) ? std::max(1, phonemes(piece(k))) : 0);
                rest += counts.back();
            }
            if (rest > 0 && static_cast<size_t>(rest) < ph.size()) {
                size_t at = ph.size() - static_cast<size_t>(rest);
                for (int c : counts) {
                    byPhoneme.push_back(at < ph.size() ? ph[at] : 0.0f);
                    at += static_cast<size_t>(c);
                }
            }
        }
        // Else each piece at its share of the letters from the word before to the next one.
        int letters = after ? Speakable(piece(i - 1)) : 0, total = letters;
        for (size_t k = i; k < end; ++k) total += Speakable(piece(k));
        for (size_t k = i; k < end; ++k) {
            const int own = Speakable(piece(k));
            float t = last;
            if (own > 0 && !byPhoneme.empty()) t = byPhoneme[k - i];
            else if (own > 0 && total > 0) t = from + (to - from) * static_cast<float>(letters) / total;
            last = times[k] = std::max(last, t);
            letters += own;
        }
        i = end;
    }
    return times;
}

} // namespace pb::narrate
