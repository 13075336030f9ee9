/*
 * Turns scene text into live objects in two stages. Parsing reads the JSON, lists the assets its
 * component fields name and keeps the document, without creating objects. Instantiate then walks
 * that document with a Builder, which creates the objects and components first and fills in
 * component fields in a second pass, so that a reference can name an object that comes later in
 * the file. The Builder's id map and its set of broken objects are shared with the LoadContext
 * that field readers receive. Content errors are added to a list and the walk goes on, so one run
 * can report several.
 */
#include "platform/data/detail/SceneLoader.h"
#include "platform/data/NearestName.h"
#include "platform/data/detail/FieldTraits.h"
#include "platform/data/detail/JsonReader.h"
#include "platform/core/Scene.h"
#include "platform/core/detail/World.h"
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace pb {

// The Builder keeps pointers into doc while it works, so the document must stay alive and
// unchanged until Instantiate returns.
struct ParsedSceneData {
    json doc;
};

namespace {

// `hidden` gathers what only objects inactive at load name: nothing of them
// is drawn in the scene's first frame.
void CollectAssets(const json& objects, AssetCollector& shown, AssetCollector& hidden, bool bActive) {
    if (!objects.is_array()) return;
    for (auto& o : objects) {
        if (!o.is_object()) continue;
        // An inactive ancestor makes its whole subtree count as hidden, whatever the children say.
        // An "active" that is not a bool counts as active here.
        const bool active = bActive && !(o.contains("active") && o["active"].is_boolean() && !o["active"].get<bool>());
        AssetCollector& out = active ? shown : hidden;
        if (o.contains("components") && o["components"].is_array())
            for (auto& c : o["components"]) {
                // Malformed components, unknown types and unknown fields are passed over silently
                // here; the Builder reports them when the scene is instantiated.
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
                const TypeInfo* t = TypeRegistry::Get().Find(c["type"].get<std::string>());
                if (!t || !c.contains("fields") || !c["fields"].is_object()) continue;
                for (auto it = c["fields"].begin(); it != c["fields"].end(); ++it)
                    if (const FieldInfo* f = t->FindField(it.key())) f->collect(it.value(), out);
            }
        if (o.contains("children")) CollectAssets(o["children"], shown, hidden, active);
    }
}

// Fields waiting for the second pass. `fields` points into the parsed document, and `pointer` is
// its path for error messages.
struct Pending {
    Behaviour* component;
    const json* fields;
    std::string pointer;
};

// These lists feed the name suggestions in error messages. Which keys are accepted is decided by
// the branches in Builder, so a new key has to be added in both places.
const std::vector<std::string> OBJECT_KEYS{"id", "name", "active", "transform", "rect", "children", "components"};
const std::vector<std::string> TRANSFORM_KEYS{"position", "rotation", "scale"};
const std::vector<std::string> COMPONENT_KEYS{"type", "fields", "enabled"};

std::string UnknownKey(const std::string& k, const std::vector<std::string>& known) {
    return "unknown key \"" + k + "\"" + DidYouMean(NearestName(k, known));
}

std::vector<std::string> CreatableTypeNames() {
    std::vector<std::string> v;
    // Types without a create function are left out, so a suggestion does not name one that
    // AddComponent would refuse.
    for (auto& t : TypeRegistry::Get().Types())
        if (t->create) v.push_back(t->name);
    return v;
}

std::vector<std::string> FieldNames(const TypeInfo& type) {
    std::vector<std::string> v;
    // Walks up the base types as well, so inherited fields can be suggested too.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (auto& f : t->fields) v.push_back(f.name);
    return v;
}

// Instantiate initialises this as an aggregate, by position, so the order of the members matters.
// For one scene, Object is called for each root and ApplyFields once after them.
struct Builder {
    LoadContext& ctx;
    std::unordered_map<std::string, GameObject*> ids;
    std::vector<Pending> pending;
    Scene& scene;
    std::unordered_set<const GameObject*> broken;

    void Object(const json& o, Transform* parent, const std::string& p) {
        if (!o.is_object()) {
            ctx.Error(p, "expected an object, found " + JsonTypeName(o));
            return;
        }
        // The name is settled before the other keys because the object is created with it; a name
        // of the wrong type is reported and "Object" is used.
        std::string name = "Object";
        if (o.contains("name")) {
            if (o["name"].is_string()) name = o["name"].get<std::string>();
            else ctx.Error(p + "/name", "expected a string, found " + JsonTypeName(o["name"]));
        }
        GameObject* go = parent ? GameObject::Create(name, parent) : CreateRoot(name);
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& k = it.key();
            const json& v = it.value();
            const std::string kp = p + "/" + k;
            // Components and children are handled after this loop, so a "rect" has added its
            // RectTransform before the listed components are added, and a parent has its
            // components before its children are built.
            if (k == "name" || k == "children" || k == "components") continue;
            if (k == "id") {
                // A refused id leaves the object in the scene. With a duplicate, the first object
                // keeps the id and references go to that one.
                if (!v.is_string() || v.get<std::string>().empty()) {
                    ctx.Error(kp, "expected a non-empty string");
                } else if (!ids.emplace(v.get<std::string>(), go).second) {
                    ctx.Error(kp, "duplicate id \"" + v.get<std::string>() + "\"");
                }
            } else if (k == "active") {
                bool a = true;
                if (FieldTraits<bool>::Read(v, a, ctx, kp)) go->SetActive(a);
            } else if (k == "transform") {
                Transform(v, *go, kp);
            } else if (k == "rect") {
                // A layout rectangle is the RectTransform component's data.
                AddComponent(*go, "RectTransform", &v, kp, true);
            } else {
                ctx.Error(kp, UnknownKey(k, OBJECT_KEYS));
            }
        }
        if (o.contains("components")) {
            const json& cs = o["components"];
            if (!cs.is_array()) {
                ctx.Error(p + "/components", "expected an array, found " + JsonTypeName(cs));
            } else {
                for (size_t i = 0; i < cs.size(); ++i) Component(cs[i], *go, p + "/components/" + std::to_string(i));
            }
        }
        if (o.contains("children")) {
            const json& ch = o["children"];
            if (!ch.is_array()) {
                ctx.Error(p + "/children", "expected an array, found " + JsonTypeName(ch));
            } else {
                for (size_t i = 0; i < ch.size(); ++i) Object(ch[i], &go->GetTransform(), p + "/children/" + std::to_string(i));
            }
        }
    }

    // Create is given no scene here, so the target is made the active scene for the call and the
    // previous one is put back afterwards.
    GameObject* CreateRoot(const std::string& name) {
        Scene* prev = World::Get().ActiveScene();
        World::Get().SetActiveScene(&scene);
        GameObject* go = GameObject::Create(name, nullptr);
        World::Get().SetActiveScene(prev);
        return go;
    }

    // Each key stands alone: a bad value is reported and that part of the transform stays as it
    // was, while the others are still applied.
    void Transform(const json& t, GameObject& go, const std::string& p) {
        if (!t.is_object()) {
            ctx.Error(p, "expected an object, found " + JsonTypeName(t));
            return;
        }
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string kp = p + "/" + it.key();
            if (it.key() == "position") {
                Vec3 v;
                if (FieldTraits<Vec3>::Read(it.value(), v, ctx, kp)) go.GetTransform().SetLocalPosition(v);
            } else if (it.key() == "rotation") {
                Quat q;
                if (FieldTraits<Quat>::Read(it.value(), q, ctx, kp)) go.GetTransform().SetLocalRotation(q);
            } else if (it.key() == "scale") {
                Vec3 v{1, 1, 1};
                // A single number scales evenly: 2 gives {2, 2, 2}.
                if (it.value().is_number()) {
                    float s = 1;
                    if (FieldTraits<float>::Read(it.value(), s, ctx, kp)) go.GetTransform().SetLocalScale({s, s, s});
                } else if (FieldTraits<Vec3>::Read(it.value(), v, ctx, kp)) {
                    // Two entries leave depth unscaled: [2, 3] becomes {2, 3, 1}, whatever the
                    // reader put in z.
                    if (it.value().size() == 2) v.z = 1;
                    go.GetTransform().SetLocalScale(v);
                }
            } else {
                ctx.Error(kp, UnknownKey(it.key(), TRANSFORM_KEYS));
            }
        }
    }

    void Component(const json& c, GameObject& go, const std::string& p) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            ctx.Error(p, "expected {\"type\": \"Name\", \"fields\": {...}}");
            return;
        }
        const json* fields = nullptr;
        bool enabled = true;
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string kp = p + "/" + it.key();
            if (it.key() == "type") continue;
            if (it.key() == "fields") {
                if (it.value().is_object()) fields = &it.value();
                else ctx.Error(kp, "expected an object, found " + JsonTypeName(it.value()));
            } else if (it.key() == "enabled") {
                // The result can be ignored: a failed read reports the error and leaves `enabled`
                // true.
                FieldTraits<bool>::Read(it.value(), enabled, ctx, kp);
            } else {
                ctx.Error(kp, UnknownKey(it.key(), COMPONENT_KEYS));
            }
        }
        Behaviour* b = AddComponent(go, c["type"].get<std::string>(), fields, p, false);
        // b is null when the type was refused. A disabled component still gets its fields in
        // ApplyFields.
        if (b && !enabled) b->SetEnabled(false);
    }

    // `fieldsArePointer` says that p already leads to the fields, as in "/objects/0/rect".
    // Otherwise p leads to the component, and "/type" or "/fields" is appended, as in
    // "/objects/0/components/1/type".
    Behaviour* AddComponent(GameObject& go, const std::string& typeName, const json* fields, const std::string& p,
                            bool fieldsArePointer) {
        const TypeInfo* t = TypeRegistry::Get().Find(typeName);
        if (!t) {
            ctx.Error(fieldsArePointer ? p : p + "/type",
                      "unknown type \"" + typeName + "\"" + DidYouMean(NearestName(typeName, CreatableTypeNames())));
            // Marked so that a later failure to find a component on this object can be treated as
            // a result of this error. A known type that cannot be created does not mark it.
            broken.insert(&go);
            return nullptr;
        }
        if (!t->create) {
            ctx.Error(fieldsArePointer ? p : p + "/type", "type \"" + typeName + "\" cannot be created from data");
            return nullptr;
        }
        Behaviour* b = go.AddComponent(*t);
        if (fields) pending.push_back({b, fields, fieldsArePointer ? p : p + "/fields"});
        return b;
    }

    // Must run after every root has been built: by then `ids` is complete, and a reference from
    // the first object to the last can be resolved. Components are filled in the order they were
    // added, parents before children.
    void ApplyFields() {
        for (auto& pf : pending) {
            const TypeInfo* t = pf.component->GetTypeInfo();
            // Component queues nothing but objects, so this catches a "rect" of another type.
            if (!pf.fields->is_object()) {
                ctx.Error(pf.pointer, "expected an object, found " + JsonTypeName(*pf.fields));
                continue;
            }
            for (auto it = pf.fields->begin(); it != pf.fields->end(); ++it) {
                const FieldInfo* f = t->FindField(it.key());
                const std::string fp = pf.pointer + "/" + it.key();
                if (!f) {
                    ctx.Error(fp, "type " + t->name + " has no field \"" + it.key() + "\"" +
                                      DidYouMean(NearestName(it.key(), FieldNames(*t))));
                    continue;
                }
                f->read(*pf.component, it.value(), ctx, fp);
            }
        }
    }
};

} // namespace

bool SceneLoader::ParseJson(std::string_view text, const std::string& file, json& out, ContentErrors& errors) {
    return JsonReader::Parse(text, file, out, errors);
}

ParsedScene SceneLoader::ParseText(std::string_view text, std::string fileLabel) {
    ParsedScene out;
    out.file = std::move(fileLabel);
    json doc;
    if (!ParseJson(text, out.file, doc, out.errors)) return out;
    if (!doc.is_object()) {
        out.errors.Add(out.file, "", "expected a JSON object with \"objects\"");
        return out;
    }
    AssetCollector shown, hidden;
    if (doc.contains("objects")) CollectAssets(doc["objects"], shown, hidden, true);
    // Assets of active objects come first, then those that hidden objects alone name. With A shown
    // and A and B hidden, `assets` is A, B and `hiddenAtLoad` is B.
    out.assets = shown.Keys();
    for (const AssetKey& k : hidden.Keys())
        if (std::find(shown.Keys().begin(), shown.Keys().end(), k) == shown.Keys().end()) {
            out.assets.push_back(k);
            out.hiddenAtLoad.push_back(k);
        }
    // Set last: a text refused above returns with its errors and no data.
    out.data = std::make_shared<ParsedSceneData>();
    out.data->doc = std::move(doc);
    return out;
}

ParsedScene SceneLoader::ParseFile(std::string_view sceneName) {
    std::string rel = ScenePath(sceneName);
    std::vector<uint8_t> bytes;
    std::string err;
    if (!Assets::ReadFile(rel, bytes, err)) {
        ParsedScene out;
        out.name = std::string(sceneName);
        out.file = rel;
        out.errors.Add(rel, "", "cannot load scene \"" + std::string(sceneName) + "\": " + err);
        return out;
    }
    ParsedScene out = ParseText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), rel);
    out.name = std::string(sceneName);
    return out;
}

void SceneLoader::Instantiate(const ParsedScene& parsed, Scene& into, ContentErrors& errors, bool checkOnly) {
    // A failed parse creates nothing and adds nothing to `errors`; its own errors stay in
    // `parsed`.
    if (!parsed.IsOk()) return;
    LoadContext ctx;
    ctx.file = parsed.file;
    ctx.errors = &errors;
    ctx.checkOnly = checkOnly;
    Builder b{ctx, {}, {}, into, {}};
    // The context and the Builder refer to each other, so these pointers can be set only once the
    // Builder exists. The map is still empty here and fills as objects are created.
    ctx.ids = &b.ids;
    ctx.broken = &b.broken;
    const json& doc = parsed.data->doc;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        // "$schema" names the scene schema for an editor that reads it.
        if (it.key() != "objects" && it.key() != "comment" && it.key() != "$schema")
            ctx.Error("/" + it.key(), UnknownKey(it.key(), {"objects", "comment", "$schema"}));
    // A scene without "objects" is accepted and adds nothing.
    if (!doc.contains("objects")) return;
    const json& objs = doc["objects"];
    if (!objs.is_array()) {
        ctx.Error("/objects", "expected an array, found " + JsonTypeName(objs));
        return;
    }
    for (size_t i = 0; i < objs.size(); ++i) b.Object(objs[i], nullptr, "/objects/" + std::to_string(i));
    b.ApplyFields();
}

} // namespace pb
