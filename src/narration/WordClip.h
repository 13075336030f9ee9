#pragma once
// One word cut out of a passage's recording, to be heard alone:
//
//   AudioClipRef word = WordClip::Cut(*passage, 1.20, 1.62, "narration/bed_1.ogg word 3");
//
// From `from` to `to` seconds (the word's start and the next word's), less the
// silence at its end, faded in and out over a few milliseconds so that the
// cut makes no click.
#include "platform/audio/AudioClip.h"

#include <string>

namespace pb {

struct WordClip {
    static constexpr double FADE_SECONDS = 0.005;
    // Trailing silence is found window by window: a window whose loudest
    // sample stays below the level is silent. The pause before the next word
    // is at least 45 dB under the voice (the narration is levelled to speech
    // at -20 dBFS); a word's own soft ending is kept by the tail.
    static constexpr double WINDOW_SECONDS = 0.010;
    static constexpr float SILENCE_LEVEL = 0.0056f; // -45 dBFS
    static constexpr double TAIL_SECONDS = 0.020;

    // Where the sound of [from, to) ends: `to`, moved back over the silence
    // before it (plus the tail), never before `from`. Clamped to the clip.
    static double SoundEnd(const AudioClip& clip, double from, double to);
    // Null when nothing of the range lies in the clip.
    static AudioClipRef Cut(const AudioClip& clip, double from, double to, std::string name);
};

} // namespace pb
