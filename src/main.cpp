// picturebook: opens the book full-screen (or in a window), plays it headless
// from a script, checks a content folder, or writes the scene schema.
#include "platform/app/Application.h"
#include "platform/app/ContentCheck.h"
#include "platform/app/Engine.h"
#include "platform/app/FileSettingsStore.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/audio/detail/AudioSystem.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/core/Debug.h"
#include "platform/data/NearestName.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/SceneSchema.h"
#include "platform/app/BookManifest.h"
#include "scenes/LoadMainScene.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

#ifndef PB_VERSION
// Stands in when the build does not define a version, so --version still prints something.
#define PB_VERSION "unknown"
#endif

// Printed to the standard output by --help and to the error output after each command line
// mistake, so it has to stay in step with the options main accepts.
const char* kUsage = "usage: picturebook [--content DIR] [--window|--fullscreen] [--size WxH] [--headless]\n"
                     "                   [--dt S] [--seed N] [--script FILE] [--record-audio FILE.wav]\n"
                     "                   [--data DIR] [--fresh] [--frame-log FILE.tsv] [--draw-every-frame]\n"
                     "       picturebook --check DIR\n"
                     "       picturebook --schema [FILE] [--content DIR]\n"
                     "       picturebook --help | --version\n";

const char* kHelp = "Reads a picture book: full-screen with a display, else a headless tour that\n"
                    "photographs every page into picturebook-tour/.\n"
                    "\n"
                    "  --content DIR       the book's folder (book.json, scenes/, ...); default: the built\n"
                    "                      demo book beside the executable, ./book or ./build/book\n"
                    "  --window            in a window, 1280x720 unless --size says otherwise\n"
                    "  --fullscreen        full-screen (the default with a display)\n"
                    "  --size WxH          the window's or the headless screen's size in pixels, from\n"
                    "                      480x270 (the book's words stay readable) to 16384x16384\n"
                    "  --headless          no window even with a display: the tour, or --script\n"
                    "  --dt S              seconds a headless frame moves the clock on, above 0 and at\n"
                    "                      most 1 (default 0.0333: 30 frames a second)\n"
                    "  --seed N            the random numbers' seed (default 1); headless runs with the\n"
                    "                      same seed repeat exactly\n"
                    "  --script FILE       plays a script of commands (frames, wait, tap, click, key,\n"
                    "                      screenshot, state, quit; see the README), headless\n"
                    "  --record-audio FILE headless: the whole sound of the run into a WAV file\n"
                    "  --data DIR          keeps each book's settings and reading position in DIR (default:\n"
                    "                      the user's data folder; nothing is kept in headless runs)\n"
                    "  --fresh             starts from the default settings, forgetting the kept ones\n"
                    "  --frame-log FILE    writes a line a frame (its times, what it drew) to a TSV file\n"
                    "                      (bench/frame-stats sums it up)\n"
                    "  --draw-every-frame  draws every frame whole instead of only what changed (to\n"
                    "                      measure and compare against)\n"
                    "  --check DIR         lists every problem of a book's folder, the source one\n"
                    "                      (content/book) or a built one (build/book), one message a\n"
                    "                      fault; exits 1 when there is one\n"
                    "  --schema [FILE]     writes the JSON Schema of the book's scene files (to FILE, or\n"
                    "                      to the standard output), for an editor or a validator: the\n"
                    "                      book of --content (or the default book) gives its page names\n"
                    "                      and its files\n"
                    "  --version           prints the version\n"
                    "  --help              prints this\n";

// The candidates for the suggestion after an unknown option. An option added to main but not here
// still works, but is never suggested for a misspelling.
const std::vector<std::string> kOptions{
    "--content", "--window",  "--fullscreen",   "--size",      "--headless",        "--dt",
    "--seed",    "--script",  "--record-audio", "--data",      "--fresh",           "--check",
    "--schema",  "--version", "--help",         "--frame-log", "--draw-every-frame"};

// Returns the exit code for a wrong command line, 2, so that main can report and leave in one
// statement. Code 1 is kept for a book or an output file that fails.
int Usage(const std::string& msg) {
    std::fprintf(stderr, "picturebook: %s\n%s", msg.c_str(), kUsage);
    return 2;
}

// A folder that holds a book, or why not.
bool IsBookFolder(const std::string& dir, std::string& why) {
    namespace fs = std::filesystem;
    // The error_code overloads do not throw: a path that cannot be examined is reported like one
    // that does not exist.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        why = "no such folder";
        return false;
    }
    if (!fs::exists(fs::path(dir) / "book.json", ec)) {
        why = "not a book's folder: it has no book.json (the demo book's sources are content/book, the built book "
              "build/book)";
        return false;
    }
    return true;
}

// "WxH" within the sizes the book can be shown at, or why not.
bool ParseSize(const char* v, int& w, int& h, std::string& why) {
    // Catches anything after the height. "1280x720" fills two fields and passes, "1280x720px"
    // fills three and "1280" only one, so both are refused. w and h may already be written when
    // this fails, so the caller uses them only on true.
    char tail = 0;
    if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2) {
        why = "expected WIDTHxHEIGHT in pixels, such as 1280x720";
        return false;
    }
    // Below this the text box's words (0.42 of the book's 9 units high) are
    // under 12 pixels high, too small for a child to read.
    if (w < 480 || h < 270) {
        why = "too small to show the book: its words would be under 12 pixels high; it needs at least 480x270";
        return false;
    }
    if (w > 16384 || h > 16384) {
        why = "larger than 16384 pixels a side, more than a screen or a texture holds";
        return false;
    }
    return true;
}

// The schema of the book in `dir` (its pages, its files), or of no book.
int WriteSchema(const std::string& dir, const std::string& file) {
    // The engine is started without a window and with the book's folder as its content root before
    // the manifest and the asset list are read. Echo goes off first, so start-up messages are not
    // echoed around a schema written to the terminal.
    pb::EngineConfig cfg;
    cfg.headless = true;
    cfg.contentRoot = dir;
    pb::Debug::SetEcho(false);
    pb::Engine::Get().Init(cfg);
    pb::ContentErrors problems;
    pb::SchemaContext book;
    std::string title;
    // A book that cannot be loaded is not an error here: the schema is still built, with an empty
    // title and without file names, and the problems are not printed.
    if (!dir.empty() && pb::BookManifest::Load(problems)) {
        title = pb::BookManifest::Get().title;
        book.knowsFiles = true;
        for (const std::string& f : pb::ContentCheck::AssetFiles()) {
            // The extension keeps its dot and is compared exactly, case included. A file is listed
            // under each asset type that accepts its extension, and a file no type accepts is left
            // out.
            const std::string ext = std::filesystem::path(f).extension().string();
            for (const pb::AssetTypeInfo* t : pb::Assets::Types())
                if (std::find(t->extensions.begin(), t->extensions.end(), ext) != t->extensions.end())
                    book.files[t->type].push_back(f);
        }
    }
    // The text is complete before the engine shuts down, so writing it needs nothing from the
    // engine.
    const std::string text = pb::SceneSchema::Build(book, title).dump(2) + "\n";
    pb::Engine::Get().Shutdown();
    if (file.empty() || file == "-") {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    // Binary mode keeps the line ends as they are on every platform.
    std::ofstream out(file, std::ios::binary);
    out << text;
    // A file that could not be opened shows up here too, since the stream stays in its failed
    // state and the write does nothing.
    if (!out) {
        std::fprintf(stderr, "picturebook: --schema %s: cannot write the file\n", file.c_str());
        return 1;
    }
    return 0;
}

// A variable that is set but empty counts as no display. Either X11 or Wayland is enough.
bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

std::string DefaultContent(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Resolving the path follows symbolic links, so a link to the program finds the book beside
    // the real executable.
    fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    // The first folder with a book.json wins: beside the executable, then ./book, then
    // ./build/book, the last two taken from the current folder.
    for (fs::path c : {exe.parent_path() / "book", fs::path("book"), fs::path("build/book")})
        if (fs::exists(c / "book.json", ec)) return c.string();
    // With no book found, the first choice is returned anyway, so that the later failure to load
    // can name a folder.
    return (exe.parent_path() / "book").string();
}

} // namespace

// Reads the options from left to right, then does one of three things: writes the schema, checks a
// folder, or plays the book. --help and --version act as soon as they are reached, so a mistake
// further along goes unnoticed, and --schema wins over --check. The result is 0 for success, 1 for
// a failing book or output file, 2 for a wrong command line, script file or recording, or whatever
// code the script or the tour returns.
int main(int argc, char** argv) {
    pb::EngineConfig cfg;
    std::string script, checkDir, content, dataFolder, schemaFile;
    bool forceHeadless = false, windowGiven = false, dataGiven = false, schema = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next word and steps past it, so the loop does not read it as an option; null
        // when there is none. The word is taken whatever it looks like, which lets "--dt -1" reach
        // the message about --dt itself.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("picturebook %s\n", PB_VERSION);
            return 0;
        } else if (a == "--content") {
            const char* v = value("DIR");
            if (!v) return Usage("--content needs the book's folder");
            std::string why;
            if (!IsBookFolder(v, why)) return Usage(std::string("--content ") + v + ": " + why);
            content = v;
        } else if (a == "--check") {
            const char* v = value("DIR");
            if (!v) return Usage("--check needs the book's folder");
            // Only the folder has to exist. One without a book.json is let through to the check,
            // unlike with --content.
            if (!std::filesystem::is_directory(v)) return Usage(std::string("--check ") + v + ": no such folder");
            checkDir = v;
        } else if (a == "--schema") {
            schema = true;
            // The file name is optional, so the next word is taken only if it does not start with
            // a dash or is exactly "-", the standard output. In "--schema --content DIR" the
            // second word stays an option.
            if (i + 1 < argc && argv[i + 1][0] != '-')
                schemaFile = argv[++i];
            else if (i + 1 < argc && std::string(argv[i + 1]) == "-")
                schemaFile = argv[++i];
        } else if (a == "--window") {
            cfg.fullscreen = false;
            // Remembered apart from cfg.fullscreen, because the defaults chosen after the loop
            // depend on whether a window was asked for.
            windowGiven = true;
        } else if (a == "--fullscreen") {
            cfg.fullscreen = true;
        } else if (a == "--headless") {
            forceHeadless = true;
        } else if (a == "--size") {
            const char* v = value("WxH");
            int w = 0, h = 0;
            std::string why;
            if (!v) return Usage("--size needs WIDTHxHEIGHT in pixels, such as 1280x720");
            if (!ParseSize(v, w, h, why)) return Usage(std::string("--size ") + v + ": " + why);
            cfg.width = w;
            cfg.height = h;
            // An explicit size also keeps the run from being switched to full-screen by default
            // further down.
            cfg.sizeGiven = true;
        } else if (a == "--dt") {
            const char* v = value("S");
            if (!v) return Usage("--dt needs the seconds a frame moves the clock on, such as 0.0333");
            char* end = nullptr;
            double dt = std::strtod(v, &end);
            // The first test catches text without a number, the second anything left after it,
            // such as "0.03s".
            if (end == v || *end) return Usage(std::string("--dt ") + v + ": not a number of seconds");
            // Written as a negation so that "nan", which strtod accepts, is refused as well. "inf"
            // falls to the next test.
            if (!(dt > 0)) return Usage(std::string("--dt ") + v + ": a frame must move the clock on (more than 0 s)");
            if (dt > 1)
                return Usage(std::string("--dt ") + v +
                             ": more than a second a frame; the book's turns and fades would jump (at most 1)");
            cfg.fixedDt = dt;
        } else if (a == "--seed") {
            const char* v = value("N");
            if (!v) return Usage("--seed needs a whole number");
            char* end = nullptr;
            unsigned long long s = std::strtoull(v, &end, 10);
            // strtoull accepts a minus sign and wraps the value round, so "-1" would become a huge
            // seed without the last test.
            if (end == v || *end || *v == '-')
                return Usage(std::string("--seed ") + v + ": not a whole number from 0 up");
            cfg.seed = s;
        } else if (a == "--script") {
            const char* v = value("FILE");
            if (!v) return Usage("--script needs a file");
            script = v;
        } else if (a == "--data") {
            const char* v = value("DIR");
            // An empty name is refused because an empty data folder is how a run without kept
            // settings is expressed below.
            if (!v || !*v) return Usage("--data needs a folder");
            dataFolder = v;
            dataGiven = true;
        } else if (a == "--fresh") {
            cfg.freshSettings = true;
        } else if (a == "--record-audio") {
            const char* v = value("FILE");
            if (!v) return Usage("--record-audio needs a file");
            cfg.recordAudioPath = v;
        } else if (a == "--draw-every-frame") {
            // Every frame drawn whole and shown: what drawing only what
            // changed is measured and compared against.
            cfg.drawEveryFrame = true;
        } else if (a == "--frame-log") {
            const char* v = value("FILE");
            if (!v) return Usage("--frame-log needs a file");
            cfg.frameLogPath = v;
        } else {
            return Usage("unknown option \"" + a + "\"" + pb::DidYouMean(pb::NearestName(a, kOptions)));
        }
    }

    // Comes before any of the play settings are worked out: WriteSchema makes its own
    // configuration, so options such as --size have no effect on it.
    if (schema) return WriteSchema(content.empty() ? DefaultContent(argv[0]) : content, schemaFile);

    if (!checkDir.empty()) {
        cfg.headless = true;
        cfg.contentRoot = checkDir;
        pb::Debug::SetEcho(false);
        pb::Engine::Get().Init(cfg);
        // The errors are held by value, so they can be printed after the engine has shut down.
        pb::ContentErrors errors = pb::ContentCheck::Run();
        pb::Engine::Get().Shutdown();
        for (auto& e : errors.List()) std::printf("%s\n", e.ToString().c_str());
        if (!errors.IsEmpty()) {
            std::printf("%zu problem%s found\n", errors.Size(), errors.Size() == 1 ? "" : "s");
            return 1;
        }
        std::printf("no problems found in %s\n", checkDir.c_str());
        return 0;
    }

    // A script always runs headless, even with a display. Without a script or --headless, the
    // display decides.
    cfg.headless = forceHeadless || !script.empty() || !HasDisplay();
    // A scripted run drops full-screen even if --fullscreen was given, unless --window was given
    // too.
    if (cfg.headless && !script.empty() && !windowGiven) cfg.fullscreen = false;
    cfg.contentRoot = content.empty() ? DefaultContent(argv[0]) : content;
    if (!cfg.headless && !windowGiven && !cfg.sizeGiven) cfg.fullscreen = true;
    // Headless runs (scripts, the tour) repeat exactly and leave a family's
    // settings alone, unless they are given a folder of their own.
    std::string noFolder;
    // The user's own folder is looked up only for a run with a window. A headless run without
    // --data leaves the name empty and keeps nothing. The reason for a failed lookup waits in
    // noFolder until the engine is up and can log it.
    if (!dataGiven && !cfg.headless) dataFolder = pb::FileSettingsStore::DefaultFolder("picturebook", noFolder).string();
    cfg.dataFolder = dataFolder;
    // The start-up scene's one job is to load the main scene: it is read
    // while the window opens.
    cfg.readAhead = {pb::LoadMainScene::SCENE};

    // The script is read before the engine starts, so a bad one ends the run with no window opened
    // and nothing to shut down.
    pb::ScriptPlayer player;
    if (!script.empty()) {
        std::string err;
        if (!player.LoadFile(script, err)) {
            std::fprintf(stderr, "picturebook: %s\n", err.c_str());
            return 2;
        }
    }

    pb::Engine& engine = pb::Engine::Get();
    engine.Init(cfg);
    if (const pb::RenderDevice* d = pb::RenderSystem::Device(); !cfg.headless && d && d->IsHeadless()) {
        // A display that fails to open a window is no display: the run goes
        // on headless, as it would without one (the drawing has said why).
        engine.Shutdown();
        cfg.headless = true;
        cfg.fullscreen = false;
        // The folder was found for a run with a window; now that the run is headless it is
        // dropped, so the reader's kept settings stay untouched. A folder given with --data
        // remains in use.
        if (!dataGiven) cfg.dataFolder.clear();
        engine.Init(cfg);
    }
    if (!noFolder.empty()) pb::Debug::LogWarning("no folder for the settings (" + noFolder + "); they are not kept");
    // Recording starts with the engine, so its failure can only be seen after Init. Going on would
    // play the whole run without the sound file that was asked for.
    if (const pb::AudioSystem* audio = pb::AudioSystem::Get(); audio && !audio->RecordingError().empty()) {
        std::fprintf(stderr, "picturebook: --record-audio: %s\n", audio->RecordingError().c_str());
        engine.Shutdown();
        return 2;
    }
    std::string err;
    // The message names the content folder, which matters most when it was picked by
    // DefaultContent and not by the user.
    if (!engine.LoadStartScene(err)) {
        std::fprintf(stderr, "picturebook: %s (content folder: %s)\n", err.c_str(), cfg.contentRoot.c_str());
        engine.Shutdown();
        return 1;
    }
    int code = 0;
    if (!script.empty()) {
        code = player.Run(engine);
        if (code != 0) std::fprintf(stderr, "picturebook: %s\n", player.LastError().c_str());
    } else if (cfg.headless) {
        // The tour is a hook that may not be set. Without it the run plays up to 90 frames, about
        // 3 seconds at the default step of 0.0333, and stops sooner if RunFrame returns false.
        if (pb::ScriptHooks::tour) {
            code = pb::ScriptHooks::tour(engine);
        } else {
            for (int i = 0; i < 90 && engine.RunFrame(); ++i) {}
        }
    } else {
        engine.RunLoop();
    }
    // The script, the tour and the window loop all end here, while the failures above shut the
    // engine down themselves before returning.
    engine.Shutdown();
    return code;
}
