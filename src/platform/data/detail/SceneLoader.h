#pragma once
// Internal implementation header: book code includes the public headers of
// platform/data/ instead (see src/platform/README.md).
#include "platform/data/Asset.h"
#include "platform/data/ContentErrors.h"
#include <nlohmann/json_fwd.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pb {

class Scene;
struct ParsedSceneData;

// A scene file read and parsed (safe on the worker thread), with the assets
// it names.
struct ParsedScene {
    std::string name;
    std::string file; // as shown in messages: the path relative to the content root
    std::shared_ptr<ParsedSceneData> data;
    std::vector<AssetKey> assets;
    // Those of `assets` that only objects inactive at load name.
    std::vector<AssetKey> hiddenAtLoad;
    ContentErrors errors;
    bool IsOk() const { return data != nullptr; }
};

// Scene files: JSON with objects, their transforms or layout rectangles,
// their children and their components' fields.
class SceneLoader {
public:
    static std::string ScenePath(std::string_view sceneName) { return "scenes/" + std::string(sceneName) + ".json"; }

    static ParsedScene ParseFile(std::string_view sceneName);
    static ParsedScene ParseText(std::string_view text, std::string fileLabel);
    // Any content JSON file; a syntax error is reported with its line and column.
    static bool ParseJson(std::string_view text, const std::string& file, nlohmann::json& out, ContentErrors& errors);

    // Makes the scene's objects (main thread). Their Awake calls come when
    // the caller closes the world's instantiate batch.
    static void Instantiate(const ParsedScene& parsed, Scene& into, ContentErrors& errors, bool checkOnly = false);
};

} // namespace pb
