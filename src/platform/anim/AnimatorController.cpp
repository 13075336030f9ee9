/*
 * Turns the JSON of an animator controller into the tables an Animator plays, and makes the
 * controller known to the asset system. The parser replaces names with indices and collects every
 * problem it meets, each with its file and JSON pointer. Keys that name assets stay JSON until a
 * second step gives them their assets. In the background path decode parses and prepares those
 * assets, and finalize puts them in place; LoadNow and ReadField run both steps directly, using
 * the same cache. A controller with errors is not handed out.
 */
#include "AnimatorController.h"
#include "platform/data/detail/FieldTraits.h"
#include "platform/data/detail/LoadContext.h"
#include "platform/data/detail/SceneLoader.h"
#include "platform/data/detail/TypeRegistry.h"
#include <algorithm>
#include <cmath>

namespace pb {

// Mixes in one byte at a time with an xor and a multiplication that wraps at 32 bits, which is
// well defined because h is unsigned. The result may be negative as an int.
int AnimHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast makes a byte above 127 count the same whether char is signed or not.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Returns the parameter's index, or -1. The parser also uses it while the list is still growing,
// to find duplicates.
int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// Two names could share a hash; the parameter declared first is then the one found.
int AnimatorController::FindParameter(int hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].hash == hash) return static_cast<int>(i);
    return -1;
}

namespace {

// Escapes a key for use in a JSON pointer, where "/" separates steps and "~" starts an escape:
// "a/b~c" becomes "a~1b~0c".
std::string Escape(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Reads one controller file into a controller, reporting each problem at
// its JSON pointer. Parts that are wrong are skipped so that one pass finds
// every problem.
class Parser {
public:
    // The shared field readers report through m_Ctx into the same list as the parser's own checks.
    // The list is held by reference and must outlive the parser.
    Parser(const std::string& file, ContentErrors& errors) : m_Errors(errors) {
        m_Ctx.file = file;
        m_Ctx.errors = &errors;
    }

    std::shared_ptr<AnimatorController> Run(const json& doc) {
        // The list may already hold problems of other files, so only errors added from here on
        // reject this controller.
        size_t before = m_Errors.Size();
        auto c = std::make_shared<AnimatorController>();
        m_C = c.get();
        if (!doc.is_object()) {
            Error("", "expected a controller object with \"layers\", found " + JsonTypeName(doc));
            return nullptr;
        }
        Keys(doc, "", {"parameters", "layers", "clips"});
        // Order matters: layers refer to parameters and clips by name, and those names are looked
        // up in what has been read so far.
        if (doc.contains("parameters")) Parameters(doc["parameters"], "/parameters");
        if (doc.contains("clips")) Clips(doc["clips"], "/clips");
        if (!doc.contains("layers")) Error("", "a controller needs \"layers\"");
        else Layers(doc["layers"], "/layers");
        return m_Errors.Size() == before ? c : nullptr;
    }

private:
    void Error(const std::string& p, std::string msg) { m_Ctx.Error(p, std::move(msg)); }

    // Reports each key that is not allowed, so that a misspelt optional key does not pass as an
    // absent one.
    void Keys(const json& o, const std::string& p, std::initializer_list<const char*> allowed) {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            if (!ok) Error(p + "/" + Escape(it.key()), "unknown key \"" + it.key() + "\"");
        }
    }

    bool Object(const json& j, const std::string& p, const char* what) {
        if (j.is_object()) return true;
        Error(p, std::string("expected ") + what + ", found " + JsonTypeName(j));
        return false;
    }
    bool Array(const json& j, const std::string& p, const char* what) {
        if (j.is_array()) return true;
        Error(p, std::string("expected ") + what + ", found " + JsonTypeName(j));
        return false;
    }
    // False means the value cannot be used and the reason has been reported. An absent optional
    // key is true and leaves out as it was, so the caller's default stands.
    bool String(const json& o, const char* key, const std::string& p, std::string& out, bool required) {
        if (!o.contains(key)) {
            if (required) Error(p, std::string("missing \"") + key + "\"");
            return !required;
        }
        return FieldTraits<std::string>::Read(o[key], out, m_Ctx, p + "/" + key);
    }
    // An absent key keeps the default in out and counts as success.
    bool Number(const json& o, const char* key, const std::string& p, float& out, float min) {
        if (!o.contains(key)) return true;
        if (!FieldTraits<float>::Read(o[key], out, m_Ctx, p + "/" + key)) return false;
        // Written as a negation so that NaN, for which every comparison is false, is refused as
        // well.
        if (!(out >= min) || !std::isfinite(out)) {
            Error(p + "/" + key, std::string("\"") + key + "\" must be at least " + Num(min));
            return false;
        }
        return true;
    }
    bool Bool(const json& o, const char* key, const std::string& p, bool& out) {
        if (!o.contains(key)) return true;
        return FieldTraits<bool>::Read(o[key], out, m_Ctx, p + "/" + key);
    }
    // Shortens a number for messages: 0.250000 becomes 0.25 and 2.000000 becomes 2. The point
    // stops the stripping, so 10 keeps its zero.
    static std::string Num(float f) {
        std::string s = std::to_string(f);
        while (s.size() > 1 && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    void Parameters(const json& j, const std::string& p) {
        if (!Array(j, p, "an array of parameters")) return;
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string ip = p + "/" + std::to_string(i);
            if (!Object(j[i], ip, "a parameter {\"name\", \"type\"}")) continue;
            Keys(j[i], ip, {"name", "type", "default"});
            AnimParam prm;
            std::string type;
            // A parameter with an error is left out and the loop goes on, so a condition that
            // names it is reported too.
            if (!String(j[i], "name", ip, prm.name, true) || !String(j[i], "type", ip, type, true)) continue;
            if (type == "bool") prm.type = AnimParamType::Bool;
            else if (type == "trigger") prm.type = AnimParamType::Trigger;
            else {
                Error(ip + "/type", "unknown parameter type \"" + type + "\" (bool or trigger)");
                continue;
            }
            if (j[i].contains("default") && prm.type == AnimParamType::Trigger) {
                Error(ip + "/default", "a trigger has no default");
                continue;
            }
            if (!Bool(j[i], "default", ip, prm.defaultValue)) continue;
            // Names must be unique, because a lookup by name would only ever reach the first.
            if (m_C->FindParameter(prm.name) >= 0) {
                Error(ip + "/name", "parameter \"" + prm.name + "\" is declared twice");
                continue;
            }
            prm.hash = AnimHash(prm.name);
            m_C->parameters.push_back(std::move(prm));
        }
    }

    void Clips(const json& j, const std::string& p) {
        if (!Object(j, p, "an object of clips by name")) return;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string cp = p + "/" + Escape(it.key());
            if (!Object(it.value(), cp, "a clip {\"length\", \"curves\"}")) continue;
            Clip(it.key(), it.value(), cp);
        }
    }

    // Reads the curves before settling the length, since without a "length" it comes from them,
    // and the events last, since they are checked against it.
    void Clip(const std::string& name, const json& j, const std::string& p) {
        Keys(j, p, {"length", "loop", "curves", "events"});
        AnimClip clip;
        clip.name = name;
        bool hasLength = j.contains("length");
        if (!Number(j, "length", p, clip.length, 0)) return;
        // Number lets 0 through as the minimum. The Animator divides by the length and wraps
        // looping time by it, so 0 has to be refused here.
        if (hasLength && clip.length <= 0) {
            Error(p + "/length", "a clip's length must be above 0");
            return;
        }
        if (!Bool(j, "loop", p, clip.loop)) return;
        if (j.contains("curves") && Array(j["curves"], p + "/curves", "an array of curves"))
            for (size_t i = 0; i < j["curves"].size(); ++i) {
                AnimCurve c;
                if (Curve(j["curves"][i], p + "/curves/" + std::to_string(i), c)) {
                    bool dup = false;
                    // Equal target indices mean the same path, component and property. Two such
                    // curves in one clip would be averaged together when sampled.
                    for (auto& o : clip.curves) dup = dup || o.target == c.target;
                    if (dup) Error(c.pointer, "this clip already animates that property");
                    else clip.curves.push_back(std::move(c));
                }
            }
        // Without a length the clip ends at its latest key: curves ending at 1.5 and 2 give 2.
        // With no curves, or keys only at time 0, it lasts 1 second, so the length is above 0 here
        // as well.
        if (!hasLength) {
            float last = 0;
            for (auto& c : clip.curves)
                if (!c.times.empty()) last = std::max(last, c.times.back());
            clip.length = last > 0 ? last : 1.0f;
        }
        if (j.contains("events") && Array(j["events"], p + "/events", "an array of events"))
            for (size_t i = 0; i < j["events"].size(); ++i) {
                const json& e = j["events"][i];
                const std::string ep = p + "/events/" + std::to_string(i);
                if (!Object(e, ep, "an event {\"time\", \"method\"}")) continue;
                Keys(e, ep, {"time", "method", "arg"});
                AnimEvent ev;
                ev.pointer = ep;
                if (!e.contains("time")) {
                    Error(ep, "missing \"time\"");
                    continue;
                }
                if (!Number(e, "time", ep, ev.time, 0) || !String(e, "method", ep, ev.method, true)) continue;
                // An event exactly at the end is allowed; a later one would lie outside the clip's
                // own loop.
                if (ev.time > clip.length) {
                    Error(ep + "/time", "event time " + Num(ev.time) + " is past the clip's length " + Num(clip.length));
                    continue;
                }
                if (e.contains("arg")) {
                    const json& a = e["arg"];
                    if (!a.is_boolean() && !a.is_number() && !a.is_string()) {
                        Error(ep + "/arg", "expected a bool, number or string, found " + JsonTypeName(a));
                        continue;
                    }
                    // Kept as JSON, because the kind the method takes is known only when an
                    // Animator binds the event to a behaviour.
                    ev.arg = a;
                }
                clip.events.push_back(std::move(ev));
            }
        // Events fire in list order, so they must rise in time; the stable sort lets events at the
        // same time keep the file's order.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
        // Numbers run on from clip to clip: after a clip with three events, 0 to 2, the next clip
        // starts at 3. Events that were dropped take no number, so eventCount is exactly the size
        // of the Animator's event table.
        for (auto& ev : clip.events) ev.index = m_C->eventCount++;
        m_C->clips.push_back(std::move(clip));
    }

    // Returns false after reporting if anything in the curve is wrong, and the caller then drops
    // the whole curve. c.pointer is set early because the duplicate check and the reading of
    // assets report at it.
    bool Curve(const json& j, const std::string& p, AnimCurve& c) {
        if (!Object(j, p, "a curve {\"property\", \"keys\"}")) return false;
        Keys(j, p, {"path", "component", "property", "interpolation", "keys"});
        c.pointer = p;
        AnimTarget t;
        t.pointer = p;
        if (!String(j, "path", p, t.path, false) || !String(j, "component", p, t.component, false) ||
            !String(j, "property", p, t.property, true))
            return false;
        // Without a component the curve drives the object's transform, which has three fixed
        // property names; otherwise the property is looked up on the named type.
        if (t.component.empty()) {
            if (t.property == "position") t.kind = AnimTargetKind::Position;
            else if (t.property == "rotation") t.kind = AnimTargetKind::Rotation;
            else if (t.property == "scale") t.kind = AnimTargetKind::Scale;
            else {
                Error(p + "/property", "unknown transform property \"" + t.property +
                                           "\" (position, rotation or scale; name a \"component\" for others)");
                return false;
            }
        } else {
            const TypeInfo* type = TypeRegistry::Get().Find(t.component);
            if (!type) {
                Error(p + "/component", "unknown type \"" + t.component + "\"");
                return false;
            }
            const PropertyInfo* prop = type->FindProperty(t.property);
            if (!prop) {
                Error(p + "/property", "type " + t.component + " has no animatable property \"" + t.property + "\"");
                return false;
            }
            t.kind = prop->kind == PropertyKind::Float   ? AnimTargetKind::Float
                     : prop->kind == PropertyKind::Color ? AnimTargetKind::Color
                                                         : AnimTargetKind::Asset;
            t.assetType = prop->assetType;
            // Kept because asset keys are collected and read later through this property.
            t.info = prop;
        }
        // The count of numbers per key. Values lie in one flat array, so the value of key i starts
        // at i * dims; asset curves store none there.
        c.dims = t.kind == AnimTargetKind::Float ? 1
                 : t.kind == AnimTargetKind::Color ? 4
                 : t.kind == AnimTargetKind::Asset ? 0
                                                   : 3;
        if (j.contains("interpolation")) {
            std::string in;
            if (!String(j, "interpolation", p, in, false)) return false;
            if (in == "linear") c.interpolation = AnimInterpolation::Linear;
            else if (in == "step") c.interpolation = AnimInterpolation::Step;
            else if (in == "smooth") c.interpolation = AnimInterpolation::Smooth;
            else {
                Error(p + "/interpolation", "unknown interpolation \"" + in + "\" (linear, step or smooth)");
                return false;
            }
        }
        // There is nothing between two assets, so they switch at their key whatever interpolation
        // was asked for.
        if (t.kind == AnimTargetKind::Asset) c.interpolation = AnimInterpolation::Step;
        if (!j.contains("keys")) {
            Error(p, "missing \"keys\"");
            return false;
        }
        const json& keys = j["keys"];
        if (!Array(keys, p + "/keys", "an array of keys [time, value]")) return false;
        if (keys.empty()) {
            Error(p + "/keys", "a curve needs at least one key");
            return false;
        }
        // A bad key does not end the loop, so one pass reports all the bad keys; the curve is
        // given up afterwards.
        bool ok = true;
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string kp = p + "/keys/" + std::to_string(i);
            const json& k = keys[i];
            if (!k.is_array() || k.size() != 2 || !k[0].is_number()) {
                Error(kp, "expected a key [time, value]");
                ok = false;
                continue;
            }
            float time = 0;
            if (!FieldTraits<float>::Read(k[0], time, m_Ctx, kp + "/0")) {
                ok = false;
                continue;
            }
            if (!(time >= 0)) {
                Error(kp + "/0", "a key's time must be at least 0");
                ok = false;
                continue;
            }
            // Strictly rising times are what the playback search and its division by the gap
            // between two keys depend on. Times 0, 1, 1 are refused at the third key.
            if (!c.times.empty() && time <= c.times.back()) {
                Error(kp + "/0", "key times must rise: " + Num(time) + " after " + Num(c.times.back()));
                ok = false;
                continue;
            }
            if (!Value(k[1], kp + "/1", t.kind, c)) {
                ok = false;
                continue;
            }
            // Added only after Value has stored its part, so a refused key leaves times and values
            // the same number of keys long.
            c.times.push_back(time);
        }
        if (!ok) return false;
        // Registered last, so a curve that failed leaves no target behind for the Animator to
        // bind.
        c.target = Target(std::move(t));
        return true;
    }

    // Appends one key's value to the curve, as dims numbers or as an unread asset key. On failure
    // it appends nothing.
    bool Value(const json& v, const std::string& p, AnimTargetKind kind, AnimCurve& c) {
        float f[4] = {0, 0, 0, 1};
        switch (kind) {
        case AnimTargetKind::Float:
            if (!FieldTraits<float>::Read(v, f[0], m_Ctx, p)) return false;
            break;
        case AnimTargetKind::Color: {
            Color col;
            if (!FieldTraits<Color>::Read(v, col, m_Ctx, p)) return false;
            f[0] = col.r, f[1] = col.g, f[2] = col.b, f[3] = col.a;
            break;
        }
        case AnimTargetKind::Rotation:
            // A single number is a turn about z: 90 means [0, 0, 90].
            if (v.is_number()) {
                if (!FieldTraits<float>::Read(v, f[2], m_Ctx, p)) return false;
                break;
            }
            if (!ReadFloatArray(v, f, 3, m_Ctx, p, "Euler angles [x, y, z] in degrees")) return false;
            break;
        case AnimTargetKind::Position:
        case AnimTargetKind::Scale:
            if (v.is_array() && v.size() == 2) {
                if (!ReadFloatArray(v, f, 2, m_Ctx, p, "[x, y] or [x, y, z]")) return false;
                // Two numbers leave z neutral, which is 0 for a position but 1 for a scale, where
                // 0 would flatten the object.
                f[2] = kind == AnimTargetKind::Scale ? 1.0f : 0.0f;
            } else if (!ReadFloatArray(v, f, 3, m_Ctx, p, "[x, y] or [x, y, z]")) {
                return false;
            }
            break;
        case AnimTargetKind::Asset:
            // Read (and checked) as the property's asset type once the file's assets load.
            c.assetKeys.push_back(v);
            return true;
        }
        c.values.insert(c.values.end(), f, f + c.dims);
        return true;
    }

    // Returns the index of an equal target or adds a new one. Curves of different clips on the
    // same property thus share an index, which is what lets the Animator blend them. The first
    // curve's pointer is kept, so a binding error is reported there.
    int Target(AnimTarget t) {
        auto& ts = m_C->targets;
        for (size_t i = 0; i < ts.size(); ++i)
            if (ts[i].path == t.path && ts[i].component == t.component && ts[i].property == t.property)
                return static_cast<int>(i);
        ts.push_back(std::move(t));
        return static_cast<int>(ts.size() - 1);
    }

    // Searches the states accepted so far and returns -1 if there is none of that name.
    int FindState(const AnimLayer& l, const std::string& name) const {
        for (size_t i = 0; i < l.states.size(); ++i)
            if (l.states[i].name == name) return static_cast<int>(i);
        return -1;
    }

    void Layers(const json& j, const std::string& p) {
        if (!Array(j, p, "an array of layers")) return;
        if (j.empty()) Error(p, "a controller needs at least one layer");
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string lp = p + "/" + std::to_string(i);
            if (Object(j[i], lp, "a layer {\"states\", \"transitions\"}")) Layer(j[i], lp);
        }
    }

    // States come first, because the default and the transitions name them. Problems inside them
    // do not stop the layer from being read to its end.
    void Layer(const json& j, const std::string& p) {
        Keys(j, p, {"name", "default", "states", "transitions"});
        AnimLayer layer;
        if (!String(j, "name", p, layer.name, false)) return;
        // A layer always has a current state while it plays, so an empty list of states is
        // refused.
        if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) {
            Error(j.contains("states") ? p + "/states" : p, "a layer needs a non-empty array of \"states\"");
            return;
        }
        const json& states = j["states"];
        for (size_t i = 0; i < states.size(); ++i) {
            const std::string sp = p + "/states/" + std::to_string(i);
            if (!Object(states[i], sp, "a state {\"name\", \"clip\"}")) continue;
            Keys(states[i], sp, {"name", "clip", "speed"});
            AnimState s;
            std::string clip;
            if (!String(states[i], "name", sp, s.name, true) || !String(states[i], "clip", sp, clip, false) ||
                !Number(states[i], "speed", sp, s.speed, 0))
                continue;
            if (s.name == "*") {
                Error(sp + "/name", "\"*\" stands for any state and cannot name one");
                continue;
            }
            if (FindState(layer, s.name) >= 0) {
                Error(sp + "/name", "state \"" + s.name + "\" is declared twice");
                continue;
            }
            // A state may have no clip: it drives nothing and s.clip stays below 0.
            if (!clip.empty()) {
                for (size_t c = 0; c < m_C->clips.size(); ++c)
                    if (m_C->clips[c].name == clip) s.clip = static_cast<int>(c);
                if (s.clip < 0) {
                    Error(sp + "/clip", "no clip \"" + clip + "\"");
                    continue;
                }
            }
            s.hash = AnimHash(s.name);
            layer.states.push_back(std::move(s));
        }
        if (j.contains("default")) {
            std::string def;
            if (String(j, "default", p, def, false)) {
                layer.defaultState = FindState(layer, def);
                if (layer.defaultState < 0) {
                    Error(p + "/default", "no state \"" + def + "\"");
                    // Keeps the index from staying at -1; the error just reported already rejects
                    // the controller.
                    layer.defaultState = 0;
                }
            }
        }
        if (j.contains("transitions") && Array(j["transitions"], p + "/transitions", "an array of transitions"))
            for (size_t i = 0; i < j["transitions"].size(); ++i)
                Transition(j["transitions"][i], p + "/transitions/" + std::to_string(i), layer);
        // Moves transitions from any state to the front and keeps the file's order within both
        // groups. The Animator starts the first one that holds, so these win: idle to walk, * to
        // hurt, walk to idle becomes * to hurt, idle to walk, walk to idle.
        std::stable_sort(layer.transitions.begin(), layer.transitions.end(),
                         [](const AnimTransition& a, const AnimTransition& b) { return a.from < 0 && b.from >= 0; });
        m_C->layers.push_back(std::move(layer));
    }

    void Transition(const json& j, const std::string& p, AnimLayer& layer) {
        if (!Object(j, p, "a transition {\"from\", \"to\"}")) return;
        Keys(j, p, {"from", "to", "duration", "exitTime", "conditions"});
        AnimTransition t;
        std::string from, to;
        if (!String(j, "from", p, from, true) || !String(j, "to", p, to, true)) return;
        // "*" skips the lookup, so t.from keeps its initial value; below 0 is what the later
        // checks take for any state.
        if (from != "*" && (t.from = FindState(layer, from)) < 0) {
            Error(p + "/from", "no state \"" + from + "\"");
            return;
        }
        if ((t.to = FindState(layer, to)) < 0) {
            Error(p + "/to", "no state \"" + to + "\"");
            return;
        }
        if (!Number(j, "duration", p, t.duration, 0)) return;
        // A time below 0 means that there is no exit time, so a given one must be at least 0 to be
        // told apart.
        if (j.contains("exitTime") && !Number(j, "exitTime", p, t.exitTime, 0)) return;
        bool ok = true;
        if (j.contains("conditions") && Array(j["conditions"], p + "/conditions", "an array of conditions")) {
            const json& cs = j["conditions"];
            for (size_t i = 0; i < cs.size(); ++i) {
                const std::string cp = p + "/conditions/" + std::to_string(i);
                // Condition stands before the && so that it runs, and reports, even after an
                // earlier condition failed.
                ok = Condition(cs[i], cp, t) && ok;
            }
        } else if (j.contains("conditions")) {
            // "conditions" was there but was no array, which has been reported. Going on would
            // treat the transition as having none.
            ok = false;
        }
        if (!ok) return;
        // With neither, nothing would hold it back and its source state would be left as soon as
        // it was entered.
        if (t.conditions.empty() && t.exitTime < 0) {
            Error(p, "a transition needs \"conditions\" or an \"exitTime\"");
            return;
        }
        // An exit time alone is not enough here, since it would pull every other state of the
        // layer over to the target.
        if (t.from < 0 && t.conditions.empty()) {
            Error(p, "a transition from any state needs \"conditions\"");
            return;
        }
        layer.transitions.push_back(std::move(t));
    }

    bool Condition(const json& c, const std::string& p, AnimTransition& t) {
        if (!Object(c, p, "a condition {\"trigger\": name} or {\"bool\": name, \"value\": true}")) return false;
        Keys(c, p, {"trigger", "bool", "value"});
        bool isTrigger = c.contains("trigger");
        // Equal means both keys are there or neither is, and both cases are wrong.
        if (isTrigger == c.contains("bool")) {
            Error(p, "a condition names either a \"trigger\" or a \"bool\"");
            return false;
        }
        std::string name;
        if (!String(c, isTrigger ? "trigger" : "bool", p, name, true)) return false;
        const std::string np = p + (isTrigger ? "/trigger" : "/bool");
        int prm = m_C->FindParameter(name);
        if (prm < 0) {
            Error(np, "no parameter \"" + name + "\"");
            return false;
        }
        AnimParamType want = isTrigger ? AnimParamType::Trigger : AnimParamType::Bool;
        // The Animator tests a parameter by its declared type, so a trigger named as a bool would
        // follow the trigger's rule instead of the one written.
        if (m_C->parameters[prm].type != want) {
            Error(np, "parameter \"" + name + "\" is not a " + (isTrigger ? "trigger" : "bool"));
            return false;
        }
        AnimCondition cond;
        cond.param = prm;
        if (isTrigger && c.contains("value")) {
            Error(p + "/value", "a trigger condition takes no value");
            return false;
        }
        if (!Bool(c, "value", p, cond.value)) return false;
        t.conditions.push_back(cond);
        return true;
    }

    ContentErrors& m_Errors;
    LoadContext m_Ctx;
    AnimatorController* m_C = nullptr;
};

// What the worker hands to the main thread: the parsed controller and the
// assets its keys name, decoded but not finalized.
struct DecodedController : DecodedAsset {
    std::shared_ptr<AnimatorController> controller;
    struct Nested {
        AssetKey key;
        std::unique_ptr<DecodedAsset> decoded;
    };
    std::vector<Nested> nested;
};

// The asset callbacks return a single string, so the errors are put one to a line, with no line
// break at the end.
std::string Joined(const ContentErrors& errors) {
    std::string all;
    for (auto& e : errors.List()) {
        if (!all.empty()) all += '\n';
        all += e.ToString();
    }
    return all;
}

// Gives every asset key its asset, read as a field of the property's asset
// type would be: from the cache, after finalizing what the worker decoded.
bool ResolveAssets(AnimatorController& c, const std::string& file, std::vector<DecodedController::Nested>* decoded,
                   ContentErrors& errors, bool checkOnly) {
    if (decoded)
        for (auto& n : *decoded) {
            const AssetTypeInfo* info = Assets::FindType(n.key.type);
            // Skips what failed to decode and what has been cached since, so that an asset already
            // in use is not replaced by a second copy.
            if (!n.decoded || !info || Assets::FindCached(n.key.type, n.key.path)) continue;
            std::string err;
            // A failure here is not reported: the asset just stays out of the cache, and the key
            // that names it is read below with its own place for errors.
            if (auto a = info->finalize(std::move(n.decoded), n.key.path, err)) Assets::Insert(n.key.type, n.key.path, a);
        }
    LoadContext ctx;
    ctx.file = file;
    ctx.errors = &errors;
    ctx.checkOnly = checkOnly;
    const size_t before = errors.Size();
    for (auto& clip : c.clips)
        for (auto& curve : clip.curves) {
            if (curve.assetKeys.empty()) continue;
            // Only properties of a component have asset keys, and Curve sets info for those, so
            // the pointer is not null here.
            const PropertyInfo& prop = *c.targets[curve.target].info;
            // Parallel to the curve's key times, so the key index found during playback also picks
            // the asset.
            curve.assets.assign(curve.assetKeys.size(), nullptr);
            for (size_t i = 0; i < curve.assetKeys.size(); ++i)
                curve.assets[i] = prop.readAsset(curve.assetKeys[i], ctx, curve.pointer + "/keys/" + std::to_string(i) + "/1");
        }
    return errors.Size() == before;
}

// Parses the text and checks it as a controller; null if either step reported an error. The asset
// keys of the result are still unread.
std::shared_ptr<AnimatorController> ParseBytes(const std::vector<uint8_t>& bytes, const std::string& file,
                                               ContentErrors& errors) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    json doc;
    if (!SceneLoader::ParseJson(text, file, doc, errors)) return nullptr;
    return Parser(file, errors).Run(doc);
}

// The assets the controller's clips show (sprite keys and the like).
void CollectNested(const AnimatorController& c, AssetCollector& out) {
    for (auto& clip : c.clips)
        for (auto& curve : clip.curves)
            for (auto& k : curve.assetKeys) c.targets[curve.target].info->collectAsset(k, out);
}

// The constant exists for its initializer, which registers the asset type while the program's
// statics are set up.
const bool s_Registered = [] {
    AssetTypeInfo t;
    t.name = "AnimatorController";
    t.extensions = {".json"};
    t.type = typeid(AnimatorController);
    // Runs the whole parse and decodes the assets that the keys name, so that finalize has only
    // the finishing left. Errors in the file come back as one string with a null result.
    t.decode = [](std::vector<uint8_t>&& bytes, const std::string& path, std::string& error) {
        ContentErrors errors;
        auto c = ParseBytes(bytes, path, errors);
        if (!c) {
            error = Joined(errors);
            return std::unique_ptr<DecodedAsset>();
        }
        auto d = std::make_unique<DecodedController>();
        AssetCollector keys;
        CollectNested(*c, keys);
        for (const AssetKey& key : keys.Keys()) {
            const AssetTypeInfo* info = Assets::FindType(key.type);
            std::vector<uint8_t> raw;
            std::string err;
            if (!info || !Assets::ReadFile(key.path, raw, err)) continue; // reported when the keys are read
            // The result may be null if decoding fails; ResolveAssets passes over such an entry.
            d->nested.push_back({key, info->decode(std::move(raw), key.path, err)});
        }
        d->controller = std::move(c);
        return std::unique_ptr<DecodedAsset>(std::move(d));
    };
    // Lists the assets a controller's keys name, from its bytes alone. Errors are dropped here
    // because decode reports the same ones; a controller with errors lists nothing.
    t.dependencies = [](const std::vector<uint8_t>& bytes, const std::string& path, AssetCollector& out) {
        ContentErrors errors;
        if (auto c = ParseBytes(bytes, path, errors)) CollectNested(*c, out);
    };
    t.finalize = [](std::unique_ptr<DecodedAsset> d, const std::string& path, std::string& error) {
        // The cast holds because this type's decode creates nothing but a DecodedController.
        auto& dc = static_cast<DecodedController&>(*d);
        ContentErrors errors;
        // The controller is handed out only once its curves have their assets, since playback
        // takes them by index without looking for a missing list.
        if (!ResolveAssets(*dc.controller, path, &dc.nested, errors, false)) {
            error = Joined(errors);
            return std::shared_ptr<Asset>();
        }
        return std::shared_ptr<Asset>(dc.controller);
    };
    Assets::RegisterType(std::move(t));
    return true;
}();

} // namespace

// Parses text without touching the cache. The curves' assets stay unset, unlike in a controller
// from LoadNow or ReadField.
std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text, const std::string& file,
                                                              ContentErrors& errors) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    return ParseBytes(bytes, file, errors);
}

namespace {
// Parses, loads the named assets on the spot and then caches the controller. It is inserted last,
// so one with errors does not get into the cache, and a check leaves no controller there.
std::shared_ptr<AnimatorController> FromBytes(const std::vector<uint8_t>& bytes, const std::string& path,
                                              ContentErrors& errors, bool checkOnly) {
    auto c = ParseBytes(bytes, path, errors);
    if (!c || !ResolveAssets(*c, path, nullptr, errors, checkOnly)) return nullptr;
    if (!checkOnly) Assets::Insert(typeid(AnimatorController), path, c);
    return c;
}
} // namespace

std::shared_ptr<AnimatorController> AnimatorController::LoadNow(const std::string& path, ContentErrors& errors,
                                                                bool checkOnly) {
    // A check must look at the file itself, so it passes over a cached controller and reads the
    // file again.
    if (!checkOnly)
        if (auto c = std::dynamic_pointer_cast<AnimatorController>(Assets::FindCached(typeid(AnimatorController), path)))
            return c;
    std::vector<uint8_t> bytes;
    std::string err;
    if (!Assets::ReadFile(path, bytes, err)) {
        // The empty pointer stands for the file as a whole.
        errors.Add(path, "", err);
        return nullptr;
    }
    return FromBytes(bytes, path, errors, checkOnly);
}

// Reads a field that holds a controller's path. Null means that something was wrong: the field's
// kind, the file's reading or its contents.
std::shared_ptr<AnimatorController> AnimatorController::ReadField(const json& j, LoadContext& ctx,
                                                                  const std::string& pointer) {
    if (!j.is_string()) {
        ctx.Error(pointer, "expected the path of an animator controller, found " + JsonTypeName(j));
        return nullptr;
    }
    const std::string path = j.get<std::string>();
    if (!ctx.checkOnly)
        if (auto c = std::dynamic_pointer_cast<AnimatorController>(Assets::FindCached(typeid(AnimatorController), path)))
            return c;
    // A file that cannot be read is this field's problem; one that reads but
    // is wrong inside is the controller file's.
    std::vector<uint8_t> bytes;
    std::string err;
    if (!Assets::ReadFile(path, bytes, err)) {
        ctx.Error(pointer, err);
        return nullptr;
    }
    // Collected apart from the caller's list, so that the controller's own errors can be
    // recognised and this field marked as a consequence of them.
    ContentErrors errors;
    auto c = FromBytes(bytes, path, errors, ctx.checkOnly);
    // The controller's own problems name its file and place; its use here
    // follows from them.
    if (!errors.IsEmpty()) {
        if (ctx.errors) ctx.errors->Append(errors);
        ctx.FollowOn(pointer, "animator controller \"" + path + "\" has errors");
    }
    return c;
}

// A value that is not a string is passed over silently here; ReadField reports it.
void AnimatorController::CollectField(const json& j, AssetCollector& out) {
    if (j.is_string()) out.Add(typeid(AnimatorController), j.get<std::string>());
}

} // namespace pb
