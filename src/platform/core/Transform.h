#pragma once
#include "Object.h"
#include "platform/math/Mat4.h"
#include <memory>
#include <string_view>
#include <vector>

namespace pb {

class GameObject;
class Scene;

// Placement of an object: local position, rotation and scale relative to the
// parent, and the hierarchy itself. A transform owns its children; a root
// object is owned by its scene.
class Transform final : public Object {
public:
    explicit Transform(GameObject* owner) : m_GameObject(owner) {}

    GameObject* GetGameObject() const { return m_GameObject; }

    Vec3 LocalPosition() const { return m_LocalPosition; }
    Quat LocalRotation() const { return m_LocalRotation; }
    Vec3 LocalScale() const { return m_LocalScale; }
    void SetLocalPosition(Vec3 p) { m_LocalPosition = p; }
    void SetLocalRotation(Quat q) { m_LocalRotation = q; }
    void SetLocalScale(Vec3 s) { m_LocalScale = s; }
    void SetLocalEulerAngles(Vec3 deg) { m_LocalRotation = Quat::Euler(deg); }
    Vec3 LocalEulerAngles() const { return m_LocalRotation.EulerAngles(); }

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 LossyScale() const;
    void SetPosition(Vec3 world);
    void SetRotation(Quat world);
    void SetPositionAndRotation(Vec3 p, Quat q) { SetPosition(p); SetRotation(q); }
    // Rotate about the object's own axis (degrees).
    void Rotate(Vec3 axis, float degrees) { m_LocalRotation = m_LocalRotation * Quat::AngleAxis(degrees, axis); }

    Mat4 LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const { return LocalToWorldMatrix().AffineInverse(); }
    Vec3 TransformPoint(Vec3 p) const { return LocalToWorldMatrix().MultiplyPoint(p); }
    Vec3 InverseTransformPoint(Vec3 p) const { return WorldToLocalMatrix().MultiplyPoint(p); }

    Transform* Parent() const { return m_Parent; }
    // Moves this object under newParent (nullptr: a root of its scene). With
    // worldPositionStays the world placement is kept and the local one
    // recomputed; otherwise the local values are kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int i) const;
    // Direct child by name, or a '/'-separated path of names below this one.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;

private:
    friend class GameObject;
    friend class World;
    friend class Scene;
    std::unique_ptr<GameObject> Detach();
    void Attach(std::unique_ptr<GameObject> child, int index = -1);

    GameObject* m_GameObject;
    Transform* m_Parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_Children;
    Vec3 m_LocalPosition{};
    Quat m_LocalRotation{};
    Vec3 m_LocalScale{1, 1, 1};
};

} // namespace pb
