#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pb {

// Identity of a live engine object: a slot in the object table plus the slot's
// generation when the object took it. A freed slot bumps its generation, so an
// old id can never reach the next tenant.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    constexpr bool IsNull() const { return generation == 0; }
    constexpr bool operator==(const ObjectId&) const = default;
};

class Object;

class ObjectTable {
public:
    static ObjectId Register(Object* obj);
    static void Unregister(ObjectId id);
    static Object* Resolve(ObjectId id);
};

// Base of everything that scene data can refer to: objects, their transforms,
// their behaviours and scenes.
class Object {
public:
    Object() : m_Id(ObjectTable::Register(this)) {}
    virtual ~Object() { ObjectTable::Unregister(m_Id); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return m_Id; }

private:
    ObjectId m_Id;
};

} // namespace pb
