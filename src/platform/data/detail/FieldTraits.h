#pragma once
// Internal implementation header: book code includes the public headers of
// platform/data/ instead (see src/platform/README.md).
// How each kind of field is read from scene data, written to the state dump,
// copied when a template is instantiated, and searched for assets to preload.
#include "platform/data/Asset.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/EnumTable.h"
#include "platform/data/HookList.h"
#include "platform/data/detail/LoadContext.h"
#include "platform/data/detail/SchemaContext.h"
#include "platform/data/detail/TypeRegistry.h"
#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Rect.h"
#include "platform/math/Vec.h"
#include <nlohmann/json.hpp>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace pb {

using json = nlohmann::json;

// Whether a JSON number reads as an int, or as a float, without overflow.
bool FitsInt(const json& j);
bool FitsFloat(const json& j);
bool ReadFloatArray(const json& j, float* out, size_t n, LoadContext& ctx, const std::string& ptr, const char* what);

// The JSON Schema pieces of scene data (SceneSchema.cpp): a value of an
// enumeration, a reference to an object or a component usable as `want`, an
// asset path of a type (the book's own files when the context knows them),
// a hook list.
json EnumSchema(const EnumTable& table);
json ReferenceSchema(std::type_index want);
json AssetPathSchema(std::type_index type, const SchemaContext& ctx);
json HookListSchema();
json NumberArraySchema(size_t minItems, size_t maxItems);

template <class T, class Enable = void>
struct FieldTraits; // a field of an unsupported type fails to compile here

template <class T>
struct BasicFieldTraits {
    static void Copy(const T& from, T& to, const RemapFn&) { to = from; }
    static void Collect(const json&, AssetCollector&) {}
};

template <>
struct FieldTraits<bool> : BasicFieldTraits<bool> {
    static const char* Name() { return "bool"; }
    static json Schema(const SchemaContext&) { return {{"type", "boolean"}}; }
    static bool Read(const json& j, bool& v, LoadContext& ctx, const std::string& p) {
        if (!j.is_boolean()) {
            ctx.Error(p, "expected a bool, found " + JsonTypeName(j));
            return false;
        }
        v = j.get<bool>();
        return true;
    }
};

template <>
struct FieldTraits<int> : BasicFieldTraits<int> {
    static const char* Name() { return "int"; }
    static json Schema(const SchemaContext&) { return {{"type", "integer"}}; }
    // Refused when the number does not fit an int.
    static bool Read(const json& j, int& v, LoadContext& ctx, const std::string& p);
};

template <>
struct FieldTraits<float> : BasicFieldTraits<float> {
    static const char* Name() { return "float"; }
    static json Schema(const SchemaContext&) { return {{"type", "number"}}; }
    // Refused when the number is beyond a float's range.
    static bool Read(const json& j, float& v, LoadContext& ctx, const std::string& p);
};

template <>
struct FieldTraits<std::string> : BasicFieldTraits<std::string> {
    static const char* Name() { return "string"; }
    static json Schema(const SchemaContext&) { return {{"type", "string"}}; }
    static bool Read(const json& j, std::string& v, LoadContext& ctx, const std::string& p) {
        if (!j.is_string()) {
            ctx.Error(p, "expected a string, found " + JsonTypeName(j));
            return false;
        }
        v = j.get<std::string>();
        return true;
    }
};

template <>
struct FieldTraits<Vec2> : BasicFieldTraits<Vec2> {
    static const char* Name() { return "Vec2"; }
    static json Schema(const SchemaContext&) { return NumberArraySchema(2, 2); }
    static bool Read(const json& j, Vec2& v, LoadContext& ctx, const std::string& p) {
        float f[2];
        if (!ReadFloatArray(j, f, 2, ctx, p, "[x, y]")) return false;
        v = {f[0], f[1]};
        return true;
    }
};

template <>
struct FieldTraits<Vec3> : BasicFieldTraits<Vec3> {
    static const char* Name() { return "Vec3"; }
    static json Schema(const SchemaContext&) { return NumberArraySchema(2, 3); }
    static bool Read(const json& j, Vec3& v, LoadContext& ctx, const std::string& p);
};

// Euler angles in degrees [x, y, z], or a quaternion [x, y, z, w].
template <>
struct FieldTraits<Quat> : BasicFieldTraits<Quat> {
    static const char* Name() { return "rotation"; }
    static json Schema(const SchemaContext&) {
        return {{"anyOf", json::array({{{"type", "number"}}, NumberArraySchema(3, 4)})}};
    }
    static bool Read(const json& j, Quat& v, LoadContext& ctx, const std::string& p);
};

// [r, g, b] or [r, g, b, a] from 0 to 1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Color> : BasicFieldTraits<Color> {
    static const char* Name() { return "Color"; }
    static json Schema(const SchemaContext&) {
        return {{"anyOf", json::array({{{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}},
                                       NumberArraySchema(3, 4)})}};
    }
    static bool Read(const json& j, Color& v, LoadContext& ctx, const std::string& p);
};

template <>
struct FieldTraits<Rect> : BasicFieldTraits<Rect> {
    static const char* Name() { return "Rect"; }
    static json Schema(const SchemaContext&) { return NumberArraySchema(4, 4); }
    static bool Read(const json& j, Rect& v, LoadContext& ctx, const std::string& p) {
        float f[4];
        if (!ReadFloatArray(j, f, 4, ctx, p, "[x, y, width, height]")) return false;
        v = {f[0], f[1], f[2], f[3]};
        return true;
    }
};

// "unknown enum name "X"", or for content's names "no page "X" in book.json
// /pages", with the nearest known name.
std::string UnknownEnumName(const EnumTable& table, const std::string& name);

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { PbEnumTable(static_cast<E*>(nullptr)); };

// Enumerations by name ("BOTTOM_RIGHT") or by number.
template <class E>
struct FieldTraits<E, std::enable_if_t<NamedEnum<E>>> : BasicFieldTraits<E> {
    static const char* Name() { return "enum"; }
    static json Schema(const SchemaContext&) { return EnumSchema(Table()); }
    static const EnumTable& Table() { return PbEnumTable(static_cast<E*>(nullptr)); }
    static bool Read(const json& j, E& v, LoadContext& ctx, const std::string& p) {
        int value = 0;
        if (j.is_string()) {
            if (!Table().FromName(j.get<std::string>(), value)) {
                if (Table().IsWithdrawn(j.get<std::string>())) ctx.FollowOn(p, UnknownEnumName(Table(), j.get<std::string>()));
                else ctx.Error(p, UnknownEnumName(Table(), j.get<std::string>()));
                return false;
            }
        } else if (j.is_number_integer() && Table().IsContentDefined()) {
            ctx.Error(p, "a " + Table().What() + " is given by its name (" + Table().ListedIn() + "), not a number");
            return false;
        } else if (j.is_number_integer()) {
            if (!FieldTraits<int>::Read(j, value, ctx, p)) return false;
            if (!Table().IsValue(value)) {
                ctx.Error(p, "no enum value " + std::to_string(value));
                return false;
            }
        } else {
            ctx.Error(p, "expected an enum name, found " + JsonTypeName(j));
            return false;
        }
        v = static_cast<E>(value);
        return true;
    }
};

// Resolves "#id" or "#id:TypeName" within the scene being loaded.
Object* ResolveReference(const json& j, std::type_index want, const std::function<Object*(GameObject*)>& pick,
                         const char* wantName, LoadContext& ctx, const std::string& p, bool& ok);

template <class T>
struct FieldTraits<Ref<T>> {
    static const char* Name() { return "reference"; }
    static json Schema(const SchemaContext&) { return ReferenceSchema(typeid(T)); }
    static bool Read(const json& j, Ref<T>& v, LoadContext& ctx, const std::string& p) {
        bool ok = true;
        Object* o = ResolveReference(
            j, typeid(T),
            [](GameObject* go) -> Object* {
                if constexpr (std::is_same_v<T, GameObject>) return go;
                else if constexpr (std::is_same_v<T, Transform>) return &go->GetTransform();
                else return go->GetComponent<T>();
            },
            typeid(T).name(), ctx, p, ok);
        if (!ok) return false;
        if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) v = static_cast<T*>(o);
        else v = o ? dynamic_cast<T*>(static_cast<Behaviour*>(o)) : nullptr;
        return true;
    }
    static void Copy(const Ref<T>& from, Ref<T>& to, const RemapFn& remap) {
        Object* o = remap ? remap(from.Id()) : nullptr;
        to = o ? static_cast<T*>(o) : from.Get();
    }
    static void Collect(const json&, AssetCollector&) {}
};

// An asset type whose scene-data form is richer than a path (a sprite, a
// render texture) describes it for the schema itself.
template <class A>
concept SchemaOwnAsset = requires(const SchemaContext& c) {
    { A::FieldSchema(c) } -> std::same_as<json>;
};

template <class A>
concept CustomAssetField = requires(const json& j, LoadContext& c, const std::string& p, AssetCollector& col) {
    { A::ReadField(j, c, p) } -> std::same_as<std::shared_ptr<A>>;
    A::CollectField(j, col);
};

// Assets by path relative to the content root. An asset type may read a
// richer form itself (a sprite: texture, rectangle, pivot) through ReadField.
template <class A>
struct FieldTraits<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static const char* Name() { return "asset"; }
    static json Schema(const SchemaContext& ctx) {
        json path = AssetPathSchema(typeid(A), ctx);
        if constexpr (SchemaOwnAsset<A>) path = A::FieldSchema(ctx);
        return {{"anyOf", json::array({path, {{"type", "null"}}})}};
    }
    static bool Read(const json& j, std::shared_ptr<A>& v, LoadContext& ctx, const std::string& p) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if constexpr (CustomAssetField<A>) {
            size_t before = ctx.errors ? ctx.errors->Size() : 0;
            v = A::ReadField(j, ctx, p);
            return !ctx.errors || ctx.errors->Size() == before;
        } else {
            if (!j.is_string()) {
                ctx.Error(p, "expected an asset path, found " + JsonTypeName(j));
                return false;
            }
            std::string err;
            const std::string path = j.get<std::string>();
            if (ctx.checkOnly) {
                v = nullptr;
                if (!Assets::Verify(typeid(A), path, err)) {
                    ctx.Error(p, err);
                    return false;
                }
                return true;
            }
            v = Assets::Load<A>(path, err);
            if (!v) {
                ctx.Error(p, err.empty() ? "cannot load asset \"" + path + "\"" : err);
                return false;
            }
            return true;
        }
    }
    static void Copy(const std::shared_ptr<A>& from, std::shared_ptr<A>& to, const RemapFn&) { to = from; }
    static void Collect(const json& j, AssetCollector& c) {
        if constexpr (CustomAssetField<A>) A::CollectField(j, c);
        else if (j.is_string()) c.Add(typeid(A), j.get<std::string>());
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static const char* Name() { return "array"; }
    static json Schema(const SchemaContext& c) { return {{"type", "array"}, {"items", FieldTraits<T>::Schema(c)}}; }
    static bool Read(const json& j, std::vector<T>& v, LoadContext& ctx, const std::string& p) {
        if (!j.is_array()) {
            ctx.Error(p, "expected an array, found " + JsonTypeName(j));
            return false;
        }
        v.clear();
        v.resize(j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) ok = FieldTraits<T>::Read(j[i], v[i], ctx, p + "/" + std::to_string(i)) && ok;
        return ok;
    }
    static void Copy(const std::vector<T>& from, std::vector<T>& to, const RemapFn& r) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) FieldTraits<T>::Copy(from[i], to[i], r);
    }
    static void Collect(const json& j, AssetCollector& c) {
        if (j.is_array())
            for (auto& e : j) FieldTraits<T>::Collect(e, c);
    }
};

// Fixed-size arrays: the data may give fewer entries (the rest keep their
// defaults) but not more.
template <class T, size_t N>
struct FieldTraits<std::array<T, N>> {
    static const char* Name() { return "array"; }
    static json Schema(const SchemaContext& c) {
        return {{"type", "array"}, {"items", FieldTraits<T>::Schema(c)}, {"maxItems", N}};
    }
    static bool Read(const json& j, std::array<T, N>& v, LoadContext& ctx, const std::string& p) {
        if (!j.is_array()) {
            ctx.Error(p, "expected an array, found " + JsonTypeName(j));
            return false;
        }
        if (j.size() > N) {
            ctx.Error(p, "expected at most " + std::to_string(N) + " entries, found " + std::to_string(j.size()));
            return false;
        }
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) ok = FieldTraits<T>::Read(j[i], v[i], ctx, p + "/" + std::to_string(i)) && ok;
        return ok;
    }
    static void Copy(const std::array<T, N>& from, std::array<T, N>& to, const RemapFn& r) {
        for (size_t i = 0; i < N; ++i) FieldTraits<T>::Copy(from[i], to[i], r);
    }
    static void Collect(const json& j, AssetCollector& c) {
        if (j.is_array())
            for (auto& e : j) FieldTraits<T>::Collect(e, c);
    }
};

// A table by an enumeration's values, written as an object keyed by their
// names ({"BED": "#slot-bed"}): a value left out has no entry. Its entries do
// not move when the enumeration's values do (a content list that grows).
template <class E, class T>
struct FieldTraits<std::map<E, T>, std::enable_if_t<NamedEnum<E>>> {
    static const char* Name() { return "table"; }
    static json Schema(const SchemaContext& c) {
        return {{"type", "object"},
                {"propertyNames", FieldTraits<E>::Schema(c)},
                {"additionalProperties", FieldTraits<T>::Schema(c)}};
    }
    static bool Read(const json& j, std::map<E, T>& v, LoadContext& ctx, const std::string& p) {
        if (!j.is_object()) {
            ctx.Error(p, "expected an object keyed by name, found " + JsonTypeName(j));
            return false;
        }
        v.clear();
        bool ok = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string kp = p + "/" + it.key();
            E key{};
            if (!FieldTraits<E>::Read(json(it.key()), key, ctx, kp)) {
                ok = false;
                continue;
            }
            ok = FieldTraits<T>::Read(it.value(), v[key], ctx, kp) && ok;
        }
        return ok;
    }
    static void Copy(const std::map<E, T>& from, std::map<E, T>& to, const RemapFn& r) {
        to.clear();
        for (auto& [key, value] : from) FieldTraits<T>::Copy(value, to[key], r);
    }
    static void Collect(const json& j, AssetCollector& c) {
        if (j.is_object())
            for (auto& e : j) FieldTraits<T>::Collect(e, c);
    }
};

bool ReadHookList(const json& j, HookList& v, LoadContext& ctx, const std::string& p);
void CopyHookList(const HookList& from, HookList& to, const RemapFn& r);

// [{"target": "#id" | "#id:Type" | "@Type", "method": "Name", "arg": value}]
template <class H>
struct FieldTraits<H, std::enable_if_t<std::is_base_of_v<HookList, H>>> {
    static const char* Name() { return "hook list"; }
    static json Schema(const SchemaContext&) { return HookListSchema(); }
    static bool Read(const json& j, H& v, LoadContext& ctx, const std::string& p) { return ReadHookList(j, v, ctx, p); }
    static void Copy(const H& from, H& to, const RemapFn& r) { CopyHookList(from, to, r); }
    static void Collect(const json&, AssetCollector&) {}
};

} // namespace pb
