#pragma once
// Internal implementation header: book code includes the public headers of
// platform/data/ instead (see src/platform/README.md).
#include "platform/math/Color.h"
#include <nlohmann/json_fwd.hpp>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace pb {

class Asset;
class Behaviour;
class Object;
struct ObjectId;
struct LoadContext;
class AssetCollector;
struct HookArg;
struct SchemaContext;

using RemapFn = std::function<Object*(ObjectId)>;

// One field of a behaviour type as scene data sees it.
struct FieldInfo {
    std::string name;
    std::string typeName;
    std::string description; // one line, for the scene schema
    // The JSON Schema of the field's value in scene data.
    std::function<nlohmann::json(const SchemaContext&)> schema;
    std::function<void(Behaviour&, const nlohmann::json&, LoadContext&, const std::string& pointer)> read;
    std::function<void(const Behaviour& from, Behaviour& to, const RemapFn&)> copy;
    std::function<void(const nlohmann::json&, AssetCollector&)> collect;
};

enum class ArgKind { None, Bool, Int, Float, String, Object, Event };

// One operation that hook lists may call.
struct MethodInfo {
    std::string name;
    std::string description;
    ArgKind arg = ArgKind::None;
    std::type_index eventType = typeid(void);
    std::function<void(Behaviour&, const HookArg&, const void* event)> call;
};

// A value of a behaviour that animation may drive: a float, a colour or an
// asset (a sprite). Resolved once by name when an animator binds, then set
// through these accessors every frame with no lookup.
enum class PropertyKind { Float, Color, Asset };
struct PropertyInfo {
    std::string name;
    PropertyKind kind = PropertyKind::Float;
    std::type_index assetType = typeid(void); // Asset: the exact asset type it takes
    std::function<float(const Behaviour&)> getFloat;
    std::function<void(Behaviour&, float)> setFloat;
    std::function<Color(const Behaviour&)> getColor;
    std::function<void(Behaviour&, const Color&)> setColor;
    std::function<std::shared_ptr<Asset>(const Behaviour&)> getAsset;
    std::function<void(Behaviour&, const std::shared_ptr<Asset>&)> setAsset;
    // An asset value as scene data gives it (a path, or a sprite's richer
    // form), read and collected the way a field of that asset type is.
    std::function<std::shared_ptr<Asset>(const nlohmann::json&, LoadContext&, const std::string& pointer)> readAsset;
    std::function<void(const nlohmann::json&, AssetCollector&)> collectAsset;
};

// A behaviour type: its name, how to make one, its fields and its callable
// operations, declared once in the type's own Reflect function.
struct TypeInfo {
    std::string name;
    std::string description;
    std::type_index type = typeid(void);
    std::type_index baseType = typeid(void);
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Behaviour>()> create;
    std::function<bool(const Behaviour&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Float, colour and asset fields are properties by themselves; a type declares
    // the others (or a setter that must run) with TypeBuilder::Property.
    std::vector<PropertyInfo> properties;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
    const PropertyInfo* FindProperty(std::string_view n) const;
    bool IsA(const TypeInfo& other) const;
    // Copies every registered field (own and inherited); references into the
    // copied tree are redirected by remap.
    void CopyFields(const Behaviour& from, Behaviour& to, const RemapFn& remap) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index t) const;
    const std::vector<std::unique_ptr<TypeInfo>>& Types() const { return m_Types; }

    TypeInfo& Add(std::string name, std::type_index t);
    // Static registrars queue their registration; it runs on first use, after
    // every static initialiser, so types may name bases registered anywhere.
    static void Enqueue(void (*fn)(TypeRegistry&));

private:
    void Finalize();
    std::vector<std::unique_ptr<TypeInfo>> m_Types;
    bool m_bFinalized = false;
};

} // namespace pb
