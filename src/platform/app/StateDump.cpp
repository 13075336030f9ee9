/*
 * Builds a JSON object of the app's present state and writes it to a file. Build sets its own
 * keys, hands the same root to each registered provider, and reads the log last. The providers sit
 * in one process-wide map with no lock, so registering and dumping belong on one thread.
 */
#include "StateDump.h"
#include "Application.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/detail/World.h"
#include <nlohmann/json.hpp>
#include <fstream>
#include <map>

namespace pb {
namespace {
// Made on the first call, so a provider can be registered during static initialisation, whatever
// the order of the source files.
std::map<std::string, StateDump::Provider>& providers() {
    static std::map<std::string, StateDump::Provider> p;
    return p;
}
} // namespace

// A second provider under the same name replaces the first.
void StateDump::AddProvider(std::string name, Provider p) { providers()[std::move(name)] = std::move(p); }
void StateDump::RemoveProvider(const std::string& name) { providers().erase(name); }

nlohmann::json StateDump::Build() {
    nlohmann::json root;
    root["frame"] = Time::FrameCount();
    root["time"] = Time::TimeAsDouble();
    root["screen"] = {{"width", Screen::Width()}, {"height", Screen::Height()}, {"fullScreen", Application::IsFullScreen()}};
    auto& scenes = root["scenes"] = nlohmann::json::array();
    for (auto& s : World::Get().Scenes()) {
        nlohmann::json e;
        e["name"] = s->Name();
        e["loaded"] = s->IsLoaded();
        auto& roots = e["roots"] = nlohmann::json::array();
        for (int i = 0; i < s->RootCount(); ++i) {
            GameObject* go = s->GetRoot(i);
            roots.push_back({{"name", go->Name()}, {"active", go->IsActiveInHierarchy()}});
        }
        scenes.push_back(std::move(e));
    }
    // Providers run in the order of their names and can overwrite the keys set above, though "log"
    // is set after them. None may remove itself in here, as that would break the loop over the
    // map.
    for (auto& [name, p] : providers()) p(root);
    auto& log = root["log"] = nlohmann::json::array();
    for (auto& l : Debug::Lines()) {
        const char* lv = l.level == Debug::Level::Error ? "error" : (l.level == Debug::Level::Warning ? "warning" : "info");
        log.push_back({{"level", lv}, {"text", l.text}});
    }
    return root;
}

bool StateDump::WriteFile(const std::string& path, std::string& error) {
    // Opened before Build, so a path that cannot be written fails before any provider runs.
    std::ofstream f(path);
    if (!f) {
        error = "cannot write \"" + path + "\"";
        return false;
    }
    f << Build().dump(2) << "\n";
    return static_cast<bool>(f);
}

} // namespace pb
