/*
 * Computes world placement by walking the parent chain on each call, and moves objects within the
 * hierarchy. No world value is stored, so a changed local value shows at once in every descendant.
 * Ownership moves as a unique_ptr: Detach takes it out of the parent's or scene's list, and Attach
 * or the scene's root list receives it. SetParent ties these together.
 */
#include "Transform.h"
#include "GameObject.h"
#include "Scene.h"
#include "platform/core/detail/World.h"
#include <algorithm>

namespace pb {

Mat4 Transform::LocalToWorldMatrix() const {
    Mat4 m = Mat4::TRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    // Each ancestor multiplies on the left, so a point passes through the local transform first
    // and the root's last.
    for (const Transform* p = m_Parent; p; p = p->m_Parent)
        m = Mat4::TRS(p->m_LocalPosition, p->m_LocalRotation, p->m_LocalScale) * m;
    return m;
}

Vec3 Transform::Position() const {
    return m_Parent ? m_Parent->LocalToWorldMatrix().MultiplyPoint(m_LocalPosition) : m_LocalPosition;
}

Quat Transform::Rotation() const {
    Quat q = m_LocalRotation;
    for (const Transform* p = m_Parent; p; p = p->m_Parent) q = p->m_LocalRotation * q;
    return q;
}

// Multiplies the scales per axis and ignores rotation, so it is approximate if a rotated object
// has an unevenly scaled ancestor.
Vec3 Transform::LossyScale() const {
    Vec3 s = m_LocalScale;
    for (const Transform* p = m_Parent; p; p = p->m_Parent) s = Vec3::Scale(s, p->m_LocalScale);
    return s;
}

void Transform::SetPosition(Vec3 world) {
    m_LocalPosition = m_Parent ? m_Parent->WorldToLocalMatrix().MultiplyPoint(world) : world;
}

void Transform::SetRotation(Quat world) {
    m_LocalRotation = m_Parent ? (m_Parent->Rotation().Inverse() * world).Normalized() : world;
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= ChildCount()) return nullptr;
    return &m_Children[static_cast<size_t>(i)]->GetTransform();
}

// For "a/b" the first pass looks for a and leaves b. Of siblings with the same name the first is
// taken, with no return to the others if the rest of the path fails; an empty path gives this
// transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& c : cur->m_Children)
            if (c->Name() == part) { next = &c->GetTransform(); break; }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// Starts at this transform itself, so SetParent also refuses to put an object under itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* p = this; p; p = p->m_Parent)
        if (p == other) return true;
    return false;
}

std::unique_ptr<GameObject> Transform::Detach() {
    std::unique_ptr<GameObject> self;
    auto take = [&](std::vector<std::unique_ptr<GameObject>>& v) {
        auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == m_GameObject; });
        if (it == v.end()) return;
        self = std::move(*it);
        v.erase(it);
    };
    if (m_Parent) take(m_Parent->m_Children);
    else if (Scene* s = m_GameObject->GetScene()) take(s->m_Roots);
    m_Parent = nullptr;
    return self;
}

void Transform::Attach(std::unique_ptr<GameObject> child, int index) {
    Transform& ct = child->GetTransform();
    ct.m_Parent = this;
    size_t at = index < 0 ? m_Children.size() : std::min(static_cast<size_t>(index), m_Children.size());
    m_Children.insert(m_Children.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == m_Parent) return;
    if (newParent && newParent->IsChildOf(this)) return; // would make a cycle
    // Read before Detach clears m_Parent, after which these would give local values.
    Vec3 wp = Position();
    Quat wr = Rotation();
    Vec3 ws = LossyScale();
    Scene* scene = m_GameObject->GetScene();
    std::unique_ptr<GameObject> self = Detach();
    if (!self) return;
    if (newParent) {
        newParent->Attach(std::move(self));
        scene = newParent->m_GameObject->GetScene();
    } else if (scene) {
        scene->m_Roots.push_back(std::move(self));
    }
    World::Get().SetSceneRecursive(m_GameObject, scene);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = newParent ? newParent->LossyScale() : Vec3{1, 1, 1};
        // World scale 6 under a parent of 2 gives local 3; a zero parent scale leaves the 6
        // undivided.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        m_LocalScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    World::Get().RefreshActive(m_GameObject);
}

} // namespace pb
