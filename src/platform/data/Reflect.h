#pragma once
// Declaring a behaviour type to scene data. In the type's .cpp:
//
//   void Page::Reflect(TypeBuilder<Page>& t) {
//       t.Field("m_ThisPageID", &Page::m_ThisPageID);
//       t.Method("SetCanUnload", &Page::SetCanUnload);
//   }
//   PB_REGISTER_TYPE(Page)
//
// A type deriving from another registered type names it with t.Base<B>().
#include "FieldTraits.h"
#include "TypeRegistry.h"
#include <type_traits>

namespace pb {

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_Info(info) {}

    template <class B> TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        m_Info.baseType = typeid(B);
        return *this;
    }

    template <class C, class F> TypeBuilder& Field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.typeName = FieldTraits<F>::Name();
        f.read = [member](Behaviour& b, const json& j, LoadContext& ctx, const std::string& p) {
            FieldTraits<F>::Read(j, static_cast<T&>(b).*member, ctx, p);
        };
        f.write = [member](const Behaviour& b, json& j) { FieldTraits<F>::Write(static_cast<const T&>(b).*member, j); };
        f.copy = [member](const Behaviour& from, Behaviour& to, const RemapFn& r) {
            FieldTraits<F>::Copy(static_cast<const T&>(from).*member, static_cast<T&>(to).*member, r);
        };
        f.collect = [](const json& j, AssetCollector& c) { FieldTraits<F>::Collect(j, c); };
        m_Info.fields.push_back(std::move(f));
        return *this;
    }

    template <class C, class R> TypeBuilder& Method(const char* name, R (C::*fn)()) {
        return Add(name, ArgKind::None, typeid(void),
                   [fn](Behaviour& b, const HookArg&, const void*) { (static_cast<T&>(b).*fn)(); });
    }
    template <class C, class R, class A> TypeBuilder& Method(const char* name, R (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        if constexpr (std::is_same_v<Arg, bool>)
            return Add(name, ArgKind::Bool, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.b); });
        else if constexpr (std::is_same_v<Arg, int>)
            return Add(name, ArgKind::Int, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.i); });
        else if constexpr (std::is_enum_v<Arg>)
            return Add(name, ArgKind::Int, typeid(void), [fn](Behaviour& b, const HookArg& a, const void*) {
                (static_cast<T&>(b).*fn)(static_cast<Arg>(a.i));
            });
        else if constexpr (std::is_same_v<Arg, float>)
            return Add(name, ArgKind::Float, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.f); });
        else if constexpr (std::is_same_v<Arg, std::string>)
            return Add(name, ArgKind::String, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.s); });
        else if constexpr (std::is_same_v<Arg, GameObject*>)
            return Add(name, ArgKind::Object, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.obj.Get()); });
        else if constexpr (std::is_same_v<Arg, Ref<GameObject>>)
            return Add(name, ArgKind::Object, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.obj); });
        else
            return Add(name, ArgKind::Event, typeid(Arg), [fn](Behaviour& b, const HookArg&, const void* ev) {
                if (ev) (static_cast<T&>(b).*fn)(*static_cast<const Arg*>(ev));
            });
    }

private:
    TypeBuilder& Add(const char* name, ArgKind k, std::type_index ev,
                     std::function<void(Behaviour&, const HookArg&, const void*)> call) {
        MethodInfo m;
        m.name = name;
        m.arg = k;
        m.eventType = ev;
        m.call = std::move(call);
        m_Info.methods.push_back(std::move(m));
        return *this;
    }
    TypeInfo& m_Info;
};

template <class T>
void RegisterBehaviourType(TypeRegistry& r, const char* name) {
    TypeInfo& info = r.Add(name, typeid(T));
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Behaviour>(std::make_unique<T>()); };
    info.isInstance = [](const Behaviour& b) { return dynamic_cast<const T*>(&b) != nullptr; };
    TypeBuilder<T> builder(info);
    T::Reflect(builder);
}

} // namespace pb

#define PB_REGISTER_TYPE(T)                                                                                            \
    namespace {                                                                                                        \
    const bool pb_registered_##T = (::pb::TypeRegistry::Enqueue(                                                       \
                                        [](::pb::TypeRegistry& r) { ::pb::RegisterBehaviourType<T>(r, #T); }),         \
                                    true);                                                                             \
    }
