#include "SceneManager.h"
#include "Behaviour.h"
#include "Debug.h"
#include "Scene.h"
#include "platform/core/detail/Worker.h"
#include "platform/core/detail/World.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/ContentFetch.h"
#include "platform/data/detail/SceneLoader.h"
#include "platform/data/detail/TypeRegistry.h"
#include <algorithm>
#include <atomic>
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
    std::vector<AssetKey> later; // described only, read ahead: decoded once the scene is up
};

// A scene read ahead (ReadAhead), until a load takes it over.
struct AheadScene {
    std::string name;
    SceneDecode decode;
    std::shared_ptr<ParsedScene> parsed;             // the worker's until the job is done
    std::shared_ptr<PendingLoad> load;               // the load that took it over, once there is one
    std::shared_ptr<std::atomic<bool>> read = std::make_shared<std::atomic<bool>>(false); // parsed and described
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false); // no more content ahead
    bool ready = false;
    std::vector<AssetKey> later; // what FinishAhead described only
    double overranSeconds = 0; // the job was given up after this long (parsed is then null)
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
    std::vector<std::shared_ptr<AheadScene>> ahead;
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

void ReadingOverran(PendingLoad& load, double seconds) {
    load.parsed = std::make_shared<ParsedScene>();
    char s[32];
    std::snprintf(s, sizeof s, "%.1f", seconds);
    load.parsed->errors.Add(SceneLoader::ScenePath(load.name), "",
                            std::string("reading the scene took more than ") + s + " s; going on without it");
    load.ready = true;
}

// The read-ahead of this scene, taken out of the list; null when there is
// none with this decode (one with another decode is dropped: its pictures
// are in the cache by then or soon, and the load reads the file again).
std::shared_ptr<AheadScene> TakeAhead(const std::string& name, SceneDecode decode) {
    auto& list = st().ahead;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->name != name) continue;
        std::shared_ptr<AheadScene> a = *it;
        list.erase(it);
        a->stop->store(true, std::memory_order_release);
        return a->decode == decode ? a : nullptr;
    }
    return nullptr;
}

} // namespace

void SceneManager::ReadAhead(std::string name, SceneDecode decode) {
    if (!ContentFetch::IsLocal()) return;
    // The type table finishes itself on first use: here, on this thread,
    // and not on the worker while the start-up scene is read here.
    (void)TypeRegistry::Get();
    (void)TakeAhead(name, decode);
    auto a = std::make_shared<AheadScene>();
    a->name = std::move(name);
    a->decode = decode;
    a->parsed = std::make_shared<ParsedScene>();
    st().ahead.push_back(a);
    // The file and every asset it names are read in one job: the frame loop
    // may not pump the worker for a while (the window is opening), so a hand
    // over between the two would wait for it.
    std::shared_ptr<Assets::Ahead> assets = Assets::MakeAhead();
    Worker::Submit(
        [parsed = a->parsed, read = a->read, assets, name = a->name, decode] {
            *parsed = SceneLoader::ParseFile(name);
            if (parsed->IsOk())
                Assets::ReadAhead(*assets, parsed->assets,
                                  decode == SceneDecode::AsDrawn ? parsed->assets : parsed->hiddenAtLoad);
            read->store(true, std::memory_order_release);
        },
        [a, assets] {
            a->later = Assets::FinishAhead(*assets);
            a->ready = true;
            if (a->load) {
                a->load->parsed = a->parsed;
                a->load->later = std::move(a->later);
                a->load->ready = true;
            }
        },
        [a](double seconds) {
            a->ready = true;
            a->overranSeconds = seconds;
            a->parsed = nullptr; // the overrunning job's, still
            if (a->load) ReadingOverran(*a->load, seconds);
        });
    // Described only, the pictures and clips the scene shows at once would
    // be decoded on the frame loop as they are first drawn or played; while
    // the frame loop has not started the worker would be idle, so it decodes
    // them now, in the order the file names them. Without a thread this would
    // decode them all at once here: left to the frame loop.
    if (decode != SceneDecode::AsDrawn || !Worker::IsThreaded()) return;
    std::shared_ptr<Assets::Ahead> content = Assets::MakeAhead();
    Worker::Submit(
        [parsed = a->parsed, read = a->read, stop = a->stop, content] {
            if (!read->load(std::memory_order_acquire) || !parsed->IsOk()) return;
            std::vector<AssetKey> shown;
            for (const AssetKey& k : parsed->assets)
                if (std::find(parsed->hiddenAtLoad.begin(), parsed->hiddenAtLoad.end(), k) == parsed->hiddenAtLoad.end())
                    shown.push_back(k);
            Assets::ReadAhead(*content, shown, {}, stop.get());
        },
        [content] { (void)Assets::FinishAhead(*content); });
}

void SceneManager::EndDecodingAhead() {
    for (auto& a : st().ahead) a->stop->store(true, std::memory_order_release);
}

AsyncOperation SceneManager::LoadSceneAsync(std::string name, LoadSceneMode mode, SceneDecode decode) {
    auto load = std::make_shared<PendingLoad>();
    load->name = std::move(name);
    load->mode = mode;
    load->op = AsyncOperation::Make();
    st().loads.push_back(load);
    if (std::shared_ptr<AheadScene> a = TakeAhead(load->name, decode)) {
        a->load = load;
        if (a->ready) {
            if (a->parsed) {
                load->parsed = a->parsed;
                load->later = std::move(a->later);
                load->ready = true;
            } else {
                ReadingOverran(*load, a->overranSeconds);
            }
        }
        return load->op;
    }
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
            [load](double seconds) { ReadingOverran(*load, seconds); });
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
        Assets::DecodeLater(std::move(load->later));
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
    for (auto& a : st().ahead) a->stop->store(true, std::memory_order_release);
    st().ahead.clear();
}

} // namespace pb
