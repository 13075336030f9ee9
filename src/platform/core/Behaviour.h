#pragma once
#include "GameObject.h"
#include "Object.h"
#include "platform/routine/Routine.h"
#include <string_view>

namespace pb {

struct TypeInfo;
template <class T> class TypeBuilder;

// Base of every component. The engine calls Awake when the behaviour is
// created (or when its object is first active), Start before its first
// Update, Update every frame, LateUpdate after all per-frame work and
// OnDestroy when it goes. Only active, enabled behaviours update.
class Behaviour : public Object {
public:
    Behaviour() = default;
    ~Behaviour() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    GameObject* GetGameObject() const { return m_Owner; }
    Transform& GetTransform() const { return m_Owner->GetTransform(); }
    template <class T> T* GetComponent() const { return m_Owner->GetComponent<T>(); }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        return m_Owner->GetComponentInChildren<T>(includeInactive);
    }

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bEnabled);
    bool IsActiveAndEnabled() const { return m_bEnabled && m_Owner && m_Owner->IsActiveInHierarchy(); }

    // Runs the routine at once up to its first wait, then resumes it from the
    // frame loop. Refused (and the routine dropped) while the object is
    // inactive. Named so that StopRoutines can end it.
    void StartRoutine(std::string_view name, Routine routine);
    // Ends every routine of that name started on this behaviour.
    void StopRoutines(std::string_view name);
    int RunningRoutineCount(std::string_view name) const;

    const TypeInfo* GetTypeInfo() const { return m_Type; }

private:
    friend class GameObject;
    friend class World;
    GameObject* m_Owner = nullptr;
    const TypeInfo* m_Type = nullptr;
    int m_UpdateSlot = -1;
    bool m_bEnabled = true;
    bool m_bAwoken = false;
    bool m_bStarted = false;
    bool m_bEnabledCalled = false;
    bool m_bDestroying = false;
};

} // namespace pb
