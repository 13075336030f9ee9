/*
 * Sends every message through Add, which stores it, hands it to the listener if one is set, then
 * echoes it to stderr while echo is on.
 */
#include "Debug.h"
#include <cstdio>

namespace pb {
namespace {
std::vector<Debug::Line>& lines() {
    static std::vector<Debug::Line> l;
    return l;
}
bool g_echo = true;
Debug::Listener g_listener = nullptr;
void Add(Debug::Level lv, std::string_view text) {
    lines().push_back({lv, std::string(text)});
    if (g_listener) g_listener(lv, text);
    if (g_echo) {
        const char* tag = lv == Debug::Level::Error ? "error: " : (lv == Debug::Level::Warning ? "warning: " : "");
        // The explicit length is needed because a string_view need not end in a null character.
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
}
} // namespace

void Debug::Log(std::string_view t) { Add(Level::Info, t); }
void Debug::LogWarning(std::string_view t) { Add(Level::Warning, t); }
void Debug::LogError(std::string_view t) { Add(Level::Error, t); }
const std::vector<Debug::Line>& Debug::Lines() { return lines(); }
void Debug::Clear() { lines().clear(); }
void Debug::SetEcho(bool b) { g_echo = b; }
void Debug::SetListener(Listener l) { g_listener = l; }

} // namespace pb
