/*
 * Turns the registered behaviour types into a draft-07 JSON Schema that scene files can be checked
 * against. Build writes a definition for each creatable type from its fields, then links a
 * component's "type" value to the matching definition, and puts fixed definitions of component,
 * transform and object around them. The schema of a single field comes from that field's own
 * function, which gets the book's context. The functions for number arrays, enumerations,
 * references, asset paths and hook lists return self-contained fragments, while the
 * "#/definitions/..." links made in Build resolve only inside the document it returns.
 */
#include "platform/data/detail/SceneSchema.h"
#include "platform/data/detail/FieldTraits.h"
#include "platform/data/detail/TypeRegistry.h"
#include <algorithm>

namespace pb {
namespace {

// Sorting by name keeps the output the same whatever order the types were registered in. The
// pointers belong to the registry. Types without a create function, such as bases that scene data
// can't make, are left out when creatableOnly is set.
std::vector<const TypeInfo*> SortedTypes(bool creatableOnly) {
    std::vector<const TypeInfo*> v;
    for (auto& t : TypeRegistry::Get().Types())
        if (!creatableOnly || t->create) v.push_back(t.get());
    std::sort(v.begin(), v.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return v;
}

// Joins the names into a regular expression's alternation, such as "A|B". The names go in
// unescaped, so a type name must not hold characters that mean something in a pattern.
std::string Alternatives(const std::vector<const TypeInfo*>& types) {
    std::string s;
    for (const TypeInfo* t : types) s += (s.empty() ? "" : "|") + t->name;
    return s;
}

// Fields of a type and of its bases, the type's own first.
std::vector<const FieldInfo*> AllFields(const TypeInfo& type) {
    // The order matters: TypeFields keeps the first field it meets of a given name.
    std::vector<const FieldInfo*> v;
    for (const TypeInfo* t = &type; t; t = t->base)
        for (auto& f : t->fields) v.push_back(&f);
    return v;
}

json TypeFields(const TypeInfo& type, const SchemaContext& ctx) {
    json props = json::object();
    for (const FieldInfo* f : AllFields(type)) {
        if (props.contains(f->name)) continue; // a type's own field hides its base's
        // A field without a schema function gets an empty schema, which accepts any value.
        json p = f->schema ? f->schema(ctx) : json::object();
        // The registered description replaces one that the field's schema function may have put
        // there, such as the general text of ReferenceSchema.
        if (!f->description.empty()) p["description"] = f->description;
        props[f->name] = std::move(p);
    }
    // Refusing additional properties is what makes a misspelt field name show up as an error.
    json t = {{"type", "object"}, {"properties", std::move(props)}, {"additionalProperties", false}};
    if (!type.description.empty()) t["description"] = type.description;
    return t;
}

json Described(json schema, const char* description) {
    schema["description"] = description;
    return schema;
}

} // namespace

json NumberArraySchema(size_t minItems, size_t maxItems) {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", minItems}, {"maxItems", maxItems}};
}

// A fixed enumeration accepts its names and its numbers; one defined by content accepts names
// alone, or any identifier while its table has at most one entry.
json EnumSchema(const EnumTable& table) {
    json values = json::array();
    for (auto& [name, value] : table.Entries()) values.push_back(name);
    if (table.IsContentDefined()) {
        // Without a book there is no list to name: any name, checked by the checker.
        if (values.size() <= 1) return {{"type", "string"}, {"pattern", "^[A-Za-z][A-Za-z0-9_]*$"}};
        return {{"enum", std::move(values)}};
    }
    // The numbers follow the names in one list: entries A = 0 and B = 1 give ["A", "B", 0, 1].
    for (auto& [name, value] : table.Entries()) values.push_back(value);
    return {{"enum", std::move(values)}};
}

// Accepts null, "#id" or "#id:Type". When the wanted type is registered, the names allowed after
// the colon are that type and those derived from it; when it isn't, every registered type may be
// named.
json ReferenceSchema(std::type_index want) {
    const TypeInfo* w = TypeRegistry::Get().Find(want);
    std::vector<const TypeInfo*> usable;
    // Types that can't be created are included, so a reference may name a base type.
    for (const TypeInfo* t : SortedTypes(false))
        if (!w || t->IsA(*w)) usable.push_back(t);
    // A pattern applies to strings alone, so null passes it. The id may not contain a colon,
    // because the colon starts the type name.
    return {{"type", json::array({"string", "null"})},
            {"pattern", "^#[^:]+(:(" + Alternatives(usable) + "))?$"},
            {"description",
             std::string("\"#id\" of an object in this scene") + (w ? ", or \"#id:Type\"; it must carry a " + w->name
                                                                    : ", or \"#id:Type\" for one of its components")}};
}

json AssetPathSchema(std::type_index type, const SchemaContext& ctx) {
    json s = {{"type", "string"}};
    // Without a list of files for this asset type, any string is accepted.
    if (const std::vector<std::string>* files = ctx.FilesFor(type)) s["enum"] = *files;
    return s;
}

// The method list is shared by all targets: the schema doesn't tie a method to the type its target
// names.
json HookListSchema() {
    std::vector<std::string> methods, descriptions;
    for (const TypeInfo* t : SortedTypes(false))
        for (auto& m : t->methods)
            if (std::find(methods.begin(), methods.end(), m.name) == methods.end()) {
                // The two lists must grow together, since a description belongs to the name at the
                // same position. A name that several types share is listed once, with the
                // description from the first type in name order.
                methods.push_back(m.name);
                descriptions.push_back(t->name + ": " + m.description);
            }
    const std::string types = Alternatives(SortedTypes(false));
    json call = {
        {"type", "object"},
        {"required", {"target", "method"}},
        {"additionalProperties", false},
        {"properties",
         {{"target",
           {{"type", "string"},
            {"pattern", "^(#[^:]+(:(" + types + "))?|@(" + types + "))$"},
            {"description", "\"#id\" of an object in this scene, \"#id:Type\", or \"@Type\" for the one live "
                            "object of that type"}}},
          {"method", {{"enum", methods}, {"enumDescriptions", descriptions}, {"description", "The operation to call"}}},
          {"arg", {{"description", "The operation's argument, when it takes one"}}}}}};
    return {{"type", "array"},
            {"items", std::move(call)},
            {"description", "Calls made in order: [{\"target\": \"#id\", \"method\": \"Name\"}]"}};
}

json SceneSchema::Build(const SchemaContext& book, const std::string& bookTitle) {
    json defs = json::object();
    std::vector<const TypeInfo*> creatable = SortedTypes(true);
    json typeNames = json::array(), typeDescriptions = json::array(), cases = json::array();
    for (const TypeInfo* t : creatable) {
        // The "type." prefix keeps type names apart from the fixed definitions "component",
        // "transform" and "object".
        defs["type." + t->name] = TypeFields(*t, book);
        typeNames.push_back(t->name);
        typeDescriptions.push_back(t->description);
        // When "type" equals this name, "fields" must match this type's definition. The condition
        // also requires "type", because "properties" passes when the property is absent, and a
        // component without a type would then have to satisfy every case at once.
        cases.push_back({{"if", {{"properties", {{"type", {{"const", t->name}}}}}, {"required", {"type"}}}},
                         {"then", {{"properties", {{"fields", {{"$ref", "#/definitions/type." + t->name}}}}}}}});
    }
    // Here "fields" is just an object; the cases under "allOf" narrow it to the fields of the
    // chosen type.
    defs["component"] = {
        {"type", "object"},
        {"description", "A behaviour on the object: its type and the fields scene data sets"},
        {"required", {"type"}},
        {"additionalProperties", false},
        {"properties",
         {{"type",
           {{"enum", typeNames}, {"enumDescriptions", typeDescriptions}, {"description", "The behaviour's type"}}},
          {"enabled", Described({{"type", "boolean"}}, "false: created switched off")},
          {"fields", Described({{"type", "object"}}, "The fields to set; those left out keep their defaults")}}},
        {"allOf", std::move(cases)}};
    defs["transform"] = {
        {"type", "object"},
        {"description", "Where the object is, relative to its parent"},
        {"additionalProperties", false},
        {"properties",
         {{"position", Described(NumberArraySchema(2, 3), "[x, y] or [x, y, z]")},
          {"rotation",
           Described(FieldTraits<Quat>::Schema(book), "Degrees about z, Euler angles [x, y, z], or a quaternion")},
          {"scale", Described({{"anyOf", json::array({{{"type", "number"}}, NumberArraySchema(2, 3)})}},
                              "One number for all axes, or [x, y] or [x, y, z]")}}}};
    // Without a registered RectTransform the rectangle may be any object, so the schema holds no
    // link to a missing definition.
    json rect = TypeRegistry::Get().Find("RectTransform") ? json{{"$ref", "#/definitions/type.RectTransform"}}
                                                          : json{{"type", "object"}};
    rect["description"] = "The object's layout rectangle (a user-interface object)";
    // The definition refers to itself through "children", which allows nesting to any depth.
    defs["object"] = {
        {"type", "object"},
        {"description", "An object of the scene"},
        {"additionalProperties", false},
        {"properties",
         {{"id", Described({{"type", "string"}, {"minLength", 1}}, "What \"#id\" references in this scene name")},
          {"name", Described({{"type", "string"}}, "The object's name, as paths and the state dump show it")},
          {"active", Described({{"type", "boolean"}}, "false: created switched off")},
          {"transform", {{"$ref", "#/definitions/transform"}}},
          {"rect", std::move(rect)},
          {"children",
           Described({{"type", "array"}, {"items", {{"$ref", "#/definitions/object"}}}}, "Objects under this one")},
          {"components", Described({{"type", "array"}, {"items", {{"$ref", "#/definitions/component"}}}},
                                   "The behaviours on the object")}}}};
    // The root refuses unknown properties, so "$schema" has to be listed for a scene file to be
    // able to name its own schema.
    return {{"$schema", "http://json-schema.org/draft-07/schema#"},
            {"title", bookTitle.empty() ? "A picture book's scene" : "A scene of " + bookTitle},
            {"description", "A scene file of a picture book (scenes/*.json): its objects, their components and fields"},
            {"type", "object"},
            {"additionalProperties", false},
            {"properties",
             {{"$schema", Described({{"type", "string"}}, "This schema, for editors")},
              {"comment", Described({{"type", "string"}}, "Free text for the scene's authors")},
              {"objects", Described({{"type", "array"}, {"items", {{"$ref", "#/definitions/object"}}}},
                                    "The scene's root objects")}}},
            {"definitions", std::move(defs)}};
}

} // namespace pb
