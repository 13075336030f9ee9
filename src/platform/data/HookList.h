#pragma once
#include "platform/core/Ref.h"
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace pb {

class Behaviour;
class GameObject;
struct MethodInfo;
struct TypeInfo;

struct HookArg {
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
    Ref<GameObject> obj;
};

// A list of bound calls set up in scene data (or added by code): calling it
// calls each live target in order. The book asks whether a list has at least
// one bound call before it lets the list replace its default behaviour.
class HookList {
public:
    HookList() = default;
    explicit HookList(const std::type_info* eventType) : m_EventType(eventType) {}

    bool HasBoundCall() const { return !m_Calls.empty(); }
    size_t Size() const { return m_Calls.size(); }
    void Invoke() const { InvokeWith(nullptr); }
    // Event lists pass their event to the methods that take one.
    void InvokeWith(const void* event) const;

    // A call to a registered operation of a live behaviour.
    void AddCall(Behaviour* target, const MethodInfo* method, HookArg arg = {});
    // A call to the live instance of a type, found when called ("@TypeName").
    void AddLazyCall(const TypeInfo* type, const MethodInfo* method, HookArg arg = {});
    // A call made by code; dropped once owner is gone.
    void AddListener(Behaviour* owner, std::function<void(const void* event)> fn);
    void Clear() { m_Calls.clear(); }
    const std::type_info* EventType() const { return m_EventType; }

    struct Call {
        Ref<Behaviour> target;
        const TypeInfo* lazyType = nullptr;
        const MethodInfo* method = nullptr;
        HookArg arg;
        std::function<void(const void*)> listener;
        bool hasOwner = false;
    };
    const std::vector<Call>& Calls() const { return m_Calls; }
    std::vector<Call>& MutableCalls() { return m_Calls; }

private:
    const std::type_info* m_EventType = nullptr;
    mutable std::vector<Call> m_Calls;
};

// A hook list whose calls receive an event of type E (pointer events).
template <class E>
class EventHookList : public HookList {
public:
    EventHookList() : HookList(&typeid(E)) {}
    void Invoke(const E& e) const { InvokeWith(&e); }
    void AddListener(Behaviour* owner, std::function<void(const E&)> fn) {
        HookList::AddListener(owner, [f = std::move(fn)](const void* ev) {
            if (ev) f(*static_cast<const E*>(ev));
        });
    }
};

} // namespace pb
