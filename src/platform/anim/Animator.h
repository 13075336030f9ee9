#pragma once
// Plays an AnimatorController on its object: one state machine per layer,
// stepped once a frame after Update and the routines, before LateUpdate.
//
// A transition starts in the frame its conditions hold (a trigger is used up
// by the transition it starts) and lasts its duration, during which both
// states play, their values blend, and no named state is current (the
// short-name hash reads 0). An exit time is a normalized time of the source
// state: on a looping state it is met each time a loop passes it, otherwise
// from then on. Events call their method on a behaviour of this object each
// time the clip passes their time, including when one long frame jumps
// over it. Later layers override earlier ones where they drive the same
// value.
#include "AnimatorController.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/HookList.h"
#include "platform/data/Reflect.h"
#include <memory>
#include <string_view>
#include <vector>

namespace pb {

class Animator : public Behaviour {
public:
    static void Reflect(TypeBuilder<Animator>& t);
    Animator();
    ~Animator() override;

    static int StringToHash(std::string_view name) { return AnimHash(name); }

    // Hash of the current state's name on a layer; 0 during a transition
    // (and for a layer that does not exist).
    int GetCurrentStateShortNameHash(int layer) const;
    bool IsInTransition(int layer) const;
    // The current state's name (the state dump); empty during a transition.
    std::string_view GetCurrentStateName(int layer) const;
    // Time in the current state (the target during a transition) over its
    // clip's length; counts loops.
    float GetCurrentStateNormalizedTime(int layer) const;

    // Parameters by name or hash; unknown ones are ignored (false).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool bValue);
    bool GetBool(std::string_view name) const;
    void SetTrigger(int hash);
    void ResetTrigger(int hash);
    void SetBool(int hash, bool bValue);
    bool GetBool(int hash) const;

    // Playback speed, a multiplier of time for every layer (at least 0).
    float Speed() const { return m_fSpeed; }
    void SetSpeed(float fSpeed) { m_fSpeed = fSpeed > 0 ? fSpeed : 0; }

    const std::shared_ptr<AnimatorController>& Controller() const { return m_Controller; }
    // Changes the controller: parameters and states start again.
    void SetController(std::shared_ptr<AnimatorController> c);

    // Advances by dt seconds of frame time (the animation system calls this).
    void Step(float dt);
    // Every animator in creation order, for the animation system.
    static const std::vector<Animator*>& All();

    void Awake() override;

private:
    struct Binding {
        AnimTargetKind kind = AnimTargetKind::Float;
        Ref<Transform> transform;
        Ref<Behaviour> behaviour;
        const PropertyInfo* property = nullptr;
    };
    struct EventBinding {
        Ref<Behaviour> target;
        const MethodInfo* method = nullptr;
        HookArg arg;
    };
    struct LayerState {
        int state = 0;
        float time = 0;      // seconds into the state, unwrapped
        float eventFrom = 0; // events are due after this time (below 0 on entry)
        int transition = -1;
        int target = 0;
        float targetTime = 0;
        float targetEventFrom = 0;
        float elapsed = 0;
    };
    // Per target, summed over the contributions of one layer.
    struct Accum {
        float v[4];
        float weight;
        float assetWeight;
        const std::shared_ptr<Asset>* asset;
        uint32_t stamp;
    };

    void Bind();
    void Restart();
    void EnsureParams();
    void SetParam(int p, AnimParamType type, bool bValue);
    void HookSetTrigger(std::string name);
    void HookResetTrigger(std::string name);
    void StepLayer(int li, float dt);
    bool ConditionsHold(const AnimTransition& t) const;
    void ConsumeTriggers(const AnimTransition& t);
    void BeginTransition(LayerState& ls, int ti, float overshoot);
    void AdvanceClip(int state, float from, float to);
    void Sample(int state, float time, float weight);
    void Apply();
    float StateLength(int layer, int state) const;
    void ReportBindError(const std::string& place, std::string message);

    // Authored.
    std::shared_ptr<AnimatorController> m_Controller;
    float m_fSpeed = 1;

    // Runtime state.
    std::vector<uint8_t> m_Params;
    std::vector<LayerState> m_Layers;
    std::vector<Binding> m_Bindings;
    std::vector<EventBinding> m_Events;
    std::vector<Accum> m_Accum;
    std::vector<int> m_Touched; // capacity fixed at binding
    uint32_t m_Stamp = 0;
    int m_CurrentLayer = 0;
    bool m_bBound = false;
};

} // namespace pb
