/*
 * Splits marked-up text into plain text and a list of colour runs. ParseColorMarkup walks the
 * bytes once, copies whatever is not a valid colour tag and keeps the open colours on a small
 * stack; setColor turns each change into runs keyed by byte offset in the plain text.
 */
#include "platform/ui/detail/TextMarkup.h"

namespace pb {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only a is folded to lower case, so b must be given in lower case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

// "#rrggbb" or "#rrggbbaa", optionally in double quotes.
bool ParseHexColor(std::string_view v, Color& out) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if ((v.size() != 7 && v.size() != 9) || v[0] != '#') return false;
    // Alpha stays 255 when its two digits are absent: "#ff8000" gives 255, 128, 0, 255.
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < (v.size() - 1) / 2; ++k) {
        const int hi = HexDigit(v[1 + 2 * k]), lo = HexDigit(v[2 + 2 * k]);
        if (hi < 0 || lo < 0) return false;
        bytes[k] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

} // namespace

void ParseColorMarkup(std::string_view markup, Color base, std::string& plain, std::vector<ColorRun>& runs) {
    plain.clear();
    runs.clear();
    // This first run lets setColor read runs.back() and gives text without tags its colour.
    runs.push_back({0, base});
    // Open colours; a fixed depth keeps parsing allocation-free. Deeper tags
    // still parse and close in order, only their colour repeats the deepest kept.
    constexpr int MAX_DEPTH = 16;
    Color stack[MAX_DEPTH];
    int depth = 0;
    auto setColor = [&](Color c) {
        const auto at = static_cast<uint32_t>(plain.size());
        // With no character since the last change, that run is recoloured instead of being left
        // empty. The pop below then drops it if it equals its neighbour, so a colour opened and
        // closed around nothing leaves no run.
        if (runs.back().begin == at)
            runs.back().color = c;
        else if (!(runs.back().color == c))
            runs.push_back({at, c});
        if (runs.size() >= 2 && runs[runs.size() - 2].color == runs.back().color) runs.pop_back();
    };
    size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] == '<') {
            const size_t close = markup.find('>', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view tag = markup.substr(i + 1, close - i - 1);
                Color c;
                if (tag.size() > 6 && EqualsNoCase(tag.substr(0, 6), "color=") && ParseHexColor(tag.substr(6), c)) {
                    stack[depth < MAX_DEPTH ? depth : MAX_DEPTH - 1] = c;
                    ++depth;
                    setColor(c);
                    i = close + 1;
                    continue;
                }
                if (EqualsNoCase(tag, "/color") && depth > 0) {
                    --depth;
                    setColor(depth == 0 ? base : stack[depth - 1 < MAX_DEPTH ? depth - 1 : MAX_DEPTH - 1]);
                    i = close + 1;
                    continue;
                }
            }
        }
        // Unknown or malformed tags, and a close with no colour open, stay as text. Only the '<'
        // is passed over, so a valid tag further on is still found.
        plain.push_back(markup[i]);
        ++i;
    }
}

} // namespace pb
