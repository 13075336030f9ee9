#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pb {

// Debug log. Every line goes to stderr and is kept for the headless player's
// state dump.
class Debug {
public:
    enum class Level { Info, Warning, Error };
    struct Line {
        Level level;
        std::string text;
    };
    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static const std::vector<Line>& Lines();
    static void Clear();
    // Tests silence stderr; lines are still kept.
    static void SetEcho(bool bEcho);
    // Also hands every line to `listener` (the browser page shows errors on
    // screen); null removes it.
    using Listener = void (*)(Level level, std::string_view text);
    static void SetListener(Listener listener);
};

} // namespace pb
