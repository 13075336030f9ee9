#pragma once
#include "GameObject.h"
#include "Object.h"
#include "Ref.h"
#include <memory>
#include <string>
#include <vector>

namespace pb {

// A loaded scene: a name and the objects at its root. Every object belongs to
// exactly one scene, the one of its root.
class Scene final : public Object {
public:
    explicit Scene(std::string name) : m_Name(std::move(name)) {}
    ~Scene() override;

    const std::string& Name() const { return m_Name; }
    bool IsLoaded() const { return m_bLoaded; }
    int RootCount() const { return static_cast<int>(m_Roots.size()); }
    GameObject* GetRoot(int i) const { return m_Roots[static_cast<size_t>(i)].get(); }
    void GetRootGameObjects(std::vector<GameObject*>& out) const;
    std::string ToString() const { return m_Name; }

private:
    friend class World;
    friend class Transform;
    friend class GameObject;
    std::string m_Name;
    bool m_bLoaded = false;
    std::vector<std::unique_ptr<GameObject>> m_Roots;
};

} // namespace pb
