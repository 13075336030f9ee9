/*
 * Collects type registrations during static initialisation and runs them when the registry is
 * first asked for. Get runs whatever is queued, then links types to their bases, and the lookups
 * in TypeInfo follow those links from the type itself upwards.
 */
#include "platform/data/detail/TypeRegistry.h"
#include "platform/data/detail/FieldTraits.h"

namespace pb {
namespace {
// A local static exists from its first use, so registrars in any source file can queue in any
// order.
std::vector<void (*)(TypeRegistry&)>& pending() {
    static std::vector<void (*)(TypeRegistry&)> p;
    return p;
}
} // namespace

void TypeRegistry::Enqueue(void (*fn)(TypeRegistry&)) { pending().push_back(fn); }

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry r;
    if (!pending().empty()) r.Finalize();
    return r;
}

void TypeRegistry::Finalize() {
    // The queue is emptied before the functions run, so one that calls Get doesn't start Finalize
    // again.
    auto fns = std::move(pending());
    pending().clear();
    for (auto fn : fns) fn(*this);
    // Linking waits until all queued functions have run, since a base may be registered after its
    // derived type.
    for (auto& t : m_Types)
        if (t->baseType != typeid(void)) t->base = Find(t->baseType);
}

TypeInfo& TypeRegistry::Add(std::string name, std::type_index t) {
    // Each TypeInfo has its own allocation, so base pointers stay valid as the vector grows.
    m_Types.push_back(std::make_unique<TypeInfo>());
    TypeInfo& info = *m_Types.back();
    info.name = std::move(name);
    info.type = t;
    return info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (auto& t : m_Types)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index t) const {
    for (auto& e : m_Types)
        if (e->type == t) return e.get();
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

const PropertyInfo* TypeInfo::FindProperty(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& pr : t->properties)
            if (pr.name == n) return &pr;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

void TypeInfo::CopyFields(const Behaviour& from, Behaviour& to, const RemapFn& remap) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields) f.copy(from, to, remap);
}

} // namespace pb
