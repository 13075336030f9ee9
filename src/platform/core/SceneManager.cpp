#include "SceneManager.h"
#include "Behaviour.h"
#include "Debug.h"
#include "Scene.h"
#include "platform/core/detail/Worker.h"
#include "platform/core/detail/World.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/ContentFetch.h"
#include "platform/data/detail/SceneLoader.h"
#include <cstdio>
#include <vector>

namespace pb {
namespace {

struct PendingLoad {
    std::string name;
    LoadSceneMode mode;
    AsyncOperation op;
    std::shared_ptr<ParsedScene> parsed;
    bool ready = false;
    bool fetchFailed = false;
};

struct Listener {
    Ref<Behaviour> owner;
    bool hasOwner;
    std::function<void(Scene&, LoadSceneMode)> fn;
};

struct State {
    std::vector<std::shared_ptr<PendingLoad>> loads;
    std::vector<std::pair<std::string, AsyncOperation>> unloads;
    std::vector<Listener> listeners;
};
State& st() {
    static State s;
    return s;
}

Scene* Finish(const ParsedScene& parsed, const std::string& name, LoadSceneMode mode) {
    World& w = World::Get();
    if (mode == LoadSceneMode::Single)
        while (!w.Scenes().empty()) w.DestroySceneNow(w.Scenes().back().get());
    Scene* scene = w.CreateScene(name);
    if (mode == LoadSceneMode::Single) w.SetActiveScene(scene);
    ContentErrors errors;
    errors.Append(parsed.errors);
    w.BeginInstantiate();
    SceneLoader::Instantiate(parsed, *scene, errors);
    errors.Report();
    w.MarkLoaded(scene);
    w.EndInstantiate();
    // Listeners may add listeners.
    for (size_t i = 0; i < st().listeners.size(); ++i) {
        Listener& l = st().listeners[i];
        if (l.hasOwner && !l.owner) continue;
        auto fn = l.fn;
        fn(*scene, mode);
    }
    return scene;
}

} // namespace

AsyncOperation SceneManager::LoadSceneAsync(std::string name, LoadSceneMode mode, SceneDecode decode) {
    auto load = std::make_shared<PendingLoad>();
    load->name = std::move(name);
    load->mode = mode;
    load->op = AsyncOperation::Make();
    st().loads.push_back(load);
    // Stage one: the scene file is fetched (at once when the book is on
    // disk), then read and parsed on the worker. Stage two: its assets are
    // fetched, then those not cached yet are decoded. A file that cannot be
    // fetched fails the load, to be asked for again later. The worker writes
    // only its own result, which is the load's once the job is done: an
    // overrunning job is left behind.
    auto fail = [load](const std::string& why) {
        const std::string file = SceneLoader::ScenePath(load->name);
        load->parsed = std::make_shared<ParsedScene>();
        load->parsed->name = load->name;
        load->parsed->file = file;
        load->parsed->errors.Add(file, "", "cannot load scene \"" + load->name + "\": " + why);
        load->fetchFailed = true;
        load->ready = true;
    };
    ContentFetch::Fetch({SceneLoader::ScenePath(load->name)}, [load, fail, decode](const ContentFetch::Result& file) {
        if (!file.Ok()) return fail(file.error);
        auto parsed = std::make_shared<ParsedScene>();
        Worker::Submit(
            [parsed, name = load->name] { *parsed = SceneLoader::ParseFile(name); },
            [load, parsed, fail, decode] {
                load->parsed = parsed;
                ContentFetch::FetchAssets(
                    load->parsed->assets, [load, fail, decode](const ContentFetch::Result& assets) {
                        if (!assets.Ok()) return fail(assets.error);
                        // Pictures of objects hidden at load are never needed in the first frame.
                        const std::vector<AssetKey>& later =
                            decode == SceneDecode::AsDrawn ? load->parsed->assets : load->parsed->hiddenAtLoad;
                        Assets::Prefetch(
                            load->parsed->assets, [load] { load->ready = true; }, later);
                    });
            },
            [load](double seconds) {
                load->parsed = std::make_shared<ParsedScene>();
                const std::string file = SceneLoader::ScenePath(load->name);
                char s[32];
                std::snprintf(s, sizeof s, "%.1f", seconds);
                load->parsed->errors.Add(file, "", std::string("reading the scene took more than ") + s +
                                                       " s; going on without it");
                load->ready = true;
            });
    });
    return load->op;
}

Scene* SceneManager::LoadScene(std::string name, LoadSceneMode mode) {
    ParsedScene parsed = SceneLoader::ParseFile(name);
    if (!parsed.IsOk()) {
        parsed.errors.Report();
        return nullptr;
    }
    return Finish(parsed, name, mode);
}

Scene* SceneManager::LoadSceneFromText(std::string_view text, std::string name, LoadSceneMode mode) {
    ParsedScene parsed = SceneLoader::ParseText(text, name);
    parsed.name = name;
    if (!parsed.IsOk()) {
        parsed.errors.Report();
        return nullptr;
    }
    return Finish(parsed, name, mode);
}

void SceneManager::ProcessLoads() {
    // In request order: a later load never overtakes an earlier one.
    while (!st().loads.empty() && st().loads.front()->ready) {
        std::shared_ptr<PendingLoad> load = st().loads.front();
        st().loads.erase(st().loads.begin());
        if (!load->parsed->IsOk()) {
            load->parsed->errors.Report();
            load->op.Complete(true, load->fetchFailed);
            continue;
        }
        Finish(*load->parsed, load->name, load->mode);
        load->op.Complete();
    }
}

AsyncOperation SceneManager::UnloadSceneAsync(std::string_view name) {
    AsyncOperation op = AsyncOperation::Make();
    st().unloads.emplace_back(std::string(name), op);
    return op;
}

AsyncOperation SceneManager::UnloadUnusedAssets() { return Assets::UnloadUnusedAssets(); }

void SceneManager::ProcessUnloads() {
    if (!st().unloads.empty()) {
        auto unloads = std::move(st().unloads);
        st().unloads.clear();
        for (auto& [name, op] : unloads) {
            Scene* s = World::Get().FindScene(name);
            bool found = s && s->IsLoaded();
            if (found) World::Get().DestroySceneNow(s);
            op.Complete(!found);
        }
    }
    Assets::ProcessPendingReleases();
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    Scene* s = World::Get().FindScene(name);
    return s && s->IsLoaded() ? s : nullptr;
}

Scene* SceneManager::ActiveScene() { return World::Get().ActiveScene(); }

void SceneManager::AddSceneLoadedListener(Behaviour* owner, std::function<void(Scene&, LoadSceneMode)> fn) {
    st().listeners.push_back({owner, owner != nullptr, std::move(fn)});
}

void SceneManager::RemoveSceneLoadedListeners(const Behaviour* owner) {
    auto& l = st().listeners;
    for (size_t i = 0; i < l.size();)
        if (l[i].owner.Get() == owner) l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
}

size_t SceneManager::PendingLoads() { return st().loads.size(); }

void SceneManager::Reset() {
    st().loads.clear();
    st().unloads.clear();
    st().listeners.clear();
}

} // namespace pb
