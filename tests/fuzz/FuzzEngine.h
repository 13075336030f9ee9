#pragma once
// The headless engine the scene and animation targets run in: made once per
// process, with no worker thread (each input runs to its end before the
// next) and an empty content folder of its own, so that whatever an input
// names is missing, and a target may put its input there as a file.
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include <unistd.h>
#include <filesystem>
#include <string>

namespace pb::fuzz {

inline const std::filesystem::path& ContentRoot() {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("pb-fuzz-content-" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline void EnsureEngine() {
    static const bool init = [] {
        EngineConfig cfg;
        cfg.headless = true;
        cfg.threadedWorker = false;
        cfg.contentRoot = ContentRoot().string();
        Debug::SetEcho(false);
        Engine::Get().Init(cfg);
        return true;
    }();
    (void)init;
}

} // namespace pb::fuzz
