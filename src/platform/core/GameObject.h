#pragma once
#include "Object.h"
#include "Ref.h"
#include "Transform.h"
#include <memory>
#include <string>
#include <vector>

namespace pb {

class Behaviour;
class Scene;
struct TypeInfo;

// An object of a scene: a name, an active flag, a transform and behaviours.
class GameObject final : public Object {
public:
    explicit GameObject(std::string name);
    ~GameObject() override;

    const std::string& Name() const { return m_Name; }
    void SetName(std::string n) { m_Name = std::move(n); }
    Transform& GetTransform() { return m_Transform; }
    const Transform& GetTransform() const { return m_Transform; }
    Scene* GetScene() const { return m_Scene; }

    bool IsActiveSelf() const { return m_bActiveSelf; }
    bool IsActiveInHierarchy() const { return m_bActiveInHierarchy; }
    void SetActive(bool bActive);

    const std::vector<std::unique_ptr<Behaviour>>& Components() const { return m_Components; }

    template <class T> T* GetComponent() const {
        for (auto& c : m_Components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This object first, then its descendants depth first.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_bActiveInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (int i = 0; i < m_Transform.ChildCount(); ++i)
            if (T* t = m_Transform.GetChild(i)->GetGameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !m_bActiveInHierarchy) return;
        for (auto& c : m_Components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (int i = 0; i < m_Transform.ChildCount(); ++i)
            m_Transform.GetChild(i)->GetGameObject()->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T> T* AddComponent() {
        auto owned = std::make_unique<T>();
        T* raw = owned.get();
        AttachComponent(std::move(owned), nullptr);
        return raw;
    }
    // By registered type (scene data); nullptr for an unknown or abstract type.
    Behaviour* AddComponent(const TypeInfo& type);

    // A new object: under parent when given, else a root of the active scene.
    static GameObject* Create(std::string name, Transform* parent = nullptr);
    // A copy of a template object and everything below it, with its registered
    // fields copied and references inside the copy pointing into the copy.
    static GameObject* Instantiate(const GameObject& tmpl, Transform* parent, bool worldPositionStays = false);
    static GameObject* Instantiate(const GameObject& tmpl, Transform* parent, Vec3 worldPos, Quat worldRot);

private:
    friend class World;
    friend class Transform;
    friend class Scene;
    void AttachComponent(std::unique_ptr<Behaviour> c, const TypeInfo* type);

    std::string m_Name;
    Transform m_Transform{this};
    Scene* m_Scene = nullptr;
    bool m_bActiveSelf = true;
    bool m_bActiveInHierarchy = true;
    std::vector<std::unique_ptr<Behaviour>> m_Components;
};

// Destroy an object, a behaviour or a whole subtree at the end of the frame,
// or after delay seconds.
void Destroy(Object* obj, float delay = 0.0f);
inline void Destroy(GameObject* obj, float delay = 0.0f) { Destroy(static_cast<Object*>(obj), delay); }

} // namespace pb
