// picturebook: opens the book full-screen (or in a window), plays it headless
// from a script, or checks a content folder.
#include "platform/app/Application.h"
#include "platform/app/ContentCheck.h"
#include "platform/app/Engine.h"
#include "platform/app/FileSettingsStore.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/audio/detail/AudioSystem.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/core/Debug.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const char* kUsage =
    "usage: picturebook [--content DIR] [--window|--fullscreen] [--size WxH] [--headless]\n"
    "                   [--dt S] [--seed N] [--script FILE] [--record-audio FILE.wav]\n"
    "                   [--data DIR] [--fresh] [--frame-log FILE.tsv] [--draw-every-frame]\n"
    "                   [--tours N]\n"
    "       picturebook --check DIR\n";

int Usage(const std::string& msg) {
    std::fprintf(stderr, "picturebook: %s\n%s", msg.c_str(), kUsage);
    return 2;
}

bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

std::string DefaultContent(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    for (fs::path c : {exe.parent_path() / "book", fs::path("book"), fs::path("build/book")})
        if (fs::exists(c / "book.json", ec)) return c.string();
    return (exe.parent_path() / "book").string();
}

} // namespace

int main(int argc, char** argv) {
    pb::EngineConfig cfg;
    std::string script, checkDir, content, dataFolder;
    bool forceHeadless = false, windowGiven = false, dataGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--content") {
            const char* v = value("DIR");
            if (!v) return Usage("--content needs a folder");
            content = v;
        } else if (a == "--check") {
            const char* v = value("DIR");
            if (!v) return Usage("--check needs a folder");
            checkDir = v;
        } else if (a == "--window") {
            cfg.fullscreen = false;
            windowGiven = true;
        } else if (a == "--fullscreen") {
            cfg.fullscreen = true;
        } else if (a == "--headless") {
            forceHeadless = true;
        } else if (a == "--size") {
            const char* v = value("WxH");
            int w = 0, h = 0;
            if (!v || std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 16384 || h > 16384)
                return Usage("--size needs WIDTHxHEIGHT, e.g. 1280x720");
            cfg.width = w;
            cfg.height = h;
            cfg.sizeGiven = true;
        } else if (a == "--dt") {
            const char* v = value("S");
            char* end = nullptr;
            double dt = v ? std::strtod(v, &end) : 0;
            if (!v || *end || !(dt > 0 && dt <= 1)) return Usage("--dt needs seconds per frame, e.g. 0.0333");
            cfg.fixedDt = dt;
        } else if (a == "--seed") {
            const char* v = value("N");
            char* end = nullptr;
            unsigned long long s = v ? std::strtoull(v, &end, 10) : 0;
            if (!v || *end) return Usage("--seed needs a whole number");
            cfg.seed = s;
        } else if (a == "--script") {
            const char* v = value("FILE");
            if (!v) return Usage("--script needs a file");
            script = v;
        } else if (a == "--data") {
            const char* v = value("DIR");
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
        } else if (a == "--tours") {
            const char* v = value("N");
            char* end = nullptr;
            const long n = v ? std::strtol(v, &end, 10) : 0;
            if (!v || *end || n < 1 || n > 1000) return Usage("--tours needs a number of reads from 1 to 1000");
            cfg.tours = static_cast<int>(n);
        } else if (a == "--frame-log") {
            const char* v = value("FILE");
            if (!v) return Usage("--frame-log needs a file");
            cfg.frameLogPath = v;
        } else {
            return Usage("unknown option \"" + a + "\"");
        }
    }

    if (!checkDir.empty()) {
        cfg.headless = true;
        cfg.contentRoot = checkDir;
        pb::Debug::SetEcho(false);
        pb::Engine::Get().Init(cfg);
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

    cfg.headless = forceHeadless || !script.empty() || !HasDisplay();
    if (cfg.headless && !script.empty() && !windowGiven) cfg.fullscreen = false;
    cfg.contentRoot = content.empty() ? DefaultContent(argv[0]) : content;
    if (!cfg.headless && !windowGiven && !cfg.sizeGiven) cfg.fullscreen = true;
    // Headless runs (scripts, the tour) repeat exactly and leave a family's
    // settings alone, unless they are given a folder of their own.
    std::string noFolder;
    if (!dataGiven && !cfg.headless) dataFolder = pb::FileSettingsStore::DefaultFolder("picturebook", noFolder).string();
    cfg.dataFolder = dataFolder;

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
        if (!dataGiven) cfg.dataFolder.clear();
        engine.Init(cfg);
    }
    if (!noFolder.empty()) pb::Debug::LogWarning("no folder for the settings (" + noFolder + "); they are not kept");
    if (const pb::AudioSystem* audio = pb::AudioSystem::Get(); audio && !audio->RecordingError().empty()) {
        std::fprintf(stderr, "picturebook: --record-audio: %s\n", audio->RecordingError().c_str());
        engine.Shutdown();
        return 2;
    }
    std::string err;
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
        if (pb::ScriptHooks::tour) {
            code = pb::ScriptHooks::tour(engine);
        } else {
            for (int i = 0; i < 90 && engine.RunFrame(); ++i) {}
        }
    } else {
        engine.RunLoop();
    }
    engine.Shutdown();
    return code;
}
