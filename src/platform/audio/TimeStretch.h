#pragma once
// A clip played slower (or faster) at the same pitch: a stretched copy, made
// once and then played like any other clip.
//
//   if (TimeStretch::IsAvailable())
//       TimeStretch::StretchAsync(clip, 0.7f, [](AudioClipRef slower, const std::string& error) {
//           // on the main thread, at a frame's worker pump: 1/0.7 as long, or null and the reason
//       });
//
// The copy has exactly round(frames / speed) frames, so a time t of the
// original is at t / speed in the copy (within the stretcher's few
// milliseconds of local shift). Which stretcher a build has is chosen when it
// is configured (cmake/TimeStretch.cmake); a build without one reports so and
// plays clips as they are.
#include "platform/audio/AudioClip.h"

#include <functional>
#include <string>

namespace pb {

class TimeStretch {
public:
    // Speeds a stretch accepts: from a third to three times as fast.
    static constexpr float MIN_SPEED = 1.0f / 3.0f;
    static constexpr float MAX_SPEED = 3.0f;

    static bool IsAvailable();
    // The library and its version ("SoundTouch 2.3.2"), or "none".
    static std::string LibraryName();

    // Now, on this thread. Null, with the reason, for a speed out of range,
    // an empty clip or a build without a stretcher.
    static AudioClipRef Stretch(const AudioClip& clip, float fSpeed, std::string& error);
    // On the worker; done runs on the main thread. The clip is held until then.
    static void StretchAsync(AudioClipRef clip, float fSpeed,
                             std::function<void(AudioClipRef stretched, const std::string& error)> done);
    // The name a stretched copy gets: "narration/bed_1.ogg at 70 %".
    static std::string StretchedName(const std::string& original, float fSpeed);
};

} // namespace pb
