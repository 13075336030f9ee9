/*
 * Builds objects, attaches behaviours to them and copies templates. A new object is handed to its
 * parent's transform or its scene's root list, and the raw pointers returned own nothing. Copying
 * takes two passes inside a BeginInstantiate and EndInstantiate pair: CloneTree makes the objects
 * and behaviours and records which copy stands for which original, then the fields are copied with
 * references translated through that record.
 */
#include "GameObject.h"
#include "Behaviour.h"
#include "Scene.h"
#include "platform/core/detail/World.h"
#include "platform/data/detail/TypeRegistry.h"
#include <unordered_map>

namespace pb {

GameObject::GameObject(std::string name) : m_Name(std::move(name)) {}
GameObject::~GameObject() = default;

void GameObject::SetActive(bool bActive) {
    if (m_bActiveSelf == bActive) return;
    m_bActiveSelf = bActive;
    World::Get().RefreshActive(this);
}

void GameObject::AttachComponent(std::unique_ptr<Behaviour> c, const TypeInfo* type) {
    Behaviour* b = c.get();
    b->m_Owner = this;
    // Behaviours added by C++ type arrive without a TypeInfo, so it is looked up by dynamic type;
    // CloneTree skips those left with none.
    b->m_Type = type ? type : TypeRegistry::Get().Find(typeid(*b));
    m_Components.push_back(std::move(c));
    World::Get().OnBehaviourAttached(b);
}

Behaviour* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    std::unique_ptr<Behaviour> c = type.create();
    Behaviour* raw = c.get();
    AttachComponent(std::move(c), &type);
    return raw;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto go = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = go.get();
    if (parent) {
        raw->m_Scene = parent->GetGameObject()->GetScene();
        parent->Attach(std::move(go));
    } else {
        Scene* s = World::Get().ActiveScene();
        if (!s) s = World::Get().CreateScene("Untitled");
        raw->m_Scene = s;
        s->m_Roots.push_back(std::move(go));
    }
    World::Get().RefreshActive(raw);
    return raw;
}

namespace {

struct CloneMap {
    std::unordered_map<uint64_t, Object*> map;
    // Index in the high half, generation in the low: index 5, generation 2 gives 5 * 2^32 + 2 =
    // 21474836482, so a reused slot gets a different key.
    static uint64_t Key(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }
    void Add(const Object& from, Object& to) { map[Key(from.Id())] = &to; }
    Object* Find(ObjectId id) const {
        auto it = map.find(Key(id));
        return it == map.end() ? nullptr : it->second;
    }
};

GameObject* CloneTree(const GameObject& src, Transform* parent, CloneMap& map,
                      std::vector<std::pair<const Behaviour*, Behaviour*>>& comps) {
    GameObject* dst = GameObject::Create(src.Name(), parent);
    map.Add(src, *dst);
    map.Add(src.GetTransform(), dst->GetTransform());
    dst->SetActive(src.IsActiveSelf());
    Transform& t = dst->GetTransform();
    t.SetLocalPosition(src.GetTransform().LocalPosition());
    t.SetLocalRotation(src.GetTransform().LocalRotation());
    t.SetLocalScale(src.GetTransform().LocalScale());
    for (auto& c : src.Components()) {
        const TypeInfo* type = c->GetTypeInfo();
        // A skipped behaviour never enters the map, so Find returns nullptr for a reference to it.
        if (!type || !type->create) continue; // only data-described behaviours can be copied
        Behaviour* nc = dst->AddComponent(*type);
        nc->SetEnabled(c->IsEnabled());
        map.Add(*c, *nc);
        comps.emplace_back(c.get(), nc);
    }
    for (int i = 0; i < src.GetTransform().ChildCount(); ++i)
        CloneTree(*src.GetTransform().GetChild(i)->GetGameObject(), &t, map, comps);
    return dst;
}

} // namespace

GameObject* GameObject::Instantiate(const GameObject& tmpl, Transform* parent, bool worldPositionStays) {
    World& w = World::Get();
    w.BeginInstantiate();
    CloneMap map;
    std::vector<std::pair<const Behaviour*, Behaviour*>> comps;
    GameObject* root = CloneTree(tmpl, parent, map, comps);
    // Templates are kept inactive in their scene so they do not show; their
    // copies start active.
    root->SetActive(true);
    // The copied local values can give another world pose under a different parent, so position
    // and rotation are set again from the template; scale stays the local one.
    if (worldPositionStays) {
        root->GetTransform().SetPosition(tmpl.GetTransform().Position());
        root->GetTransform().SetRotation(tmpl.GetTransform().Rotation());
    }
    // An id outside the template also yields nullptr here, which leaves CopyFields to deal with
    // references that point elsewhere.
    auto remap = [&](ObjectId id) -> Object* { return map.Find(id); };
    // Runs after the whole tree exists, since a field may refer to an object cloned later than its
    // holder.
    for (auto& [from, to] : comps) to->GetTypeInfo()->CopyFields(*from, *to, remap);
    w.EndInstantiate();
    return root;
}

GameObject* GameObject::Instantiate(const GameObject& tmpl, Transform* parent, Vec3 worldPos, Quat worldRot) {
    World& w = World::Get();
    w.BeginInstantiate();
    // The inner call closes its own pair, but the outer one stays open until the world pose is
    // set.
    GameObject* root = Instantiate(tmpl, parent, false);
    root->GetTransform().SetPosition(worldPos);
    root->GetTransform().SetRotation(worldRot);
    w.EndInstantiate();
    return root;
}

void Destroy(Object* obj, float delay) { World::Get().RequestDestroy(obj, delay); }

} // namespace pb
