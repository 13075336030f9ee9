// Arbitrary bytes as a source scene for the narration tool: its clips are
// found, and the scene is written back with word times.
#include "FuzzTarget.h"
#include "narrate/NarrationScene.h"
#include <map>
#include <string_view>

PB_FUZZ_TARGET(narration_scene) {
    pb::narrate::NarrationScene scene;
    pb::ContentErrors errors;
    if (!scene.Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", errors)) return;
    std::map<std::string, std::vector<double>> times;
    for (const auto& clip : scene.Clips()) times[clip.clip] = {0.0};
    (void)scene.Write(times);
}
