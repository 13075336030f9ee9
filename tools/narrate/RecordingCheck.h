#pragma once
#include "platform/audio/AudioClip.h"

#include <string>
#include <vector>

namespace pb::narrate {

// What an author should hear about a recording before a child does: it is
// far too short or too long for its text, it stops for a long silence, or
// it was recorded so loud that it clipped (or so quietly that levelling it
// brings up the room's noise).
//
//     for (const RecordingNote& n : RecordingCheck::Check(pcm, words))
//         warn(file, n.at, n.message);
struct RecordingNote {
    double at = 0;       // seconds into the recording where it is
    std::string message; // what it is and what to do
};

class RecordingCheck {
public:
    static std::vector<RecordingNote> Check(const DecodedAudio& pcm, size_t wordCount);

    // The longest pause inside speech that passes without a note, in seconds.
    static constexpr double LONG_SILENCE = 2.0;

    // Where speech is: the first and last 10 ms that are not silence, in
    // seconds; false when the recording is silent throughout.
    static bool SpeechSpan(const DecodedAudio& pcm, double& first, double& last);
};

} // namespace pb::narrate
