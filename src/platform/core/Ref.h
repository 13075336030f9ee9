#pragma once
#include "Assert.h"
#include "Object.h"
#include <type_traits>

namespace pb {

// A non-owning, typed reference to an engine object. It reads as absent
// (nullptr, false) once the object is destroyed or its scene unloaded, so it
// is safe to keep across frames. Only ever built from a T, so the cast back
// is exact.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : m_Id(p ? static_cast<const Object*>(p)->Id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : Ref(o.Get()) {}

    T* Get() const {
        Object* o = ObjectTable::Resolve(m_Id);
        return o ? static_cast<T*>(o) : nullptr;
    }
    // Dereferencing a handle whose object is gone is a fault in the caller:
    // test the handle (or use Get()) first.
    T* operator->() const {
        T* p = Get();
        PB_ASSERT(p, "dereferenced a handle whose object is gone");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return m_Id == o.m_Id || (!Get() && !o.Get()); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }
    ObjectId Id() const { return m_Id; }
    void Reset() { m_Id = {}; }

private:
    ObjectId m_Id;
};

} // namespace pb
