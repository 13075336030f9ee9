#pragma once
// Internal implementation header: book code includes the public headers of
// platform/core/ instead (see src/platform/README.md).
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include <memory>
#include <string_view>
#include <vector>

namespace pb {

class Behaviour;
struct TypeInfo;

// The scenes and the lifecycle of every object in them: Awake/OnEnable on
// creation or first activation, Start before the first Update, the update
// passes in creation order, and destruction between frames.
class World {
public:
    static World& Get();

    // Destroys every scene and object (tests, shutdown).
    void Reset();

    Scene* CreateScene(std::string name);
    void MarkLoaded(Scene* s) { s->m_bLoaded = true; }
    Scene* ActiveScene() const;
    void SetActiveScene(Scene* s);
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return m_Scenes; }
    Scene* FindScene(std::string_view name) const;
    void DestroySceneNow(Scene* s);

    // Objects created between Begin and End get their Awake/OnEnable calls
    // only at End, in creation order, so that a scene's objects all exist and
    // carry their data before any of them wakes.
    void BeginInstantiate() { ++m_BatchDepth; }
    void EndInstantiate();

    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    // Due destructions (end of frame, or after their delay).
    void ProcessDestroys();

    void RequestDestroy(Object* obj, float delay);
    void DestroyNow(GameObject* go);
    void DestroyNow(Behaviour* b);

    // The first live behaviour of the type (or derived), active objects first.
    Behaviour* FindFirstOfType(const TypeInfo& type) const;

    // Engine internals.
    void OnBehaviourAttached(Behaviour* b);
    void RefreshActive(GameObject* go);
    void SetEnabled(Behaviour* b, bool bEnabled);

private:
    void Activate(Behaviour* b);
    void Deactivate(Behaviour* b);
    void PrepareDestroy(GameObject* go);
    void PrepareDestroy(Behaviour* b);
    std::unique_ptr<GameObject> DetachFromOwner(GameObject* go);
    void CompactBehaviours();
    void SetSceneRecursive(GameObject* go, Scene* s);
    friend class Transform;

    std::vector<std::unique_ptr<Scene>> m_Scenes;
    Ref<Scene> m_ActiveScene;
    std::vector<Behaviour*> m_Behaviours; // creation order; nullptr where one went
    bool m_bBehavioursHoles = false;
    std::vector<Behaviour*> m_BatchCreated;
    int m_BatchDepth = 0;
    struct PendingDestroy {
        ObjectId id;
        double due;
    };
    std::vector<PendingDestroy> m_PendingDestroy;
};

} // namespace pb
