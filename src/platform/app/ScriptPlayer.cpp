/*
 * Turns a script into a list of commands, then plays them in order against the engine. Parse
 * checks the form of each line before anything runs, so a typo near the end is found before the
 * first frame; what depends on the running app, such as an object path or the length of a frame,
 * is checked in Run. Pointer and key commands put events into the Input queue, and frames are run
 * through Frames, which notes in m_bQuit when the engine has stopped. Run belongs after a Parse or
 * LoadFile that returned true.
 */
#include "ScriptPlayer.h"
#include "Application.h"
#include "Engine.h"
#include "StateDump.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Scene.h"
#include "platform/core/detail/World.h"
#include "platform/input/Input.h"
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pb {
namespace {

// The whole word has to be a finite number: "1e3" gives 1000, while "12x" stops at the x and is
// refused, as are "inf" and "nan". An empty word needs its own test, since strtod would leave
// `end` on the terminator and it would pass as 0. `out` may be changed even when the result is
// false.
bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Walks the tree depth first and appends to `out` without clearing it, so that the caller can
// gather matches over many roots and scenes.
void FindByName(Transform& t, const std::string& name, std::vector<GameObject*>& out) {
    GameObject* go = t.GetGameObject();
    if (go->Name() == name && go->IsActiveInHierarchy()) out.push_back(go);
    for (int i = 0; i < t.ChildCount(); ++i) FindByName(*t.GetChild(i), name, out);
}

} // namespace

bool ScriptPlayer::LoadFile(const std::string& path, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = path + ": cannot open the script";
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return Parse(ss.str(), path, error);
}

// Replaces the commands of an earlier script. On failure the list is left holding the commands
// before the bad line.
bool ScriptPlayer::Parse(const std::string& text, const std::string& fileLabel, std::string& error) {
    m_File = fileLabel;
    m_Commands.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // A '#' cuts the line wherever it stands, even inside a word, so file names and object
        // paths in a script cannot contain one.
        size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.resize(hash);
        std::istringstream ls(raw);
        std::vector<std::string> w;
        // Words are split at white space and there is no quoting: an object name with a space in
        // it becomes two words and fails the count of arguments.
        for (std::string t; ls >> t;) w.push_back(t);
        if (w.empty()) continue;
        auto bad = [&](const std::string& msg) {
            error = fileLabel + ":" + std::to_string(lineNo) + ": " + msg;
            return false;
        };
        Command c{};
        c.line = lineNo;
        const std::string& cmd = w[0];
        auto wantArgs = [&](size_t n, const char* usage) {
            // The command itself is w[0], so "tap 10 20" has n = 2 and three words.
            if (w.size() != n + 1) return bad(std::string("usage: ") + usage);
            return true;
        };
        if (cmd == "frames") {
            if (!wantArgs(1, "frames N")) return false;
            double n;
            // The order matters: n is looked at only once ParseNumber has set it. "2.5" fails the
            // floor test, and the upper bound keeps the later cast to an integer in range.
            if (!ParseNumber(w[1], n) || n < 0 || n != std::floor(n) || n > MAX_FRAMES)
                return bad("frames needs a whole number from 0 to " + std::to_string(MAX_FRAMES) + ", got \"" + w[1] + "\"");
            c.op = Op::Frames;
            c.number = n;
        } else if (cmd == "wait") {
            if (!wantArgs(1, "wait SECONDS")) return false;
            double s;
            if (!ParseNumber(w[1], s) || s < 0 || s > MAX_WAIT_SECONDS)
                return bad("wait needs seconds from 0 to " + std::to_string(MAX_WAIT_SECONDS) + ", got \"" + w[1] + "\"");
            c.op = Op::Wait;
            c.number = s;
            // The word as typed is kept for the message in Run, where the number alone would print
            // differently.
            c.text = w[1];
        } else if (cmd == "tap" || cmd == "press" || cmd == "move" || cmd == "release") {
            if (!wantArgs(2, (cmd + " X Y").c_str())) return false;
            double x, y;
            if (!ParseNumber(w[1], x) || !ParseNumber(w[2], y) || std::fabs(x) > MAX_COORDINATE ||
                std::fabs(y) > MAX_COORDINATE)
                return bad(cmd + " needs pixel coordinates X Y, each within " + std::to_string(MAX_COORDINATE) +
                           " of the top-left corner");
            c.op = cmd == "tap" ? Op::Tap : cmd == "press" ? Op::Press : cmd == "move" ? Op::Move : Op::Release;
            c.x = static_cast<float>(x);
            c.y = static_cast<float>(y);
        } else if (cmd == "click") {
            if (!wantArgs(1, "click PATH")) return false;
            c.op = Op::Click;
            c.text = w[1];
        } else if (cmd == "key") {
            if (!wantArgs(1, "key NAME")) return false;
            Key k;
            if (!Input::KeyFromName(w[1], k)) {
                std::string known;
                for (int i = 0; i < KEY_COUNT; ++i) known += std::string(i ? ", " : "") + Input::KeyName(static_cast<Key>(i));
                return bad("unknown key \"" + w[1] + "\" (known: " + known + ")");
            }
            c.op = Op::Key;
            // The key travels as a number and is cast back in Run; small whole numbers are exact
            // in a double.
            c.number = static_cast<double>(k);
        } else if (cmd == "resize") {
            if (!wantArgs(2, "resize WIDTH HEIGHT")) return false;
            double rw, rh;
            if (!ParseNumber(w[1], rw) || !ParseNumber(w[2], rh) || rw != std::floor(rw) || rh != std::floor(rh) ||
                rw < 16 || rh < 16 || rw > 16384 || rh > 16384)
                return bad("resize needs a width and a height in whole pixels, 16 to 16384");
            c.op = Op::Resize;
            c.x = static_cast<float>(rw);
            c.y = static_cast<float>(rh);
        } else if (cmd == "screenshot" || cmd == "state") {
            if (!wantArgs(1, (cmd + " FILE").c_str())) return false;
            c.op = cmd == "screenshot" ? Op::Screenshot : Op::State;
            c.text = w[1];
        } else if (cmd == "quit") {
            if (!wantArgs(0, "quit")) return false;
            c.op = Op::Quit;
        } else {
            return bad("unknown command \"" + cmd + "\"");
        }
        m_Commands.push_back(std::move(c));
    }
    return true;
}

// Returns false like the other helpers, but Run drops that through the comma operator and returns
// 2 instead.
bool ScriptPlayer::Fail(const Command& c, const std::string& msg) {
    m_Error = m_File + ":" + std::to_string(c.line) + ": " + msg;
    return false;
}

// Stops at the first frame after which the engine does not want to go on. With n = 0 no frame runs
// and the result is true.
bool ScriptPlayer::Frames(Engine& e, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (!e.RunFrame()) {
            m_bQuit = true;
            return false;
        }
    return true;
}

// A bare name is searched at every depth of all scenes, counts active objects only and has to be
// unique. A path takes the first match instead and does not ask whether the object is active.
GameObject* ScriptPlayer::ResolveObjectPath(const std::string& path, std::string& error) {
    size_t slash = path.find('/');
    if (slash == std::string::npos) {
        std::vector<GameObject*> found;
        for (auto& s : World::Get().Scenes())
            for (int i = 0; i < s->RootCount(); ++i) FindByName(s->GetRoot(i)->GetTransform(), path, found);
        if (found.size() == 1) return found[0];
        error = found.empty() ? "no active object named \"" + path + "\""
                              : std::to_string(found.size()) + " active objects are named \"" + path + "\"; give a path";
        return nullptr;
    }
    std::string first = path.substr(0, slash), rest = path.substr(slash + 1);
    // Roots may share a name: when one has nothing at `below`, the next root of that name is
    // tried.
    auto fromRoot = [&](Scene& s, const std::string& rootName, const std::string& below) -> GameObject* {
        for (int i = 0; i < s.RootCount(); ++i) {
            GameObject* r = s.GetRoot(i);
            if (r->Name() != rootName) continue;
            if (below.empty()) return r;
            if (Transform* t = r->GetTransform().Find(below)) return t->GetGameObject();
        }
        return nullptr;
    };
    // The first part is tried as a scene before it is tried as a root. "Main/Canvas/Play" is
    // looked up as Play under root Canvas in scene Main, and failing that as Canvas/Play under a
    // root called Main in any scene. With "Main/Canvas" `below` is empty, so the root itself is
    // the answer.
    for (auto& s : World::Get().Scenes()) {
        if (s->Name() == first) {
            size_t s2 = rest.find('/');
            std::string root = rest.substr(0, s2), below = s2 == std::string::npos ? "" : rest.substr(s2 + 1);
            if (GameObject* go = fromRoot(*s, root, below)) return go;
        }
    }
    for (auto& s : World::Get().Scenes())
        if (GameObject* go = fromRoot(*s, first, rest)) return go;
    error = "no object at \"" + path + "\"";
    return nullptr;
}

// The move comes first, so that the pointer is already at the point when the press arrives there.
void ScriptPlayer::QueuePress(Vec2 screen) {
    InputEvent ev{};
    ev.position = screen;
    ev.type = InputEvent::Type::PointerMove;
    Input::Queue(ev);
    ev.type = InputEvent::Type::PointerDown;
    Input::Queue(ev);
}

void ScriptPlayer::QueueRelease(Vec2 screen) {
    InputEvent ev{};
    ev.position = screen;
    ev.type = InputEvent::Type::PointerUp;
    Input::Queue(ev);
}

bool ScriptPlayer::ScreenPointOf(GameObject* go, Vec2& screen, std::string& error) {
    if (!go) {
        error = "no object";
        return false;
    }
    // The hook is empty until a user interface has filled it in, and calling an empty
    // std::function would throw.
    if (!ScriptHooks::screenPointOf) {
        error = "clicking needs the user interface";
        return false;
    }
    return ScriptHooks::screenPointOf(go, screen, error);
}

// Returns 0 when the commands are done or the engine has stopped, and 2 when a command failed,
// with the reason in m_Error.
int ScriptPlayer::Run(Engine& e) {
    m_Error.clear();
    m_bQuit = false;
    auto pointer = [&](InputEvent::Type t, Vec2 p) {
        InputEvent ev{};
        ev.type = t;
        ev.position = p;
        Input::Queue(ev);
    };
    // Press and release are queued one frame apart, so a tap takes two frames. If the engine stops
    // after the first, the release is not queued.
    auto tapAt = [&](Vec2 p) {
        QueuePress(p);
        if (!Frames(e, 1)) return false;
        QueueRelease(p);
        return Frames(e, 1);
    };
    // Script coordinates count down from the top and events count up from the bottom: at a height
    // of 600, y 20 becomes 580.
    for (const Command& c : m_Commands) {
        // Per command: a resize changes where the bottom is.
        const Vec2 p{c.x, static_cast<float>(Screen::Height()) - c.y};
        bool ok = true;
        switch (c.op) {
        case Op::Frames: ok = Frames(e, static_cast<int64_t>(c.number)); break;
        case Op::Wait: {
            double dt = e.Config().fixedDt > 0 ? e.Config().fixedDt : 1.0 / 30.0;
            // Rounds up, so that the wait is not cut short: at 1/30 a second, "wait 0.05" is 1.5
            // frames and runs 2. The small allowance keeps rounding noise from adding a frame, as
            // when 30.0000000001 would become 31.
            const double frames = std::ceil(c.number / dt - 1e-6);
            // Parse bounds only the seconds. A full day is 2,592,000 frames at 1/30, but
            // 86,400,000 at a step of 0.001, which is refused here. The negated test refuses a NaN
            // too, before the cast.
            if (!(frames <= MAX_FRAMES))
                return Fail(c, "wait " + c.text + " is more than " + std::to_string(MAX_FRAMES) + " frames at this --dt"), 2;
            ok = Frames(e, static_cast<int64_t>(frames));
            break;
        }
        case Op::Tap: ok = tapAt(p); break;
        // Press, Move and Release only queue their event; no frame runs until a later command,
        // such as frames, asks for one.
        case Op::Press: QueuePress(p); break;
        case Op::Move: pointer(InputEvent::Type::PointerMove, p); break;
        case Op::Release: QueueRelease(p); break;
        case Op::Click: {
            std::string err;
            // The path is looked up when the click is due, so it can name an object that earlier
            // commands brought up.
            GameObject* go = ResolveObjectPath(c.text, err);
            if (!go) return Fail(c, err), 2;
            Vec2 sp;
            if (!ScreenPointOf(go, sp, err)) return Fail(c, "cannot click \"" + c.text + "\": " + err), 2;
            ok = tapAt(sp);
            break;
        }
        case Op::Key: {
            InputEvent ev{};
            ev.type = InputEvent::Type::KeyDown;
            ev.key = static_cast<Key>(static_cast<int>(c.number));
            Input::Queue(ev);
            ok = Frames(e, 1);
            // The release is queued after the frame that saw the press, and is left for whichever
            // command next runs a frame.
            ev.type = InputEvent::Type::KeyUp;
            Input::Queue(ev);
            break;
        }
        case Op::Resize:
            // Taken up at the start of the next frame, as a window's resize is.
            Screen::SetSize(static_cast<int>(c.x), static_cast<int>(c.y));
            break;
        case Op::Screenshot: {
            std::string err;
            if (!ScriptHooks::screenshot) return Fail(c, "screenshots need the renderer"), 2;
            if (!ScriptHooks::screenshot(c.text, err)) return Fail(c, err), 2;
            break;
        }
        case Op::State: {
            std::string err;
            if (!StateDump::WriteFile(c.text, err)) return Fail(c, err), 2;
            break;
        }
        case Op::Quit: Application::Quit(); return 0;
        }
        // `ok` turns false only through Frames, so this is the engine stopping, which counts as
        // success; the remaining commands are skipped.
        if (!ok && m_bQuit) return 0;
    }
    return 0;
}

} // namespace pb
