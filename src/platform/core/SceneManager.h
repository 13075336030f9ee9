#pragma once
#include "AsyncOperation.h"
#include "Ref.h"
#include <functional>
#include <string>
#include <string_view>

namespace pb {

class Behaviour;
class Scene;

enum class LoadSceneMode { Single, Additive };

// When a scene's pictures are decoded. Whole: all of them before its objects
// are made, so that nothing it shows later waits (a page loaded ahead of its
// turn). AsDrawn: only those its first frame draws, each as it is first drawn;
// the rest on the worker once that frame is up (the first scene of a book,
// which should be on screen as soon as can be).
enum class SceneDecode { Whole, AsDrawn };

// Scenes by name from the content folder's scenes/ directory. Loads are
// asynchronous: the file is read, parsed and its assets decoded on the worker,
// the objects are made on the frame loop at the start of a later frame.
class SceneManager {
public:
    static AsyncOperation LoadSceneAsync(std::string name, LoadSceneMode mode, SceneDecode decode = SceneDecode::Whole);
    // Starts reading a scene before anything asks for it: its file is parsed
    // and its pictures and clips described (or decoded, as `decode` says) on
    // the worker from now on, and a LoadSceneAsync of it with the same decode
    // takes that over, so that a book reads its title page while its window
    // opens. Until that load (or EndDecodingAhead), the worker goes on to
    // decode the content of what the scene shows at load, the objects first
    // in the file first. Problems are reported by the load; a scene read
    // ahead but never loaded is dropped with Reset. Only for a book read from
    // its folder (a fetched book is read when it is loaded).
    static void ReadAhead(std::string name, SceneDecode decode);
    // Nothing more is decoded ahead of its turn (a run that waits for every
    // job of the worker at each frame calls this as its frames start).
    static void EndDecodingAhead();
    // Now, on this thread (start-up, tools, tests). nullptr when the file is
    // missing or unreadable; content problems are reported and skipped.
    static Scene* LoadScene(std::string name, LoadSceneMode mode);
    static Scene* LoadSceneFromText(std::string_view text, std::string name, LoadSceneMode mode);

    // Unloads at the end of the frame; done from then on.
    static AsyncOperation UnloadSceneAsync(std::string_view name);
    static AsyncOperation UnloadUnusedAssets();

    // A loaded scene of that name, or nullptr ("not valid").
    static Scene* GetSceneByName(std::string_view name);
    static Scene* ActiveScene();

    // Called, after every scene finishes loading, with the scene and its mode;
    // dropped when owner is destroyed.
    static void AddSceneLoadedListener(Behaviour* owner, std::function<void(Scene&, LoadSceneMode)> fn);
    static void RemoveSceneLoadedListeners(const Behaviour* owner);

    // Frame loop: finish loads whose data is ready (start of frame); carry out
    // unloads and asset releases (end of frame).
    static void ProcessLoads();
    static void ProcessUnloads();
    static size_t PendingLoads();
    static void Reset();
};

} // namespace pb
