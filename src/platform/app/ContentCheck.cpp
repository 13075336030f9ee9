/*
 * Checks a content folder by loading its manifest and building each scene for a moment without
 * waking it, with every message gathered in one ContentErrors. Run first declares what a source
 * folder's build would make, then goes through the manifest, the scenes, the start scene's name
 * and last the added checks. Paths are taken from Assets::Root(), so the root must be set before
 * any of this is called.
 */
#include "ContentCheck.h"
#include "BookManifest.h"
#include "platform/core/Scene.h"
#include "platform/core/detail/World.h"
#include "platform/data/NearestName.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/SceneLoader.h"
#include <algorithm>
#include <filesystem>
#include <map>

namespace pb {
namespace {
namespace fs = std::filesystem;

// Keyed by name: adding a check under a name already used replaces the earlier one, and checks run
// in name order, not in the order they were added.
std::map<std::string, ContentCheck::Check>& checks() {
    static std::map<std::string, ContentCheck::Check> c;
    return c;
}
std::map<std::string, ContentCheck::Planner>& planners() {
    static std::map<std::string, ContentCheck::Planner> p;
    return p;
}

// Works on the path's text alone and gives forward slashes on every platform, which the prefix
// tests in AssetFiles depend on.
std::string Relative(const fs::path& p) { return p.lexically_relative(Assets::Root()).generic_string(); }

// What the content build makes in a book's folder, read off its sources:
// art/X.svg becomes art/X.png, sounds/X.json (a recipe) becomes
// sounds/X.ogg, and the typeface is copied into fonts/.
std::set<std::string> BuildProducts() {
    std::set<std::string> out{"fonts/Andika-Regular.ttf", "fonts/Andika-Bold.ttf"};
    std::error_code ec;
    // A missing art/ sets `ec` and the loop is skipped. Subfolders are kept: art/trees/oak.svg
    // gives art/trees/oak.png.
    for (auto it = fs::recursive_directory_iterator(Assets::Root() / "art", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".svg") out.insert(Relative(fs::path(it->path()).replace_extension(".png")));
    // Unlike art/, only the top level of sounds/ is looked at.
    for (auto& e : fs::directory_iterator(Assets::Root() / "sounds", ec))
        if (e.path().extension() == ".json") out.insert(Relative(fs::path(e.path()).replace_extension(".ogg")));
    for (auto& [name, plan] : planners()) plan(out);
    return out;
}

} // namespace

void ContentCheck::AddCheck(std::string name, Check c) { checks()[std::move(name)] = std::move(c); }
void ContentCheck::AddPlanner(std::string name, Planner p) { planners()[std::move(name)] = std::move(p); }

// One .svg at any depth in art/, or one .json directly in sounds/, is enough; with neither, the
// folder counts as built.
bool ContentCheck::IsSourceFolder() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Assets::Root() / "art", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".svg") return true;
    for (auto& e : fs::directory_iterator(Assets::Root() / "sounds", ec))
        if (e.path().extension() == ".json") return true;
    return false;
}

std::set<std::string> ContentCheck::AssetFiles() {
    const bool source = IsSourceFolder();
    // Starting from the planned files lists a picture that is not made yet; one already made is
    // found again by the walk, and the set keeps it once.
    std::set<std::string> out = source ? BuildProducts() : std::set<std::string>{};
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Assets::Root(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string rel = Relative(it->path());
        const std::string ext = it->path().extension().string();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (rel == "book.json" || rel.rfind("scenes/", 0) == 0) continue;
        // A source folder's sources are not what scene data names.
        if (source && (ext == ".svg" || ext == ".md" || rel.rfind("narration/", 0) == 0 ||
                       (rel.rfind("sounds/", 0) == 0 && ext == ".json")))
            continue;
        out.insert(rel);
    }
    return out;
}

std::vector<std::string> ContentCheck::SceneNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(Assets::Root() / "scenes", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // Directory order is unspecified; sorting gives the messages the same order on every run.
    std::sort(names.begin(), names.end());
    return names;
}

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
    // The early return for a scene that did not parse comes before BeginInstantiate, so the pair
    // stays matched.
    w.EndInstantiate();
}

ContentErrors ContentCheck::Run() {
    ContentErrors errors;
    // Has to come before the scenes are checked, or files the build has yet to make would count as
    // missing.
    if (IsSourceFolder()) Assets::SetPlannedFiles(BuildProducts());
    const bool manifest = BookManifest::Load(errors);
    std::error_code ec;
    if (!fs::is_directory(Assets::Root() / "scenes", ec)) errors.Add("scenes", "", "no scenes folder");
    const std::vector<std::string> names = SceneNames();
    for (auto& n : names) CheckScene(n, errors);
    const std::string& start = BookManifest::Get().startScene;
    // After a failed load the start scene is only the default "Startup", and testing it would add
    // a second message about a name the book never gave.
    if (manifest && !start.empty() && std::find(names.begin(), names.end(), start) == names.end())
        errors.Add("book.json", "/startScene", "no scene \"" + start + "\" in scenes/" + DidYouMean(NearestName(start, names)));
    // These run even when the manifest failed to load, and then see its defaults.
    for (auto& [name, c] : checks()) c(errors);
    return errors;
}

} // namespace pb
