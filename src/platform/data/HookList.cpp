/*
 * Keeps a list of calls and runs them in the order they were added. An entry is either a listener
 * function or a method on a behaviour, whose target is given at once or looked up by type at the
 * first invocation.
 */
#include "HookList.h"
#include "platform/data/detail/TypeRegistry.h"
#include "platform/core/Behaviour.h"
#include "platform/core/detail/World.h"

namespace pb {

void HookList::AddCall(Behaviour* target, const MethodInfo* method, HookArg arg) {
    Call c;
    c.target = target;
    c.method = method;
    c.arg = std::move(arg);
    m_Calls.push_back(std::move(c));
}

void HookList::AddLazyCall(const TypeInfo* type, const MethodInfo* method, HookArg arg) {
    Call c;
    c.lazyType = type;
    c.method = method;
    c.arg = std::move(arg);
    m_Calls.push_back(std::move(c));
}

void HookList::AddListener(Behaviour* owner, std::function<void(const void*)> fn) {
    Call c;
    c.target = owner;
    // Tells a listener that never had an owner, which always runs, from one whose owner is gone,
    // which is skipped.
    c.hasOwner = owner != nullptr;
    c.listener = std::move(fn);
    m_Calls.push_back(std::move(c));
}

void HookList::InvokeWith(const void* event) const {
    // Index loop: a call may add to this list.
    for (size_t i = 0; i < m_Calls.size(); ++i) {
        Call& c = m_Calls[i];
        if (c.listener) {
            if (c.hasOwner && !c.target) continue;
            // Copied because the function may add to the list, and the vector's growth would
            // destroy the stored one while it runs.
            auto fn = c.listener;
            fn(event);
            continue;
        }
        Behaviour* b = c.target.Get();
        if (!b && c.lazyType) {
            // The found target is kept for later calls. If none exists yet, or it has since been
            // destroyed, the next invocation searches again.
            b = World::Get().FindFirstOfType(*c.lazyType);
            c.target = b;
        }
        if (!b || !c.method) continue;
        // A method that takes the event cannot run without one.
        if (c.method->arg == ArgKind::Event && !event) continue;
        HookArg arg = c.arg;
        c.method->call(*b, arg, event);
    }
}

} // namespace pb
