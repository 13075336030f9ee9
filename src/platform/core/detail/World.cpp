/*
 * Drives the life of scenes and behaviours. Attaching a behaviour gives it a slot in m_Behaviours,
 * which the start and update passes walk by index. Activate and Deactivate pair the enable
 * callbacks through flags on the behaviour, and an open batch postpones the first wake to
 * EndInstantiate. Destruction has two steps: PrepareDestroy runs the callbacks and blanks the
 * slot, then the owner frees the memory. CompactBehaviours closes the blanks later, outside the
 * index loops.
 */
#include "platform/core/detail/World.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Time.h"
#include "platform/routine/detail/RoutineScheduler.h"
#include "platform/data/detail/TypeRegistry.h"
#include <algorithm>

namespace pb {

World& World::Get() {
    static World w;
    return w;
}

// Scenes go first, because their OnDestroy callbacks still use the lists cleared below. The loop
// tests the list again each time, so a scene made by such a callback is destroyed too.
void World::Reset() {
    while (!m_Scenes.empty()) DestroySceneNow(m_Scenes.back().get());
    m_Behaviours.clear();
    m_BatchCreated.clear();
    m_PendingDestroy.clear();
    m_BatchDepth = 0;
    m_bBehavioursHoles = false;
    m_ActiveScene.Reset();
    RoutineScheduler::Get().Reset();
}

Scene* World::CreateScene(std::string name) {
    m_Scenes.push_back(std::make_unique<Scene>(std::move(name)));
    Scene* s = m_Scenes.back().get();
    if (!m_ActiveScene) m_ActiveScene = s;
    return s;
}

Scene* World::ActiveScene() const {
    // The reference is empty once the active scene has been destroyed; the oldest remaining scene
    // then stands in, and null means there is no scene.
    if (Scene* s = m_ActiveScene.Get()) return s;
    return m_Scenes.empty() ? nullptr : m_Scenes.front().get();
}

void World::SetActiveScene(Scene* s) { m_ActiveScene = s; }

Scene* World::FindScene(std::string_view name) const {
    for (auto& s : m_Scenes)
        if (s->Name() == name) return s.get();
    return nullptr;
}

void World::DestroySceneNow(Scene* s) {
    auto it = std::find_if(m_Scenes.begin(), m_Scenes.end(), [&](auto& p) { return p.get() == s; });
    if (it == m_Scenes.end()) return;
    // Every callback first, while the whole scene still exists; then memory.
    for (auto& root : s->m_Roots) PrepareDestroy(root.get());
    // The scene leaves the list before its memory goes, so a lookup made during its destruction
    // cannot find it.
    std::unique_ptr<Scene> owned = std::move(*it);
    m_Scenes.erase(it);
    owned.reset();
    CompactBehaviours();
}

// The slot number lets PrepareDestroy blank the entry without a search. With a batch open the
// behaviour is listed but not woken, even if its object is active.
void World::OnBehaviourAttached(Behaviour* b) {
    b->m_UpdateSlot = static_cast<int>(m_Behaviours.size());
    m_Behaviours.push_back(b);
    if (m_BatchDepth > 0) {
        m_BatchCreated.push_back(b);
        return;
    }
    if (b->m_Owner->IsActiveInHierarchy()) Activate(b);
}

void World::EndInstantiate() {
    // Only the outermost End wakes anything: with two batches open, the first End lowers the depth
    // to 1 and returns, the second reaches 0 and goes on. An End without a Begin is ignored.
    if (m_BatchDepth == 0 || --m_BatchDepth > 0) return;
    // Awake may create further objects; they wake at once (no batch open).
    std::vector<Behaviour*> created;
    created.swap(m_BatchCreated);
    // An Awake may destroy a behaviour further down the list; a Ref then gives null where a plain
    // pointer would dangle.
    std::vector<Ref<Behaviour>> refs(created.begin(), created.end());
    for (auto& r : refs) {
        Behaviour* b = r.Get();
        if (b && !b->m_bDestroying && b->m_Owner->IsActiveInHierarchy()) Activate(b);
    }
}

// Each flag is set before its callback, so a callback that leads back here does not run twice.
// Awake does not depend on m_bEnabled; OnEnable does. The conditions are read after Awake, which
// may itself have disabled, deactivated or destroyed the behaviour.
void World::Activate(Behaviour* b) {
    if (!b->m_bAwoken) {
        b->m_bAwoken = true;
        b->Awake();
    }
    if (b->m_bEnabled && !b->m_bEnabledCalled && b->m_Owner->IsActiveInHierarchy() && !b->m_bDestroying) {
        b->m_bEnabledCalled = true;
        b->OnEnable();
    }
}

void World::Deactivate(Behaviour* b) {
    if (b->m_bEnabledCalled) {
        b->m_bEnabledCalled = false;
        b->OnDisable();
    }
    // Routines stop when the object becomes inactive. SetEnabled(false) calls OnDisable without
    // this step, so they outlive a mere disabling.
    RoutineScheduler::Get().StopAll(b);
}

void World::SetEnabled(Behaviour* b, bool bEnabled) {
    if (b->m_bEnabled == bEnabled) return;
    b->m_bEnabled = bEnabled;
    // The stored flag is enough here: EndInstantiate calls Activate, which reads it. For an
    // inactive object RefreshActive does the same later.
    if (m_BatchDepth > 0 && !b->m_bAwoken) return;
    if (!b->m_Owner->IsActiveInHierarchy()) return;
    if (bEnabled) Activate(b);
    else if (b->m_bEnabledCalled) {
        b->m_bEnabledCalled = false;
        b->OnDisable();
    }
}

// An object is active when its own flag is set and its parent is active in the hierarchy. If the
// result is unchanged, the subtree cannot change either and the walk ends. The new value is stored
// before the callbacks and before the children are visited, since both read it.
void World::RefreshActive(GameObject* go) {
    Transform* p = go->GetTransform().Parent();
    bool should = go->m_bActiveSelf && (!p || p->GetGameObject()->IsActiveInHierarchy());
    if (should == go->m_bActiveInHierarchy) return;
    go->m_bActiveInHierarchy = should;
    bool batching = m_BatchDepth > 0;
    // Index loops: a callback may add components or children.
    for (size_t i = 0; i < go->m_Components.size(); ++i) {
        Behaviour* b = go->m_Components[i].get();
        if (b->m_bDestroying) continue;
        if (should) {
            // Behaviours not yet awake in an open batch are left to EndInstantiate, which keeps
            // their creation order.
            if (!batching || b->m_bAwoken) Activate(b);
        } else {
            Deactivate(b);
        }
    }
    for (int i = 0; i < go->GetTransform().ChildCount(); ++i) RefreshActive(go->GetTransform().GetChild(i)->GetGameObject());
}

// The size is read on each turn, so a behaviour attached by a Start is reached in this same pass,
// and is started too if it is awake and enabled.
void World::RunStarts() {
    for (size_t i = 0; i < m_Behaviours.size(); ++i) {
        Behaviour* b = m_Behaviours[i];
        if (b && !b->m_bStarted && b->m_bAwoken && !b->m_bDestroying && b->IsActiveAndEnabled()) {
            b->m_bStarted = true;
            b->Start();
        }
    }
}

void World::RunUpdates() {
    for (size_t i = 0; i < m_Behaviours.size(); ++i) {
        Behaviour* b = m_Behaviours[i];
        // A behaviour created by another's Update is appended and visited in this pass, but
        // m_bStarted is still false, so its first Update waits until RunStarts has run.
        if (b && b->m_bStarted && !b->m_bDestroying && b->IsActiveAndEnabled()) b->Update();
    }
}

void World::RunLateUpdates() {
    for (size_t i = 0; i < m_Behaviours.size(); ++i) {
        Behaviour* b = m_Behaviours[i];
        if (b && b->m_bStarted && !b->m_bDestroying && b->IsActiveAndEnabled()) b->LateUpdate();
    }
}

void World::RequestDestroy(Object* obj, float delay) {
    if (!obj) return;
    double due = Time::TimeAsDouble() + (delay > 0 ? delay : 0.0);
    // The id is kept, not the pointer, because the object may be gone before the delay ends. A
    // negative delay counts as zero.
    m_PendingDestroy.push_back({obj->Id(), due});
}

void World::ProcessDestroys() {
    // The small margin absorbs rounding: at time 2.0 a request due at 2.0000005 is carried out
    // now.
    const double now = Time::TimeAsDouble() + 1e-6;
    bool any = false;
    for (size_t i = 0; i < m_PendingDestroy.size(); ++i) {
        if (m_PendingDestroy[i].due > now) continue;
        Object* o = ObjectTable::Resolve(m_PendingDestroy[i].id);
        // Handled entries are blanked and erased after the loop, so indexes hold while callbacks
        // append requests. A request without delay made by an OnDestroy is served in this same
        // loop.
        m_PendingDestroy[i].id = {};
        any = true;
        if (auto* go = dynamic_cast<GameObject*>(o)) DestroyNow(go);
        else if (auto* b = dynamic_cast<Behaviour*>(o)) DestroyNow(b);
    }
    if (any)
        m_PendingDestroy.erase(std::remove_if(m_PendingDestroy.begin(), m_PendingDestroy.end(),
                                              [](const PendingDestroy& p) { return p.id.IsNull(); }),
                               m_PendingDestroy.end());
    CompactBehaviours();
    RoutineScheduler::Get().Compact();
}

// Runs once per behaviour, however many paths lead here. OnDisable answers only an earlier
// OnEnable, and OnDestroy only an earlier Awake.
void World::PrepareDestroy(Behaviour* b) {
    if (b->m_bDestroying) return;
    b->m_bDestroying = true;
    if (b->m_bEnabledCalled) {
        b->m_bEnabledCalled = false;
        b->OnDisable();
    }
    if (b->m_bAwoken) b->OnDestroy();
    RoutineScheduler::Get().StopAll(b);
    if (b->m_UpdateSlot >= 0 && static_cast<size_t>(b->m_UpdateSlot) < m_Behaviours.size() &&
        m_Behaviours[static_cast<size_t>(b->m_UpdateSlot)] == b) {
        // Blanked, not erased, so that a pass in progress keeps its indexes.
        m_Behaviours[static_cast<size_t>(b->m_UpdateSlot)] = nullptr;
        m_bBehavioursHoles = true;
    }
    auto bi = std::find(m_BatchCreated.begin(), m_BatchCreated.end(), b);
    // EndInstantiate must not meet a pointer whose memory has been freed.
    if (bi != m_BatchCreated.end()) m_BatchCreated.erase(bi);
}

void World::PrepareDestroy(GameObject* go) {
    for (size_t i = 0; i < go->m_Components.size(); ++i) PrepareDestroy(go->m_Components[i].get());
    for (int i = 0; i < go->GetTransform().ChildCount(); ++i) PrepareDestroy(go->GetTransform().GetChild(i)->GetGameObject());
}

std::unique_ptr<GameObject> World::DetachFromOwner(GameObject* go) {
    return go->GetTransform().Detach();
}

void World::DestroyNow(GameObject* go) {
    if (!go) return;
    PrepareDestroy(go);
    std::unique_ptr<GameObject> owned = DetachFromOwner(go);
    owned.reset();
}

// Erasing the component from its owner frees it, so the pointer is dead on return.
void World::DestroyNow(Behaviour* b) {
    if (!b) return;
    PrepareDestroy(b);
    GameObject* go = b->m_Owner;
    auto it = std::find_if(go->m_Components.begin(), go->m_Components.end(), [&](auto& p) { return p.get() == b; });
    if (it != go->m_Components.end()) go->m_Components.erase(it);
}

// Moves the live entries down in order and renumbers their slots: A, null, B becomes A in slot 0
// and B in slot 1. A pass over the list must not be under way, or it would skip the entries moved.
void World::CompactBehaviours() {
    if (!m_bBehavioursHoles) return;
    size_t w = 0;
    for (size_t i = 0; i < m_Behaviours.size(); ++i) {
        Behaviour* b = m_Behaviours[i];
        if (!b) continue;
        b->m_UpdateSlot = static_cast<int>(w);
        m_Behaviours[w++] = b;
    }
    m_Behaviours.resize(w);
    m_bBehavioursHoles = false;
}

// Looks at whether the object is active, not whether the behaviour is enabled. Behaviours of an
// open batch are found too, before their Awake.
Behaviour* World::FindFirstOfType(const TypeInfo& type) const {
    Behaviour* inactive = nullptr;
    for (Behaviour* b : m_Behaviours) {
        if (!b || b->m_bDestroying || !b->GetTypeInfo() || !b->GetTypeInfo()->IsA(type)) continue;
        if (b->GetGameObject()->IsActiveInHierarchy()) return b;
        if (!inactive) inactive = b;
    }
    return inactive;
}

// Each object stores its own scene pointer, so a change of scene has to reach the whole subtree.
void World::SetSceneRecursive(GameObject* go, Scene* s) {
    go->m_Scene = s;
    for (int i = 0; i < go->GetTransform().ChildCount(); ++i) SetSceneRecursive(go->GetTransform().GetChild(i)->GetGameObject(), s);
}

} // namespace pb
