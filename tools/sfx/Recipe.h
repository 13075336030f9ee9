#pragma once
#include "Envelope.h"
#include "Param.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pb::sfx {

// A recipe as the renderer takes it: layers of sound placed in time, a chain
// of effects over their mix, and how the result is levelled and looped. A
// music recipe is turned into the same layers, one for each note.

enum class Wave { SINE, TRIANGLE, SAW, SQUARE, NOISE, FM, PLUCK };
enum class NoiseColour { WHITE, PINK, BROWN, DUST };

// A slow wobble: of the pitch (vibrato, depth as a share of the frequency),
// of the loudness (tremolo, depth as a share of the level), or a random one
// of the loudness (flutter). `delay` lets it grow in over that many seconds.
struct Wobble {
    double rate = 0;
    double depth = 0;
    double delay = 0;
    bool On() const { return rate > 0 && depth > 0; }
};

enum class FilterType { LOWPASS, HIGHPASS, BANDPASS, LOWPASS1, HIGHPASS1, FORMANTS };

struct Formant {
    double freq = 0;
    double q = 1;
    double gain = 1;
};

struct FilterSpec {
    FilterType type = FilterType::LOWPASS;
    Param freq{1000.0};
    double q = 0.7071;
    std::vector<Formant> formants; // FORMANTS: band passes side by side
};

struct LayerSpec {
    double at = 0;      // seconds from the sound's start
    double length = -1; // how long it is held; below 0: to the end of the sound
    Wave wave = Wave::SINE;
    NoiseColour colour = NoiseColour::WHITE;
    double density = 1000; // dust: clicks a second
    Param freq{440.0};
    double duty = 0.5;       // square
    double ratio = 1;        // fm: modulator frequency / carrier frequency
    Param index{0.0};        // fm: modulation depth in radians
    double ring = 1.5;       // pluck: seconds to fall by 60 dB
    double brightness = 0.5; // pluck
    int unison = 1;          // detuned copies of a tonal wave
    double detuneCents = 0;  // spread of those copies, the outer ones at ±cents
    Wobble vibrato, tremolo, flutter;
    EnvelopeSpec envelope;
    std::vector<FilterSpec> filters;
    Param gain{1.0};
    double pan = 0; // -1 left .. 1 right (stereo sounds)
    uint64_t seed = 0;
    // Played `count` times, `every` seconds apart, each time `gainStep` times
    // as loud and `pitchStep` times as high as the one before.
    int repeatCount = 1;
    double repeatEvery = 0;
    double repeatGainStep = 1;
    double repeatPitchStep = 1;
};

enum class EffectType { ECHO, REVERB, FILTER };

struct EffectSpec {
    EffectType type = EffectType::REVERB;
    double mix = 0.3; // wet level added to the dry sound
    // echo
    double delay = 0.2;
    double feedback = 0.3;
    double damp = 4000; // echo: Hz of the low pass in the loop; reverb: 0..1
    // reverb
    double size = 0.5;
    FilterSpec filter;
};

// A loop must end where it starts. CROSSFADE renders `time` seconds more and
// blends them over the start (for steady sounds: hiss, a whistle); its end may
// move by up to 20 ms to meet the start in step, so its length is not exact. WRAP
// renders `time` seconds more and adds them onto the start, so notes and
// echoes ringing past the end sound on in the loop's next turn (music).
struct LoopSpec {
    enum class Mode { NONE, CROSSFADE, WRAP };
    Mode mode = Mode::NONE;
    double time = 0;
};

struct Recipe {
    std::string file; // as named in messages
    bool music = false;
    int channels = 1;
    int sampleRate = 44100;
    double length = 0; // seconds; a loop's exact period
    uint64_t seed = 1;
    std::vector<LayerSpec> layers;
    std::vector<EffectSpec> effects;
    LoopSpec loop;
    // Levelled so that its peak, or else its RMS, meets this target.
    double peak = 0.9;
    double rms = 0; // when above 0, used instead of peak
};

} // namespace pb::sfx
