/*
 * Turns scene JSON into field values (numbers, vectors, rotations, colours, object references and
 * hook lists) and reports what does not fit at its JSON path. The float reader carries the vector
 * types: ReadFloatArray passes each element through it, and the Vec3, Quat and Color readers build
 * on that. ResolveReference and ReadHookList share ParseRef and look ids up in the LoadContext, so
 * the objects they name must be known to it before these run. Types and methods come from
 * TypeRegistry, and a misspelt name is answered with a near one from the names possible at that
 * place.
 */
#include "platform/data/detail/FieldTraits.h"
#include "platform/core/detail/World.h"
#include "platform/data/NearestName.h"
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pb {

// The wording follows the stored kind, not the value: 3 is "an integer" but 3.0 is "a number",
// which is why the int reader refuses 3.0.
std::string JsonTypeName(const json& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a bool";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a value";
    }
}

// A table defined by content names the place where its entries are listed, so the reader of the
// message knows where to add or look up the name; other tables get only the general message and
// the hint.
std::string UnknownEnumName(const EnumTable& table, const std::string& name) {
    const std::string hint = DidYouMean(NearestName(name, table.Names()));
    if (table.IsContentDefined()) return "no " + table.What() + " \"" + name + "\" in " + table.ListedIn() + hint;
    return "unknown enum name \"" + name + "\"" + hint;
}

// Unsigned values are tested first and as uint64_t. Read as int64_t, 18446744073709551615 would
// become -1 and pass the range test below.
bool FitsInt(const json& j) {
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
    return j.is_number_integer() && j.get<int64_t>() >= std::numeric_limits<int>::min() &&
           j.get<int64_t>() <= std::numeric_limits<int>::max();
}

// The comparison is made in double, before any narrowing: 1e39 is refused here, whereas converting
// it to float would be undefined.
bool FitsFloat(const json& j) { return j.is_number() && std::fabs(j.get<double>()) <= std::numeric_limits<float>::max(); }

bool FieldTraits<int>::Read(const json& j, int& v, LoadContext& ctx, const std::string& p) {
    if (!j.is_number_integer()) {
        ctx.Error(p, "expected an integer, found " + JsonTypeName(j));
        return false;
    }
    if (!FitsInt(j)) {
        ctx.Error(p, "the integer " + j.dump() + " is out of range (" + std::to_string(std::numeric_limits<int>::min()) +
                         " to " + std::to_string(std::numeric_limits<int>::max()) + ")");
        return false;
    }
    v = j.get<int>();
    return true;
}

bool FieldTraits<float>::Read(const json& j, float& v, LoadContext& ctx, const std::string& p) {
    if (!j.is_number()) {
        ctx.Error(p, "expected a number, found " + JsonTypeName(j));
        return false;
    }
    if (!FitsFloat(j)) {
        ctx.Error(p, "the number " + j.dump() + " is too large (a float reaches about 3.4e38)");
        return false;
    }
    v = static_cast<float>(j.get<double>());
    return true;
}

// Needs exactly n elements and stops at the first bad one, reporting it under its index (p + "/1"
// for the second). Elements read before that are already written to out, so the callers pass a
// local buffer and set their value only on success.
bool ReadFloatArray(const json& j, float* out, size_t n, LoadContext& ctx, const std::string& p, const char* what) {
    if (!j.is_array() || j.size() != n) {
        ctx.Error(p, std::string("expected ") + what + ", found " + JsonTypeName(j));
        return false;
    }
    for (size_t i = 0; i < n; ++i)
        if (!FieldTraits<float>::Read(j[i], out[i], ctx, p + "/" + std::to_string(i))) return false;
    return true;
}

bool FieldTraits<Vec3>::Read(const json& j, Vec3& v, LoadContext& ctx, const std::string& p) {
    // Two numbers are taken as x and y with z at 0, so [3, 4] gives (3, 4, 0). Every other shape
    // falls through to the three-element read, which also words the error.
    if (j.is_array() && j.size() == 2) {
        float f[2];
        if (!ReadFloatArray(j, f, 2, ctx, p, "[x, y, z]")) return false;
        v = {f[0], f[1], 0};
        return true;
    }
    float f[3];
    if (!ReadFloatArray(j, f, 3, ctx, p, "[x, y, z]")) return false;
    v = {f[0], f[1], f[2]};
    return true;
}

bool FieldTraits<Quat>::Read(const json& j, Quat& v, LoadContext& ctx, const std::string& p) {
    // A lone number is a turn about z in degrees: 90 gives the same rotation as [0, 0, 90].
    if (j.is_number()) {
        float z = 0;
        if (!FieldTraits<float>::Read(j, z, ctx, p)) return false;
        v = Quat::Euler(0, 0, z);
        return true;
    }
    // Told apart from Euler angles by length alone: four numbers are quaternion components,
    // normalized so that the file need not hold an exact unit length; three are angles.
    if (j.is_array() && j.size() == 4) {
        float f[4];
        if (!ReadFloatArray(j, f, 4, ctx, p, "[x, y, z, w]")) return false;
        v = Quat{f[0], f[1], f[2], f[3]}.Normalized();
        return true;
    }
    float f[3];
    if (!ReadFloatArray(j, f, 3, ctx, p, "Euler angles [x, y, z] in degrees")) return false;
    v = Quat::Euler(f[0], f[1], f[2]);
    return true;
}

bool FieldTraits<Color>::Read(const json& j, Color& v, LoadContext& ctx, const std::string& p) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The length is settled before s[0] is looked at, so an empty string is never indexed.
        // Every character after the # must then be a hex digit, because strtoul below would
        // quietly stop at a bad one.
        bool okLen = s.size() == 7 || s.size() == 9;
        bool hex = okLen && s[0] == '#';
        for (size_t i = 1; hex && i < s.size(); ++i) hex = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
        if (!hex) {
            ctx.Error(p, "expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + s + "\"");
            return false;
        }
        // at is the position of a digit pair, counted with the # at 0: "#ff8000" gives 255, 128
        // and 0 from positions 1, 3 and 5. Seven characters hold no alpha pair, so alpha becomes
        // 255.
        auto byte = [&](size_t at) { return static_cast<uint8_t>(std::strtoul(s.substr(at, 2).c_str(), nullptr, 16)); };
        v = Color::FromBytes(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 255);
        return true;
    }
    if (j.is_array() && j.size() == 3) {
        float f[3];
        if (!ReadFloatArray(j, f, 3, ctx, p, "[r, g, b, a]")) return false;
        v = {f[0], f[1], f[2], 1};
        return true;
    }
    float f[4];
    if (!ReadFloatArray(j, f, 4, ctx, p, "[r, g, b, a]")) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
}

namespace {
// Splits "#id" / "#id:Type".
bool ParseRef(const std::string& s, std::string& id, std::string& type) {
    // For "#door:Lever" the colon is at 5, so the id is the 4 characters after the # and the type
    // is "Lever". "#door" leaves type empty, while "#:Lever" and "#door:" are refused: an empty
    // type on success always means that none was given.
    if (s.size() < 2 || s[0] != '#') return false;
    size_t colon = s.find(':');
    id = s.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
    type = colon == std::string::npos ? "" : s.substr(colon + 1);
    return !id.empty() && (colon == std::string::npos || !type.empty());
}

// The first component, in the object's order, that is of type t or derives from it; components
// without type information are passed over.
Behaviour* FindComponentOfType(GameObject* go, const TypeInfo& t) {
    for (auto& c : go->Components())
        if (c->GetTypeInfo() && c->GetTypeInfo()->IsA(t)) return c.get();
    return nullptr;
}

std::vector<std::string> TypeNames() {
    std::vector<std::string> v;
    for (auto& t : TypeRegistry::Get().Types()) v.push_back(t->name);
    return v;
}

std::string UnknownType(const std::string& name) {
    return "unknown type \"" + name + "\"" + DidYouMean(NearestName(name, TypeNames()));
}

std::string NoObject(const std::string& id, const LoadContext& ctx) {
    return "no object with id \"#" + id + "\"" + DidYouMean(NearestName("#" + id, ctx.Ids()));
}

// The methods hook lists may call on an object (of one type of it, when given).
std::vector<std::string> MethodNames(const GameObject& go, const std::string& typeName) {
    // The type name is compared exactly, as ReadHookList does when it looks for the method, so the
    // suggestions come from the components that were searched. Inherited methods are included by
    // walking the base chain.
    std::vector<std::string> v;
    for (auto& comp : go.Components())
        if (const TypeInfo* t = comp->GetTypeInfo(); t && (typeName.empty() || t->name == typeName))
            for (const TypeInfo* b = t; b; b = b->base)
                for (auto& m : b->methods) v.push_back(m.name);
    return v;
}

std::vector<std::string> MethodNames(const TypeInfo& type) {
    std::vector<std::string> v;
    for (const TypeInfo* b = &type; b; b = b->base)
        for (auto& m : b->methods) v.push_back(m.name);
    return v;
}
} // namespace

// Null is a valid, empty reference: it returns nullptr with ok still true. On failure the result
// is also nullptr, so callers must look at ok to tell the two apart. pick chooses the object or
// component when the text names no type.
Object* ResolveReference(const json& j, std::type_index want, const std::function<Object*(GameObject*)>& pick,
                         const char*, LoadContext& ctx, const std::string& p, bool& ok) {
    ok = true;
    if (j.is_null()) return nullptr;
    if (!j.is_string()) {
        ctx.Error(p, "expected a reference \"#id\", found " + JsonTypeName(j));
        ok = false;
        return nullptr;
    }
    std::string s = j.get<std::string>(), id, typeName;
    if (!ParseRef(s, id, typeName)) {
        ctx.Error(p, "expected a reference \"#id\" or \"#id:Type\", found \"" + s + "\"");
        ok = false;
        return nullptr;
    }
    GameObject* go = ctx.FindId(id);
    if (!go) {
        ctx.Error(p, NoObject(id, ctx));
        ok = false;
        return nullptr;
    }
    // May be null when the wanted type is not registered; the checks and messages below then go
    // without it.
    const TypeInfo* wantType = TypeRegistry::Get().Find(want);
    if (!typeName.empty()) {
        const TypeInfo* t = TypeRegistry::Get().Find(typeName);
        if (!t) {
            ctx.Error(p, UnknownType(typeName));
            ok = false;
            return nullptr;
        }
        Behaviour* b = FindComponentOfType(go, *t);
        // The component may qualify through the type named in the text or through its own, more
        // derived type. So "#id:Base" is accepted where the component's actual class is usable as
        // the wanted type though Base itself is not.
        if (!b || (wantType && !t->IsA(*wantType) && !(b->GetTypeInfo() && b->GetTypeInfo()->IsA(*wantType)))) {
            const std::string m = "object \"#" + id + "\" has no " + typeName + (wantType ? " usable as " + wantType->name : "");
            // On an object already marked broken the missing component may be a result of the
            // earlier trouble, so it goes to FollowOn and not to Error.
            if (ctx.IsBroken(go)) ctx.FollowOn(p, m);
            else ctx.Error(p, m);
            ok = false;
            return nullptr;
        }
        return b;
    }
    Object* o = pick(go);
    if (!o) {
        const std::string m = "object \"#" + id + "\" has no " + (wantType ? wantType->name : std::string("such component"));
        if (ctx.IsBroken(go)) ctx.FollowOn(p, m);
        else ctx.Error(p, m);
        ok = false;
    }
    return o;
}

bool ReadHookList(const json& j, HookList& v, LoadContext& ctx, const std::string& p) {
    // Old calls are dropped even if the JSON turns out to be no list. Afterwards a bad entry is
    // reported and skipped while the loop goes on, so one load reports the mistakes of all
    // entries; v then holds the good calls although the result is false.
    v.Clear();
    if (!j.is_array()) {
        ctx.Error(p, "expected a hook list (an array of calls), found " + JsonTypeName(j));
        return false;
    }
    bool allOk = true;
    for (size_t i = 0; i < j.size(); ++i) {
        const json& c = j[i];
        const std::string cp = p + "/" + std::to_string(i);
        // The contains tests must come first: indexing a const json object with a key it lacks is
        // undefined.
        if (!c.is_object() || !c.contains("target") || !c.contains("method") || !c["target"].is_string() ||
            !c["method"].is_string()) {
            ctx.Error(cp, "expected {\"target\": \"#id\", \"method\": \"Name\"}");
            allOk = false;
            continue;
        }
        // An unknown key makes the list fail but does not skip the entry, so its target, method
        // and argument are still checked and reported.
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "target" && it.key() != "method" && it.key() != "arg") {
                ctx.Error(cp + "/" + it.key(),
                          "unknown key \"" + it.key() + "\"" + DidYouMean(NearestName(it.key(), {"target", "method", "arg"})));
                allOk = false;
            }
        std::string target = c["target"].get<std::string>(), method = c["method"].get<std::string>();
        const MethodInfo* m = nullptr;
        Behaviour* targetB = nullptr;
        const TypeInfo* lazyType = nullptr;
        // "@Type" names no object, so only the type and its method are checked here and the call
        // is stored with the type in place of a target.
        if (!target.empty() && target[0] == '@') {
            lazyType = TypeRegistry::Get().Find(target.substr(1));
            if (!lazyType) {
                ctx.Error(cp + "/target", UnknownType(target.substr(1)));
                allOk = false;
                continue;
            }
            m = lazyType->FindMethod(method);
            if (!m) {
                ctx.Error(cp + "/method", "type " + lazyType->name + " has no method \"" + method + "\"" +
                                              DidYouMean(NearestName(method, MethodNames(*lazyType))));
                allOk = false;
                continue;
            }
        } else {
            std::string id, typeName;
            if (!ParseRef(target, id, typeName)) {
                ctx.Error(cp + "/target", "expected \"#id\", \"#id:Type\" or \"@Type\", found \"" + target + "\"");
                allOk = false;
                continue;
            }
            GameObject* go = ctx.FindId(id);
            if (!go) {
                ctx.Error(cp + "/target", NoObject(id, ctx));
                allOk = false;
                continue;
            }
            // Without a type name the first component that has the method takes the call, so
            // component order decides when several have it; "#id:Type" narrows the search to
            // components of exactly that type.
            for (auto& comp : go->Components()) {
                const TypeInfo* t = comp->GetTypeInfo();
                if (!t || (!typeName.empty() && t->name != typeName)) continue;
                if ((m = t->FindMethod(method))) {
                    targetB = comp.get();
                    break;
                }
            }
            if (!m) {
                const std::string m = "object \"#" + id + "\" has no " + (typeName.empty() ? "" : typeName + " ") +
                                      "method \"" + method + "\"";
                if (ctx.IsBroken(go)) ctx.FollowOn(cp + "/method", m);
                else ctx.Error(cp + "/method", m + DidYouMean(NearestName(method, MethodNames(*go, typeName))));
                allOk = false;
                continue;
            }
        }
        // A method that takes an event fits only a list that supplies the same event type; a list
        // without an event type refuses it.
        if (m->arg == ArgKind::Event && (!v.EventType() || std::type_index(*v.EventType()) != m->eventType)) {
            ctx.Error(cp + "/method", "method \"" + method + "\" takes an event this list does not give");
            allOk = false;
            continue;
        }
        HookArg arg;
        bool argOk = true;
        const bool has = c.contains("arg");
        const json a = has ? c["arg"] : json();
        switch (m->arg) {
        case ArgKind::None:
        case ArgKind::Event:
            if (has) {
                ctx.Error(cp + "/arg", "method \"" + method + "\" takes no argument");
                argOk = false;
            }
            break;
        // Here and in the cases below, has is tested first, so a missing argument never reaches
        // the reader and gets the one message after the switch, not a type error about null as
        // well.
        case ArgKind::Bool: argOk = has && FieldTraits<bool>::Read(a, arg.b, ctx, cp + "/arg"); break;
        case ArgKind::Int:
            if (has && a.is_string()) {
                ctx.Error(cp + "/arg", "expected an integer, found a string");
                argOk = false;
            } else {
                argOk = has && FieldTraits<int>::Read(a, arg.i, ctx, cp + "/arg");
            }
            break;
        case ArgKind::Float: argOk = has && FieldTraits<float>::Read(a, arg.f, ctx, cp + "/arg"); break;
        case ArgKind::String: argOk = has && FieldTraits<std::string>::Read(a, arg.s, ctx, cp + "/arg"); break;
        case ArgKind::Object: argOk = has && FieldTraits<Ref<GameObject>>::Read(a, arg.obj, ctx, cp + "/arg"); break;
        }
        if (!argOk) {
            // An argument that was present but wrong has been reported already; only the missing
            // one still needs a message.
            if (!has) ctx.Error(cp, "method \"" + method + "\" needs an \"arg\"");
            allOk = false;
            continue;
        }
        if (lazyType) v.AddLazyCall(lazyType, m, std::move(arg));
        else v.AddCall(targetB, m, std::move(arg));
    }
    return allOk;
}

// Copies the whole list, then points each call at the counterpart of its target, as when hooks
// inside a copied group of objects should call the copies. Calls with a listener are left as
// copied.
void CopyHookList(const HookList& from, HookList& to, const RemapFn& r) {
    to = from;
    for (auto& c : to.MutableCalls()) {
        if (c.listener) continue;
        // With no remap function, or when it returns null for an id, the call keeps its original
        // target. The cast is unchecked, so r must map a component's id to a component.
        if (Object* o = r ? r(c.target.Id()) : nullptr) c.target = static_cast<Behaviour*>(o);
    }
}

} // namespace pb
