#include "ContentCheck.h"
#include "BookManifest.h"
#include "platform/core/Scene.h"
#include "platform/core/detail/World.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/SceneLoader.h"
#include <algorithm>
#include <filesystem>
#include <map>

namespace pb {
namespace {
std::map<std::string, ContentCheck::Check>& checks() {
    static std::map<std::string, ContentCheck::Check> c;
    return c;
}
} // namespace

void ContentCheck::AddCheck(std::string name, Check c) { checks()[std::move(name)] = std::move(c); }

void ContentCheck::CheckScene(const std::string& sceneName, ContentErrors& out) {
    ParsedScene parsed = SceneLoader::ParseFile(sceneName);
    out.Append(parsed.errors);
    if (!parsed.IsOk()) return;
    World& w = World::Get();
    Scene* scene = w.CreateScene("(check) " + sceneName);
    w.BeginInstantiate();
    SceneLoader::Instantiate(parsed, *scene, out, /*checkOnly*/ true);
    // Destroyed before anything wakes: constructors only ever ran.
    w.DestroySceneNow(scene);
    w.EndInstantiate();
}

ContentErrors ContentCheck::Run() {
    ContentErrors errors;
    std::string err;
    if (!BookManifest::Load(err)) errors.Add("book.json", "", err);
    else errors.Append(BookManifest::Get().problems);
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(Assets::Root() / "scenes", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    if (ec) errors.Add("scenes", "", "cannot list the scenes folder: " + ec.message());
    std::sort(names.begin(), names.end());
    for (auto& n : names) CheckScene(n, errors);
    if (!BookManifest::Get().startScene.empty() &&
        std::find(names.begin(), names.end(), BookManifest::Get().startScene) == names.end())
        errors.Add("book.json", "/startScene", "no scene \"" + BookManifest::Get().startScene + "\"");
    for (auto& [name, c] : checks()) c(errors);
    return errors;
}

} // namespace pb
