/*
 * Turns pointers to a behaviour's members into type-erased closures, so that scene loading,
 * copying, hooks and animation can work on a plain Behaviour without knowing its class.
 * Registration is queued by the macro while statics are initialised; when the registry runs the
 * queued function, it creates the type's entry and hands a builder over it to the type's own
 * Reflect. The builder's calls write straight into that entry and return the builder, so they
 * chain. Fields and methods are appended, while properties are keyed by name and a later one
 * replaces an earlier one, so the order of calls in Reflect matters there.
 */
#pragma once
// Declaring a behaviour type to scene data. In the type's .cpp:
//
//   void Page::Reflect(TypeBuilder<Page>& t) {
//       t.Describe("One page of the book: its picture, narration, neighbours and hooks.")
//           .Field("m_ThisPageID", &Page::m_ThisPageID, "Which page of the book's page list this is.")
//           .Method("SetCanUnload", &Page::SetCanUnload, "Lets the registry unload the page's scene.");
//   }
//   PB_REGISTER_TYPE(Page)
//
// The descriptions (one line each) are what `picturebook --schema` gives an
// author's editor for the type, the field and the hook method.
//
// A type deriving from another registered type names it with t.Base<B>().
//
// Animation drives properties: float, Color and asset fields are properties
// under their field names; a value behind a setter is declared as
//   t.Property("sprite", &Image::sprite, &Image::SetSprite);
#include "platform/data/detail/FieldTraits.h"
#include "platform/data/detail/TypeRegistry.h"
#include <type_traits>

namespace pb {

// The closures made here reach the object by static_cast from Behaviour to T, which checks nothing
// at run time. Whoever calls them must pass an object that really is a T or derives from it; the
// entry's isInstance answers that. The cast also rules out Behaviour as a virtual base of T.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_Info(info) {}

    // Only the type id is stored and nothing is looked up, so the base need not be registered
    // before the deriving type.
    template <class B> TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        m_Info.baseType = typeid(B);
        return *this;
    }

    TypeBuilder& Describe(const char* description) {
        m_Info.description = description;
        return *this;
    }

    // C is deduced apart from T because a pointer to an inherited member has the base's class in
    // its type: &Derived::x is an F Base::* when x is declared in Base. The assert then keeps out
    // members of unrelated classes.
    template <class C, class F> TypeBuilder& Field(const char* name, F C::*member, const char* description = "") {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.typeName = FieldTraits<F>::Name();
        f.description = description;
        f.schema = [](const SchemaContext& c) { return FieldTraits<F>::Schema(c); };
        f.read = [member](Behaviour& b, const json& j, LoadContext& ctx, const std::string& p) {
            FieldTraits<F>::Read(j, static_cast<T&>(b).*member, ctx, p);
        };
        f.copy = [member](const Behaviour& from, Behaviour& to, const RemapFn& r) {
            FieldTraits<F>::Copy(static_cast<const T&>(from).*member, static_cast<T&>(to).*member, r);
        };
        // Works from the JSON alone, so the assets a field names can be gathered before any
        // behaviour exists.
        f.collect = [](const json& j, AssetCollector& c) { FieldTraits<F>::Collect(j, c); };
        m_Info.fields.push_back(std::move(f));
        // A float field lands in both lists, an int or bool field only in fields. The property
        // made here writes the member directly, so a value whose change must have side effects
        // needs a Property call with its setter.
        if constexpr (IsPropertyType<F>::value)
            AddProperty<F>(name, [member](const Behaviour& b) { return static_cast<const T&>(b).*member; },
                           [member](Behaviour& b, const F& v) { static_cast<T&>(b).*member = v; });
        return *this;
    }

    // A value animation may drive through a getter and a setter. V is float,
    // Color or std::shared_ptr<A> for an asset type A.
    template <class C1, class C2, class R, class A>
    TypeBuilder& Property(const char* name, R (C1::*get)() const, void (C2::*set)(A)) {
        // Getter and setter may come from different classes, such as a getter inherited from a
        // base and a setter declared in T.
        static_assert(std::is_base_of_v<C1, T> && std::is_base_of_v<C2, T>);
        using V = std::remove_cvref_t<R>;
        // References and const are stripped first, so a getter returning const Color& pairs with a
        // setter taking Color, but float does not pair with double.
        static_assert(std::is_same_v<V, std::remove_cvref_t<A>>, "getter and setter of one property take one type");
        AddProperty<V>(name, [get](const Behaviour& b) -> V { return (static_cast<const T&>(b).*get)(); },
                       [set](Behaviour& b, const V& v) { (static_cast<T&>(b).*set)(v); });
        return *this;
    }

    // Takes non-const member functions without parameters; whatever they return is dropped.
    template <class C, class R> TypeBuilder& Method(const char* name, R (C::*fn)(), const char* description = "") {
        return Add(name, description, ArgKind::None, typeid(void),
                   [fn](Behaviour& b, const HookArg&, const void*) { (static_cast<T&>(b).*fn)(); });
    }
    // The parameter type, without const and reference, picks which HookArg member is passed on. An
    // enum travels as an int: 2 in the scene data arrives as static_cast<Arg>(2), with no range
    // check. A type that matches no branch is taken for an event, so a method taking double is
    // registered as wanting a double event, not a number.
    template <class C, class R, class A>
    TypeBuilder& Method(const char* name, R (C::*fn)(A), const char* description = "") {
        using Arg = std::remove_cvref_t<A>;
        if constexpr (std::is_same_v<Arg, bool>)
            return Add(name, description, ArgKind::Bool, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.b); });
        else if constexpr (std::is_same_v<Arg, int>)
            return Add(name, description, ArgKind::Int, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.i); });
        else if constexpr (std::is_enum_v<Arg>)
            return Add(
                name, description, ArgKind::Int, typeid(void),
                [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(static_cast<Arg>(a.i)); });
        else if constexpr (std::is_same_v<Arg, float>)
            return Add(name, description, ArgKind::Float, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.f); });
        else if constexpr (std::is_same_v<Arg, std::string>)
            return Add(name, description, ArgKind::String, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.s); });
        else if constexpr (std::is_same_v<Arg, GameObject*>)
            return Add(name, description, ArgKind::Object, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.obj.Get()); });
        else if constexpr (std::is_same_v<Arg, Ref<GameObject>>)
            return Add(name, description, ArgKind::Object, typeid(void),
                       [fn](Behaviour& b, const HookArg& a, const void*) { (static_cast<T&>(b).*fn)(a.obj); });
        else
            return Add(name, description, ArgKind::Event, typeid(Arg),
                       [fn](Behaviour& b, const HookArg&, const void* ev) {
                           // HookList::Invoke passes a null event, and the method is then skipped.
                           // The cast relies on ev pointing to exactly an Arg, which is why its
                           // type id is stored with the method.
                           if (ev) (static_cast<T&>(b).*fn)(*static_cast<const Arg*>(ev));
                       });
    }

private:
    template <class V> struct IsPropertyType : std::bool_constant<std::is_same_v<V, float> || std::is_same_v<V, Color>> {};
    // The check needs A to be a complete type, so the asset's header must be included wherever
    // such a field is reflected.
    template <class A>
    struct IsPropertyType<std::shared_ptr<A>> : std::bool_constant<std::is_base_of_v<Asset, A>> {};

    // Only the accessors that belong to V are filled in, so users of a property go by its kind
    // before calling one.
    template <class V, class G, class S> void AddProperty(const char* name, G get, S set) {
        PropertyInfo pr;
        pr.name = name;
        if constexpr (std::is_same_v<V, float>) {
            pr.kind = PropertyKind::Float;
            pr.getFloat = get;
            pr.setFloat = set;
        } else if constexpr (std::is_same_v<V, Color>) {
            pr.kind = PropertyKind::Color;
            pr.getColor = get;
            pr.setColor = set;
        } else {
            using A = typename V::element_type;
            static_assert(std::is_base_of_v<Asset, A>, "a property is a float, a Color or an asset");
            pr.kind = PropertyKind::Asset;
            pr.assetType = typeid(A);
            pr.getAsset = [get](const Behaviour& b) -> std::shared_ptr<Asset> { return get(b); };
            // Animation hands over assets loaded for exactly this type.
            pr.setAsset = [set](Behaviour& b, const std::shared_ptr<Asset>& a) {
                set(b, std::static_pointer_cast<A>(a));
            };
            // Goes through the same traits as a field of this type, so an asset is written alike
            // in animation data and in a field. The result is null when Read sets nothing.
            pr.readAsset = [](const json& j, LoadContext& ctx, const std::string& p) -> std::shared_ptr<Asset> {
                std::shared_ptr<A> v;
                FieldTraits<std::shared_ptr<A>>::Read(j, v, ctx, p);
                return v;
            };
            pr.collectAsset = [](const json& j, AssetCollector& c) { FieldTraits<std::shared_ptr<A>>::Collect(j, c); };
        }
        // A declared property replaces the field's own of the same name.
        for (auto& e : m_Info.properties)
            if (e.name == pr.name) {
                // The last declaration wins and keeps the earlier one's place: Field("sprite")
                // followed by Property("sprite") leaves one entry, which uses the setter. In the
                // reverse order the direct write would replace the setter.
                e = std::move(pr);
                return;
            }
        m_Info.properties.push_back(std::move(pr));
    }

    TypeBuilder& Add(const char* name, const char* description, ArgKind k, std::type_index ev,
                     std::function<void(Behaviour&, const HookArg&, const void*)> call) {
        MethodInfo m;
        m.name = name;
        m.description = description;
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
    // An abstract type, or one without a default constructor, gets no create function here but is
    // still registered, so it can serve as a base for others.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Behaviour>(std::make_unique<T>()); };
    // True for types derived from T as well, not just for T itself.
    info.isInstance = [](const Behaviour& b) { return dynamic_cast<const T*>(&b) != nullptr; };
    TypeBuilder<T> builder(info);
    T::Reflect(builder);
}

} // namespace pb

// The comma expression turns the Enqueue call into the initialiser of a constant, which makes it
// run during static initialisation. Only queuing there means Reflect does not depend on the order
// in which other source files' statics are set up. T is both pasted into an identifier and turned
// into the registered name, so it must be a plain unqualified name: Page gives pb_registered_Page
// and "Page".
#define PB_REGISTER_TYPE(T)                                                                                            \
    namespace {                                                                                                        \
    const bool pb_registered_##T = (::pb::TypeRegistry::Enqueue(                                                       \
                                        [](::pb::TypeRegistry& r) { ::pb::RegisterBehaviourType<T>(r, #T); }),         \
                                    true);                                                                             \
    }
