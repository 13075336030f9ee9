#pragma once
#include "Recipe.h"
#include "platform/audio/AudioClip.h"

#include <cstddef>
#include <vector>

namespace pb::sfx {

// Turns a recipe into samples: every layer (each repeat, each note) is
// rendered where it starts and added to the mix; the effects run over the
// mix; a loop is closed; the sound is levelled and softly limited.
class Renderer {
public:
    static DecodedAudio Render(const Recipe& recipe);

    // One layer added into an interleaved buffer of `channels` (pan applies
    // to stereo), starting at its own `at`. Exposed for tests and tools that
    // look at a single stage.
    static void AddLayer(const LayerSpec& layer, double soundLength, int sampleRate, int channels,
                         std::vector<double>& buffer);
    static void ApplyEffect(const EffectSpec& effect, int sampleRate, int channels, std::vector<double>& buffer);
};

} // namespace pb::sfx
