/*
 * Ties an animator controller to the objects and behaviours around one object, then plays its
 * layers frame by frame. Binding turns the controller's targets, events and parameters into tables
 * that run parallel to it, and nothing is stepped until they are complete. A step takes one layer
 * at a time: time moves on, events fire, a transition may begin or end, the playing clips are
 * summed per target, and the weighted averages are written to the objects. The sums and the
 * current layer index are shared by the layers, so one layer is written out before the next
 * begins. Events call into behaviours that may replace the controller, so stepping checks for that
 * after they fire.
 */
#include "Animator.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/data/detail/FieldTraits.h"
#include "platform/data/detail/TypeRegistry.h"
#include <algorithm>
#include <cmath>

namespace pb {
namespace {
// Built on first use, so the list exists by the time the first animator's constructor adds itself
// to it.
std::vector<Animator*>& all() {
    static std::vector<Animator*> a;
    return a;
}
// Events are due after eventFrom; a state just entered has its time-0 events due.
constexpr float ENTERED = -1.0f;
// Weight of a contribution that has just started to blend in: never zero, so
// a value only one side drives is still normalised to that side's value.
constexpr float MIN_WEIGHT = 1e-6f;
// A pathological frame (a huge step on a tiny looping clip) fires at most
// this many loops of events.
constexpr int MAX_EVENT_LOOPS = 64;

// Walks up the parents and puts each name in front, so an object Hat under Bear under Page reads
// "Page/Bear/Hat".
std::string ObjectPath(const Transform& t) {
    std::string p = t.GetGameObject()->Name();
    for (Transform* up = t.Parent(); up; up = up->Parent()) p = up->GetGameObject()->Name() + "/" + p;
    return p;
}

// Writes the curve's value at t to out and the index of the key at or before t to key. Before the
// first key the first value holds, after the last key the last one. The curve must have at least
// one key, which the parser insists on.
void Evaluate(const AnimCurve& c, float t, float* out, size_t& key) {
    const size_t n = c.times.size();
    const int d = c.dims;
    size_t i = 0;
    float u = 0;
    if (n > 1 && t > c.times[0]) {
        if (t >= c.times[n - 1]) {
            i = n - 1;
        } else {
            // upper_bound finds the first key later than t, so the one before it starts the
            // segment. With times 0, 1, 3 and t = 2 it finds index 2, so i = 1 and u = (2 - 1) /
            // (3 - 1) = 0.5. Key times rise strictly, so the divisor is above 0.
            i = static_cast<size_t>(std::upper_bound(c.times.begin(), c.times.end(), t) - c.times.begin()) - 1;
            u = (t - c.times[i]) / (c.times[i + 1] - c.times[i]);
        }
    }
    key = i;
    // Asset curves have no numbers at all: the caller needs just the key, and values must not be
    // indexed.
    if (d == 0) return;
    const float* a = &c.values[i * d];
    // On the last key u is still 0, so this return also keeps b below from pointing past the end
    // of values.
    if (u <= 0 || c.interpolation == AnimInterpolation::Step) {
        for (int k = 0; k < d; ++k) out[k] = a[k];
        return;
    }
    // Eases in and out while keeping both ends: 0.25 becomes 0.15625, 0.5 stays 0.5.
    if (c.interpolation == AnimInterpolation::Smooth) u = u * u * (3 - 2 * u);
    const float* b = a + d;
    for (int k = 0; k < d; ++k) out[k] = a[k] + (b[k] - a[k]) * u;
}
} // namespace

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Describe("Plays an animator controller's states and transitions on this object")
        .Field("m_Controller", &Animator::m_Controller, "The animator controller (anim/NAME.json)")
        .Field("m_fSpeed", &Animator::m_fSpeed, "Playback speed, 1 normal")
        .Method("SetTrigger", &Animator::HookSetTrigger, "Sets the named trigger")
        .Method("ResetTrigger", &Animator::HookResetTrigger, "Clears the named trigger");
}
PB_REGISTER_TYPE(Animator)

Animator::Animator() { all().push_back(this); }
Animator::~Animator() {
    auto& a = all();
    // remove keeps the remaining animators in creation order, which is the order they are stepped
    // in.
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
}

const std::vector<Animator*>& Animator::All() { return all(); }

void Animator::Awake() { Bind(); }

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
    m_Controller = std::move(c);
    // EnsureParams compares only sizes, so without this the values of an old controller with as
    // many parameters would carry over to the new one.
    m_Params.clear();
    // Without an object there is nothing to look targets up on; Awake binds then.
    if (GetGameObject()) Bind();
}

// Needs a controller to be set. The place is a JSON pointer into the controller's file, so the
// message leads to the entry that does not fit this object.
void Animator::ReportBindError(const std::string& place, std::string message) {
    Debug::LogError(m_Controller->Path() + ": " + place + ": " + message + " (animator on \"" +
                    ObjectPath(GetTransform()) + "\")");
}

// Resolves the controller against this object and puts its layers in their default states. An
// entry that cannot be resolved is reported and left empty while the rest still plays. m_bBound
// stays false until the last line, so the state queries and Step ignore a table that is half
// built.
void Animator::Bind() {
    m_bBound = false;
    m_Bindings.clear();
    m_Events.clear();
    if (!m_Controller) return;
    const AnimatorController& c = *m_Controller;
    // Parallel to the controller's targets: a curve's target index is also its index here and in
    // m_Accum.
    m_Bindings.resize(c.targets.size());
    for (size_t i = 0; i < c.targets.size(); ++i) {
        const AnimTarget& t = c.targets[i];
        Binding& b = m_Bindings[i];
        b.kind = t.kind;
        Transform* tr = t.path.empty() ? &GetTransform() : GetTransform().Find(t.path);
        if (!tr) {
            ReportBindError(t.pointer + "/path", "no object \"" + t.path + "\" below \"" + GetGameObject()->Name() + "\"");
            continue;
        }
        if (t.component.empty()) {
            b.transform = tr;
            continue;
        }
        const TypeInfo* type = TypeRegistry::Get().Find(t.component);
        Behaviour* comp = nullptr;
        // The first component that is of the named type, or derived from it, is taken.
        for (auto& cb : tr->GetGameObject()->Components())
            if (type && cb->GetTypeInfo() && cb->GetTypeInfo()->IsA(*type)) {
                comp = cb.get();
                break;
            }
        if (!comp) {
            ReportBindError(t.pointer + "/component", "object \"" + ObjectPath(*tr) + "\" has no " + t.component);
            continue;
        }
        // The object's own type may declare the property anew.
        const PropertyInfo* prop = comp->GetTypeInfo()->FindProperty(t.property);
        const PropertyKind want = t.kind == AnimTargetKind::Float   ? PropertyKind::Float
                                  : t.kind == AnimTargetKind::Color ? PropertyKind::Color
                                                                    : PropertyKind::Asset;
        // Apply chooses the setter by the target's kind, so a property of another kind or asset
        // type is refused here rather than called through a setter it does not have.
        if (!prop || prop->kind != want || prop->assetType != t.assetType) {
            ReportBindError(t.pointer + "/property",
                            comp->GetTypeInfo()->name + " has no property \"" + t.property + "\" of that kind");
            continue;
        }
        b.behaviour = comp;
        b.property = prop;
    }

    // Event indices run on across clips, so one flat table serves the whole controller.
    m_Events.resize(c.eventCount);
    for (auto& clip : c.clips)
        for (auto& e : clip.events) {
            EventBinding& eb = m_Events[e.index];
            // The first behaviour with a method of that name gets the event, in component order.
            for (auto& cb : GetGameObject()->Components()) {
                const MethodInfo* m = cb->GetTypeInfo() ? cb->GetTypeInfo()->FindMethod(e.method) : nullptr;
                if (!m) continue;
                eb.target = cb.get();
                eb.method = m;
                break;
            }
            if (!eb.method) {
                ReportBindError(e.pointer + "/method",
                                "no behaviour on \"" + ObjectPath(GetTransform()) + "\" has a method \"" + e.method + "\"");
                continue;
            }
            const json& a = e.arg;
            bool ok = true;
            // The argument is converted once, here, so that firing an event does no JSON work.
            // Each kind is tested before the value is read. A method without an argument accepts
            // only an event that gives none.
            switch (eb.method->arg) {
            case ArgKind::None: ok = a.is_null(); break;
            case ArgKind::Bool: ok = a.is_boolean(); eb.arg.b = ok && a.get<bool>(); break;
            case ArgKind::Int: ok = FitsInt(a); eb.arg.i = ok ? a.get<int>() : 0; break;
            case ArgKind::Float: ok = FitsFloat(a); eb.arg.f = ok ? static_cast<float>(a.get<double>()) : 0; break;
            case ArgKind::String: ok = a.is_string(); eb.arg.s = ok ? a.get<std::string>() : ""; break;
            default: ok = false; break;
            }
            if (!ok) {
                ReportBindError(e.pointer + (a.is_null() ? "" : "/arg"),
                                "method \"" + e.method + "\" takes " +
                                    (eb.method->arg == ArgKind::None ? std::string("no argument")
                                                                     : std::string("an argument of another kind")));
                // AdvanceClip skips an event without a target, so a method is not called with an
                // argument of the wrong kind.
                eb.target.Reset();
                eb.method = nullptr;
            }
        }

    m_Accum.assign(c.targets.size(), Accum{});
    m_Touched.clear();
    // A target is pushed at most once per layer, so with this capacity the list does not allocate
    // while stepping.
    m_Touched.reserve(c.targets.size());
    // Values set before Awake survive: by then the table already has the controller's size, and
    // EnsureParams leaves it alone.
    EnsureParams();
    Restart();
    m_bBound = true;
}

// Puts the layers at the start of their default states with the time-0 events still due.
// Parameters keep their values.
void Animator::Restart() {
    m_Layers.assign(m_Controller->layers.size(), LayerState{});
    for (size_t i = 0; i < m_Layers.size(); ++i) {
        m_Layers[i].state = m_Controller->layers[i].defaultState;
        m_Layers[i].eventFrom = ENTERED;
    }
}

int Animator::GetCurrentStateShortNameHash(int layer) const {
    if (!m_bBound || layer < 0 || layer >= static_cast<int>(m_Layers.size())) return 0;
    const LayerState& ls = m_Layers[layer];
    if (ls.transition >= 0) return 0;
    return m_Controller->layers[layer].states[ls.state].hash;
}

std::string_view Animator::GetCurrentStateName(int layer) const {
    if (!m_bBound || layer < 0 || layer >= static_cast<int>(m_Layers.size()) || m_Layers[layer].transition >= 0) return {};
    return m_Controller->layers[layer].states[m_Layers[layer].state].name;
}

bool Animator::IsInTransition(int layer) const {
    return m_bBound && layer >= 0 && layer < static_cast<int>(m_Layers.size()) && m_Layers[layer].transition >= 0;
}

float Animator::GetCurrentStateNormalizedTime(int layer) const {
    if (!m_bBound || layer < 0 || layer >= static_cast<int>(m_Layers.size())) return 0;
    const LayerState& ls = m_Layers[layer];
    // Times are not wrapped, so 5 seconds into a 2 second clip reads 2.5.
    return ls.transition >= 0 ? ls.targetTime / StateLength(layer, ls.target) : ls.time / StateLength(layer, ls.state);
}

// --- Parameters ---

namespace {
// Gives -1 for an unknown name, no controller, or a table not yet filled. GetBool is const and
// cannot fill the table, so the size test keeps it from indexing an empty one.
int Param(const std::shared_ptr<AnimatorController>& c, const std::vector<uint8_t>& values, std::string_view name) {
    if (!c || values.size() != c->parameters.size()) return -1;
    return c->FindParameter(name);
}
int Param(const std::shared_ptr<AnimatorController>& c, const std::vector<uint8_t>& values, int hash) {
    if (!c || values.size() != c->parameters.size()) return -1;
    return c->FindParameter(hash);
}
} // namespace

// Fills the table with the declared defaults when its size does not match the controller's, so
// that setters work before binding.
void Animator::EnsureParams() {
    if (!m_Controller || m_Params.size() == m_Controller->parameters.size()) return;
    m_Params.resize(m_Controller->parameters.size());
    for (size_t i = 0; i < m_Params.size(); ++i) m_Params[i] = m_Controller->parameters[i].defaultValue;
}

// An index of -1 or a parameter of another type is ignored, so SetBool on a trigger changes
// nothing. An index from 0 up also means there is a controller, since Param returns -1 without
// one.
void Animator::SetParam(int p, AnimParamType type, bool bValue) {
    if (p >= 0 && m_Controller->parameters[p].type == type) m_Params[p] = bValue;
}

// The trigger stays set until a transition uses it or it is reset; setting it twice before that
// counts once.
void Animator::SetTrigger(std::string_view name) {
    EnsureParams();
    SetParam(Param(m_Controller, m_Params, name), AnimParamType::Trigger, true);
}
void Animator::ResetTrigger(std::string_view name) {
    EnsureParams();
    SetParam(Param(m_Controller, m_Params, name), AnimParamType::Trigger, false);
}
void Animator::SetBool(std::string_view name, bool bValue) {
    EnsureParams();
    SetParam(Param(m_Controller, m_Params, name), AnimParamType::Bool, bValue);
}
bool Animator::GetBool(std::string_view name) const {
    int p = Param(m_Controller, m_Params, name);
    return p >= 0 && m_Controller->parameters[p].type == AnimParamType::Bool && m_Params[p];
}
void Animator::SetTrigger(int hash) {
    EnsureParams();
    SetParam(Param(m_Controller, m_Params, hash), AnimParamType::Trigger, true);
}
void Animator::ResetTrigger(int hash) {
    EnsureParams();
    SetParam(Param(m_Controller, m_Params, hash), AnimParamType::Trigger, false);
}
void Animator::SetBool(int hash, bool bValue) {
    EnsureParams();
    SetParam(Param(m_Controller, m_Params, hash), AnimParamType::Bool, bValue);
}
bool Animator::GetBool(int hash) const {
    int p = Param(m_Controller, m_Params, hash);
    return p >= 0 && m_Controller->parameters[p].type == AnimParamType::Bool && m_Params[p];
}

// --- Stepping ---

float Animator::StateLength(int layer, int state) const {
    int clip = m_Controller->layers[layer].states[state].clip;
    // A state without a clip counts as one second long, so exit times and normalized time still
    // have a divisor.
    return clip >= 0 ? m_Controller->clips[clip].length : 1.0f;
}

// All conditions must hold: a trigger must be set, a bool must equal the wanted value. An empty
// list holds, which is how a transition with only an exit time starts.
bool Animator::ConditionsHold(const AnimTransition& t) const {
    for (const AnimCondition& c : t.conditions) {
        bool v = m_Params[c.param] != 0;
        if (m_Controller->parameters[c.param].type == AnimParamType::Trigger ? !v : v != c.value) return false;
    }
    return true;
}

// Called only for the transition that is about to start, so a trigger stays set while another
// condition still fails.
void Animator::ConsumeTriggers(const AnimTransition& t) {
    for (const AnimCondition& c : t.conditions)
        if (m_Controller->parameters[c.param].type == AnimParamType::Trigger) m_Params[c.param] = 0;
}

void Animator::BeginTransition(LayerState& ls, int ti, float overshoot) {
    const AnimLayer& layer = m_Controller->layers[m_CurrentLayer];
    const AnimTransition& t = layer.transitions[ti];
    const float targetSpeed = layer.states[t.to].speed;
    // The whole transition fits in the time already past its due moment, so the target is entered
    // at once. With duration 0.1, overshoot 0.25 and target speed 2 it starts at 0.5 seconds. A
    // duration of 0 always ends here, so the blend in StepLayer does not divide by 0.
    if (t.duration <= overshoot) {
        ls.state = t.to;
        ls.time = overshoot * targetSpeed;
        ls.eventFrom = ENTERED;
        ls.transition = -1;
        return;
    }
    // ls.state remains the source state, which plays on until StepLayer hands over to the target.
    ls.transition = ti;
    ls.target = t.to;
    ls.targetTime = overshoot * targetSpeed;
    ls.targetEventFrom = ENTERED;
    ls.elapsed = overshoot;
}

// Fires the clip's events with a time after from and up to and including to. Leaving out from
// itself means that an event exactly on a frame's boundary fires in one frame, not in both. Both
// times are unwrapped seconds in the state.
void Animator::AdvanceClip(int state, float from, float to) {
    const int ci = m_Controller->layers[m_CurrentLayer].states[state].clip;
    if (ci < 0) return;
    const AnimClip& clip = m_Controller->clips[ci];
    if (clip.events.empty() || to <= from) return;
    // Only compared, not used: Step holds the controller, so the clip stays alive even when an
    // event replaces it.
    const AnimatorController* keep = m_Controller.get();
    auto fire = [&](const AnimEvent& e) {
        const EventBinding& b = m_Events[e.index];
        if (Behaviour* target = b.target.Get()) b.method->call(*target, b.arg, nullptr);
    };
    if (!clip.loop) {
        const float hi = std::min(to, clip.length);
        for (const AnimEvent& e : clip.events) {
            if (e.time > from && e.time <= hi) fire(e);
            if (m_Controller.get() != keep) return; // an event changed the controller
        }
        return;
    }
    const float len = clip.length;
    // Checks each loop the frame touched. With length 1, an event at 0.25 and a frame from 0.9 to
    // 2.3, loops 0 to 2 give 0.25, 1.25 and 2.25, and the last two fire. A from below 0 marks a
    // state just entered and starts at loop 0.
    int k0 = from < 0 ? 0 : static_cast<int>(std::floor(from / len));
    const int k1 = static_cast<int>(std::floor(to / len));
    // When there are too many loops the oldest are dropped and the latest kept.
    k0 = std::max(k0, k1 - MAX_EVENT_LOOPS);
    for (int k = k0; k <= k1; ++k)
        for (const AnimEvent& e : clip.events) {
            const float at = static_cast<float>(k) * len + e.time;
            if (at > from && at <= to) fire(e);
            if (m_Controller.get() != keep) return;
        }
}

// Adds the state's clip at this time to the sums of the targets it drives. A state without a clip
// adds nothing, so in a blend the other side's values count in full.
void Animator::Sample(int state, float time, float weight) {
    const int ci = m_Controller->layers[m_CurrentLayer].states[state].clip;
    if (ci < 0) return;
    const AnimClip& clip = m_Controller->clips[ci];
    // A looping clip wraps, 2.3 on a 1 second clip reading at 0.3; any other holds its end.
    const float t = clip.loop ? std::fmod(time, clip.length) : std::min(time, clip.length);
    weight = std::max(weight, MIN_WEIGHT);
    for (const AnimCurve& c : clip.curves) {
        Accum& a = m_Accum[c.target];
        // A sum left from an earlier layer or frame is reset on first contact, which saves
        // clearing the whole table for each layer.
        if (a.stamp != m_Stamp) {
            a = Accum{};
            a.stamp = m_Stamp;
            m_Touched.push_back(c.target);
        }
        float v[4];
        size_t key = 0;
        Evaluate(c, t, v, key);
        if (c.dims == 0) {
            // Assets cannot be averaged, so the heavier side wins. On a tie the one sampled first
            // stays, which is the source of a transition.
            if (!a.asset || weight > a.assetWeight) {
                a.asset = &c.assets[key];
                a.assetWeight = weight;
            }
            continue;
        }
        for (int k = 0; k < c.dims; ++k) a.v[k] += v[k] * weight;
        a.weight += weight;
    }
}

// Divides each sum by its weight. Values 2 at 0.75 and 6 at 0.25 give 3; if only the second side
// drives the target, 1.5 / 0.25 gives 6 again, so it does not fade towards 0.
void Animator::Apply() {
    for (int idx : m_Touched) {
        const Accum& a = m_Accum[idx];
        const Binding& b = m_Bindings[idx];
        float v[4] = {0, 0, 0, 0};
        if (a.weight > 0)
            for (int k = 0; k < 4; ++k) v[k] = a.v[k] / a.weight;
        switch (b.kind) {
        case AnimTargetKind::Position:
            if (Transform* t = b.transform.Get()) t->SetLocalPosition({v[0], v[1], v[2]});
            break;
        case AnimTargetKind::Rotation:
            if (Transform* t = b.transform.Get()) t->SetLocalEulerAngles({v[0], v[1], v[2]});
            break;
        case AnimTargetKind::Scale:
            if (Transform* t = b.transform.Get()) t->SetLocalScale({v[0], v[1], v[2]});
            break;
        case AnimTargetKind::Float:
            // A behaviour is bound only together with its property, so testing the behaviour
            // covers both.
            if (Behaviour* beh = b.behaviour.Get()) b.property->setFloat(*beh, v[0]);
            break;
        case AnimTargetKind::Color:
            if (Behaviour* beh = b.behaviour.Get()) b.property->setColor(*beh, Color{v[0], v[1], v[2], v[3]});
            break;
        case AnimTargetKind::Asset:
            if (Behaviour* beh = b.behaviour.Get(); beh && a.asset) b.property->setAsset(*beh, *a.asset);
            break;
        }
    }
}

// A transition under way cannot be interrupted, and at most one starts per layer in a frame. When
// an event has changed the controller it returns at once, since ls then refers to a table that was
// rebuilt.
void Animator::StepLayer(int li, float dt) {
    LayerState& ls = m_Layers[li];
    const AnimLayer& layer = m_Controller->layers[li];
    const AnimatorController* keep = m_Controller.get();
    if (ls.transition >= 0) {
        const AnimTransition& t = layer.transitions[ls.transition];
        ls.time += dt * layer.states[ls.state].speed;
        ls.targetTime += dt * layer.states[ls.target].speed;
        ls.elapsed += dt;
        // The event marks are moved before anything fires, because an event may rebuild m_Layers
        // and ls must not be written after that.
        const float from = ls.eventFrom, targetFrom = ls.targetEventFrom;
        ls.eventFrom = ls.time;
        ls.targetEventFrom = ls.targetTime;
        AdvanceClip(ls.state, from, ls.time);
        if (m_Controller.get() != keep) return;
        AdvanceClip(ls.target, targetFrom, ls.targetTime);
        if (m_Controller.get() != keep) return;
        if (ls.elapsed >= t.duration) {
            // The target carries on with its own time and event mark, so its events are neither
            // repeated nor lost at the handover.
            ls.state = ls.target;
            ls.time = ls.targetTime;
            ls.eventFrom = ls.targetEventFrom;
            ls.transition = -1;
        }
    } else {
        const AnimState& s = layer.states[ls.state];
        const float len = StateLength(li, ls.state);
        const float prevNorm = ls.time / len;
        ls.time += dt * s.speed;
        const float norm = ls.time / len;
        const float from = ls.eventFrom;
        ls.eventFrom = ls.time;
        AdvanceClip(ls.state, from, ls.time);
        if (m_Controller.get() != keep) return;
        const bool loop = s.clip >= 0 && m_Controller->clips[s.clip].loop;
        for (size_t ti = 0; ti < layer.transitions.size(); ++ti) {
            const AnimTransition& t = layer.transitions[ti];
            // A transition from any state does not restart the state it leads to.
            if (t.from >= 0 ? t.from != ls.state : t.to == ls.state) continue;
            // How far past the moment the transition became due this frame
            // went, in frame seconds, so that it starts where it should have.
            float overshoot = 0;
            if (t.exitTime >= 0) {
                float due;
                // Finds the latest loop's exit point and takes it only if this frame crossed it.
                // With exit time 0.75 and a frame from 1.6 to 1.8, k = 1 and due = 1.75, so it is
                // met; a next frame to 1.9 has passed it already and must wait for 2.75.
                if (loop && t.exitTime <= 1) {
                    const float k = std::floor(norm - t.exitTime);
                    due = k + t.exitTime;
                    if (k < 0 || due <= prevNorm) continue;
                } else {
                    // Stays due once reached, so a condition that comes true later can still start
                    // the transition.
                    due = t.exitTime;
                    if (norm < due) continue;
                }
                // Turns normalized time back into frame seconds: length 2, speed 1, reached 0.8
                // and due at 0.75 give 0.1. A transition that was due long ago is clamped to begin
                // no earlier than this frame.
                overshoot = s.speed > 0 ? (norm - due) * len / s.speed : 0;
                overshoot = std::clamp(overshoot, 0.0f, dt);
            }
            if (!ConditionsHold(t)) continue;
            ConsumeTriggers(t);
            BeginTransition(ls, static_cast<int>(ti), overshoot);
            break;
        }
    }
    // Also runs in the frame a transition starts. With 0.1 of 0.4 seconds elapsed the target
    // weighs 0.25 and the source 0.75.
    if (ls.transition >= 0) {
        const float d = layer.transitions[ls.transition].duration;
        const float w = std::clamp(ls.elapsed / d, 0.0f, 1.0f);
        Sample(ls.state, ls.time, 1 - w);
        Sample(ls.target, ls.targetTime, w);
    } else {
        Sample(ls.state, ls.time, 1);
    }
}

void Animator::Step(float dt) {
    if (!m_bBound || !m_Controller) return;
    // The field can also be set from content, past SetSpeed, so a negative speed is held at 0 here
    // too. At 0 the pose is still written every frame.
    dt *= std::max(m_fSpeed, 0.0f);
    // Events may replace the controller; hold this one until the step ends.
    std::shared_ptr<AnimatorController> hold = m_Controller;
    for (size_t li = 0; li < m_Layers.size() && m_Controller == hold && m_bBound; ++li) {
        m_CurrentLayer = static_cast<int>(li);
        ++m_Stamp;
        m_Touched.clear();
        StepLayer(static_cast<int>(li), dt);
        // After a change of controller the sums no longer match the bindings, so nothing is
        // written and the remaining layers are left out of this step.
        if (m_Controller == hold) Apply();
    }
}

// SetTrigger and ResetTrigger are overloaded, so Reflect registers these forms with a single
// signature.
void Animator::HookSetTrigger(std::string name) { SetTrigger(std::string_view(name)); }
void Animator::HookResetTrigger(std::string name) { ResetTrigger(std::string_view(name)); }

} // namespace pb
