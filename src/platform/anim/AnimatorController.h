#pragma once
// The state machines and clips an Animator plays: a JSON file under the
// content root, shared by every animator (and scene) that names it. Parsed
// and checked as a whole, with every problem named by the file and a JSON
// pointer; the assets its keys name (sprites) are decoded with it, on the
// worker when a scene streams in.
//
//   {"parameters": [{"name": "TurnForwards", "type": "trigger"},
//                   {"name": "bThrob", "type": "bool", "default": false}],
//    "layers": [{"name": "Base", "default": "Idle",
//      "states": [{"name": "Idle", "clip": "Rest"},
//                 {"name": "Turn Page Forwards", "clip": "Turn", "speed": 1}],
//      "transitions": [
//        {"from": "Idle", "to": "Turn Page Forwards", "duration": 0.1,
//         "conditions": [{"trigger": "TurnForwards"}]},
//        {"from": "Turn Page Forwards", "to": "Idle", "exitTime": 1.0, "duration": 0.1},
//        {"from": "*", "to": "Idle", "conditions": [{"bool": "bThrob", "value": false}]}]}],
//    "clips": {
//      "Turn": {"length": 1.0, "loop": false,
//        "curves": [{"property": "position", "keys": [[0, [0, 0, 0]], [1, [1, 0, 0]]]},
//                   {"path": "Leaf", "component": "PageCurl", "property": "m_fAmount",
//                    "interpolation": "smooth", "keys": [[0, 0], [1, 1]]},
//                   {"path": "Face", "component": "Image", "property": "sprite",
//                    "keys": [[0, "art/face-a.png"], [0.5, "art/face-b.png"]]}],
//        "events": [{"time": 0.5, "method": "EventStamp"}]}}}
//
// Transform properties: "position" and "scale" ([x, y] or [x, y, z]) and
// "rotation" (Euler degrees [x, y, z], or one number about z), all local.
// Component properties: a float or colour field of the named behaviour type,
// or a property its Reflect declares; asset keys are given as a field of
// that asset type is (a sprite: a picture path, or its richer form).
#include "platform/data/Asset.h"
#include "platform/data/ContentErrors.h"
#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace pb {

struct LoadContext;
struct PropertyInfo;

enum class AnimTargetKind { Position, Rotation, Scale, Float, Color, Asset };
enum class AnimInterpolation { Linear, Step, Smooth };

// One animated value: an object below the animator and what of it. Curves of
// every clip that drive the same value share one target.
struct AnimTarget {
    std::string path;      // relative to the animator's object; "" is the object itself
    std::string component; // behaviour type name; "" for the transform
    std::string property;
    AnimTargetKind kind = AnimTargetKind::Float;
    std::type_index assetType = typeid(void); // Asset: what the keys load as
    const PropertyInfo* info = nullptr;     // of the named type, which reads asset keys
    std::string pointer;   // where the target was first named, for binding errors
};

struct AnimCurve {
    int target = 0;
    int dims = 1; // floats per key; 0 for asset keys
    AnimInterpolation interpolation = AnimInterpolation::Linear;
    std::vector<float> times;                 // ascending
    std::vector<float> values;                // dims per key
    std::vector<std::shared_ptr<Asset>> assets; // asset keys, filled when the file is loaded
    std::vector<nlohmann::json> assetKeys;      // as the file gives them
    std::string pointer;
};

struct AnimEvent {
    float time = 0;
    std::string method;
    nlohmann::json arg; // null when the method takes none
    int index = 0;      // among all events of the controller
    std::string pointer;
};

struct AnimClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimCurve> curves;
    std::vector<AnimEvent> events; // by time
};

enum class AnimParamType { Bool, Trigger };
struct AnimParam {
    std::string name;
    int hash = 0;
    AnimParamType type = AnimParamType::Bool;
    bool defaultValue = false;
};

struct AnimCondition {
    int param = 0;
    bool value = true; // a trigger must be set; a bool must equal value
};

struct AnimTransition {
    int from = -1; // -1: from any state (other than the target)
    int to = 0;
    float duration = 0;   // seconds, during which no named state is current
    float exitTime = -1;  // normalized time of the source state; < 0: none
    std::vector<AnimCondition> conditions;
};

struct AnimState {
    std::string name;
    int hash = 0;
    int clip = -1; // none: the state lasts one second and drives nothing
    float speed = 1;
};

struct AnimLayer {
    std::string name;
    int defaultState = 0;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions; // any-state ones first, then in file order
};

class AnimatorController : public Asset {
public:
    std::vector<AnimParam> parameters;
    std::vector<AnimLayer> layers;
    std::vector<AnimClip> clips;
    std::vector<AnimTarget> targets;
    int eventCount = 0;

    int FindParameter(std::string_view name) const;
    int FindParameter(int hash) const;

    // Parses and checks a controller file's text; nullptr when anything is
    // wrong, with every problem in errors. Asset keys are not loaded.
    static std::shared_ptr<AnimatorController> Parse(std::string_view text, const std::string& file,
                                                     ContentErrors& errors);
    // Reads, parses and loads the assets the keys name, now on this thread,
    // and caches the result. Validate only: assets are decoded, not kept.
    static std::shared_ptr<AnimatorController> LoadNow(const std::string& path, ContentErrors& errors,
                                                       bool checkOnly = false);

    // Scene data: an asset path, read as LoadNow reads it, so that every
    // problem is reported with its own place in the controller file.
    static std::shared_ptr<AnimatorController> ReadField(const nlohmann::json& j, LoadContext& ctx,
                                                         const std::string& pointer);
    static void CollectField(const nlohmann::json& j, AssetCollector& out);
};

// A stable hash of a state or parameter name (32-bit FNV-1a).
int AnimHash(std::string_view name);

} // namespace pb
