/*
 * Decides whether an address may be handed to the system's browser opener, refusing at the first
 * rule it breaks and putting that reason in `why`. Length and characters are checked over the
 * whole text first, so the parsing after that works on valid UTF-8 without spaces or backslashes.
 * Then the scheme is matched, the authority is cut out, and what remains without its port must be
 * a host. `why` is written only on refusal.
 */
#include "WebAddress.h"

#include "platform/ui/detail/Utf8.h"

namespace pb {
namespace {

// Covers both control blocks and DEL: 0x00 to 0x1F, and 0x7F to 0x9F.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// The characters Unicode counts as white space (beyond the controls above).
bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
           cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

bool WebAddress::IsOpenable(std::string_view url, std::string& why) {
    if (url.empty()) {
        why = "empty";
        return false;
    }
    if (url.size() > MAX_LENGTH) {
        why = "longer than " + std::to_string(MAX_LENGTH) + " characters";
        return false;
    }
    for (size_t i = 0; i < url.size();) {
        const char32_t cp = DecodeUtf8(url, i);
        if (cp == REPLACEMENT_CHARACTER) {
            why = "not UTF-8 text";
            return false;
        }
        if (IsControl(cp) || IsSpace(cp)) {
            why = "holds a control or white-space character";
            return false;
        }
        if (cp == '\\') {
            why = "holds a backslash";
            return false;
        }
    }
    size_t rest;
    if (StartsWithNoCase(url, "https://")) rest = 8;
    else if (StartsWithNoCase(url, "http://")) rest = 7;
    else {
        why = "not an absolute http or https address";
        return false;
    }
    const std::string_view authority = url.substr(rest, url.find_first_of("/?#", rest) - rest);
    if (authority.find('@') != std::string_view::npos) {
        why = "holds a user name or password";
        return false;
    }
    // The host, without a port; a bracketed IPv6 address keeps its colons.
    std::string_view host = authority;
    const size_t close = host.rfind(']');
    const size_t colon = host.rfind(':');
    // Only a colon after the last ']' starts a port: in "[::1]:80" the colon at 5 follows the
    // bracket at 4, while in "[::1]" the last colon, at 2, belongs to the address.
    if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
        const std::string_view port = host.substr(colon + 1);
        for (char c : port)
            if (c < '0' || c > '9') {
                why = "has a port that is not a number";
                return false;
            }
        host = host.substr(0, colon);
    }
    if (host.empty() || host == "[]") {
        why = "has no host";
        return false;
    }
    return true;
}

} // namespace pb
