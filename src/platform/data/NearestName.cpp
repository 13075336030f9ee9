#include "NearestName.h"
#include <algorithm>
#include <cctype>

namespace pb {
namespace {

char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits between a and b, letters compared without case (optimal string
// alignment: each letter is edited at most once).
size_t Distance(std::string_view a, std::string_view b) {
    const size_t n = a.size(), m = b.size();
    std::vector<size_t> prev2(m + 1), prev(m + 1), cur(m + 1);
    for (size_t j = 0; j <= m; ++j) prev[j] = j;
    for (size_t i = 1; i <= n; ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= m; ++j) {
            const bool same = Fold(a[i - 1]) == Fold(b[j - 1]);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1]))
                cur[j] = std::min(cur[j], prev2[j - 2] + 1);
        }
        std::swap(prev2, prev);
        std::swap(prev, cur);
    }
    return prev[m];
}

} // namespace

std::string NearestName(std::string_view word, const std::vector<std::string>& candidates) {
    if (word.empty()) return "";
    // A third of the letters, at least one: "m_PageImag" finds "m_PageImage",
    // "Pag" finds "Page", but "X" suggests nothing.
    const size_t limit = std::max<size_t>(1, word.size() / 3);
    const std::string* best = nullptr;
    size_t bestDistance = limit + 1;
    for (const std::string& c : candidates) {
        if (c == word) continue;
        const size_t d = Distance(word, c);
        if (d < bestDistance) {
            bestDistance = d;
            best = &c;
        }
    }
    return best ? *best : "";
}

std::string DidYouMean(const std::string& suggestion) {
    return suggestion.empty() ? "" : " (did you mean \"" + suggestion + "\"?)";
}

} // namespace pb
