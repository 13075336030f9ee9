#include "Object.h"
#include "Assert.h"

#include <new>

namespace pb {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct Table {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeList;
};
// Never destroyed: objects unregister as the world's scenes go, and the
// world, made on first use before any object, is destroyed after any
// table made later would be when the process ends by exit() mid-run (Xlib
// ends it so on a broken display).
Table& table() {
    alignas(Table) static unsigned char storage[sizeof(Table)];
    static Table* const t = ::new (storage) Table;
    return *t;
}
} // namespace

ObjectId ObjectTable::Register(Object* obj) {
    Table& t = table();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = obj;
    return {index, t.slots[index].generation};
}

void ObjectTable::Unregister(ObjectId id) {
    Table& t = table();
    if (id.index >= t.slots.size() || t.slots[id.index].generation != id.generation) return;
    Slot& s = t.slots[id.index];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1; // 0 is reserved for the null id
    t.freeList.push_back(id.index);
}

Object* ObjectTable::Resolve(ObjectId id) {
    Table& t = table();
    // Only the null id may lie past the table: slots are never given back.
    PB_ASSERT(id.IsNull() || id.index < t.slots.size(), "object id past the end of the object table");
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

} // namespace pb
