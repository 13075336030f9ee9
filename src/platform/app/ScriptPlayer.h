#pragma once
#include "platform/math/Vec.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pb {

class Engine;
class GameObject;

// What the headless player needs from drawing and the UI, filled in by those
// subsystems when they start.
struct ScriptHooks {
    // Writes the last drawn frame to a PNG file.
    static inline std::function<bool(const std::string& file, std::string& error)> screenshot;
    // Screen point (pixels, bottom-left origin) at the centre of a UI object.
    static inline std::function<bool(GameObject* go, Vec2& screen, std::string& error)> screenPointOf;
    // The built-in tour of a headless run without a script; returns the exit code.
    static inline std::function<int(Engine&)> tour;
};

// Plays a script of commands, one a line, '#' starts a comment:
//   frames N | wait SECONDS | tap X Y | press X Y | move X Y | release X Y
//   click PATH | key NAME | resize W H | screenshot FILE.png | state FILE.json | quit
// Pixel coordinates count from the top-left of the frame, as in a screenshot.
// A key is pressed for one frame (names: Input::KeyName); a resize is the
// window's: the screen has the new size from the next frame on.
class ScriptPlayer {
public:
    // A soak of a few days at 30 frames a second; a day of waiting.
    static constexpr int MAX_FRAMES = 10'000'000;
    static constexpr int MAX_WAIT_SECONDS = 24 * 60 * 60;
    // Pixels: far off any screen, yet exact as a float.
    static constexpr int MAX_COORDINATE = 1'000'000;

    bool Parse(const std::string& text, const std::string& fileLabel, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);
    // Runs the script (and stops the engine at its end); 0 on success, and
    // otherwise the error, naming the line, is in LastError().
    int Run(Engine& engine);
    const std::string& LastError() const { return m_Error; }

    // A '/'-separated path from a scene (or a root object), or a bare name
    // that exactly one active object has.
    static GameObject* ResolveObjectPath(const std::string& path, std::string& error);
    // The pointer to a screen point and down there, or up: as real input.
    static void QueuePress(Vec2 screen);
    static void QueueRelease(Vec2 screen);
    // The screen centre of a UI object, for a press there.
    static bool ScreenPointOf(GameObject* go, Vec2& screen, std::string& error);

private:
    enum class Op { Frames, Wait, Tap, Press, Move, Release, Click, Key, Resize, Screenshot, State, Quit };
    struct Command {
        Op op;
        int line;
        double number = 0;
        float x = 0, y = 0;
        std::string text;
    };
    bool Fail(const Command& c, const std::string& msg);
    bool Frames(Engine& e, int64_t n);
    std::vector<Command> m_Commands;
    std::string m_File;
    std::string m_Error;
    bool m_bQuit = false;
};

} // namespace pb
