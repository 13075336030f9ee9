/*
 * Makes a slower or faster copy of a clip at the same pitch, through whichever stretcher the build
 * has. Stretch does the whole job on the calling thread: it checks the speed and the clip, turns
 * the samples into floats, runs the stretcher and trims the result to an exact length.
 * StretchAsync runs the same function on the worker and hands its result, or the reason for having
 * none, to `done`.
 */
#include "platform/audio/TimeStretch.h"

#include "platform/audio/detail/Stretcher.h"
#include "platform/core/detail/Worker.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace pb {

bool TimeStretch::IsAvailable() { return stretcher::IsAvailable(); }

std::string TimeStretch::LibraryName() { return stretcher::LibraryName(); }

// Rounds to whole percent, so 1/3 gives "33 %", and speeds as close as 0.701 and 0.704 share the
// name "70 %".
std::string TimeStretch::StretchedName(const std::string& original, float fSpeed) {
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d", static_cast<int>(std::lround(fSpeed * 100.0f)));
    return original + " at " + percent + " %";
}

AudioClipRef TimeStretch::Stretch(const AudioClip& clip, float fSpeed, std::string& error) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(fSpeed >= MIN_SPEED && fSpeed <= MAX_SPEED)) {
        error = "speed " + std::to_string(fSpeed) + " is outside " + std::to_string(MIN_SPEED) + " to " +
                std::to_string(MAX_SPEED);
        return nullptr;
    }
    // Asking for the frames decodes a pending clip here. One whose file could not be decoded has
    // zero frames and ends here as well.
    if (clip.Frames() == 0) {
        error = clip.Name() + ": no samples to stretch";
        return nullptr;
    }
    DecodedAudio out;
    out.channels = clip.Channels();
    out.sampleRate = clip.Frequency();
    std::string why;
    const std::vector<float> in = clip.Floats(0, clip.Frames());
    if (!stretcher::Stretch(in.data(), clip.Frames(), clip.Channels(), clip.Frequency(), fSpeed, out.samples, why)) {
        error = clip.Name() + ": " + why;
        return nullptr;
    }
    // Exactly the stretched length, so that times scale by the frame ratio:
    // what the library adds at the end is its flush's padding, what it lacks
    // is silence.
    const auto frames = static_cast<int64_t>(std::llround(static_cast<double>(clip.Frames()) / fSpeed));
    out.samples.resize(static_cast<size_t>(frames * clip.Channels()), 0.0f);
    return AudioClip::Make(StretchedName(clip.Name(), fSpeed), std::move(out));
}

void TimeStretch::StretchAsync(AudioClipRef clip, float fSpeed,
                               std::function<void(AudioClipRef stretched, const std::string& error)> done) {
    struct Job {
        AudioClipRef in, out;
        std::string error;
    };
    // The callbacks share this one job. The worker writes `out` and `error`; the give-up callback
    // reads only `in`, because the work may still be running and writing the other two.
    auto job = std::make_shared<Job>();
    job->in = std::move(clip);
    // Both endings need `done`, so they share one copy of it.
    auto finish = std::make_shared<decltype(done)>(std::move(done));
    Worker::Submit(
        [job, fSpeed] {
            if (job->in) job->out = Stretch(*job->in, fSpeed, job->error);
            else job->error = "no clip to stretch";
        },
        [job, finish] { (*finish)(job->out, job->error); },
        // The work goes on unobserved and its result is dropped.
        [job, finish](double seconds) {
            (*finish)(nullptr, (job->in ? job->in->Name() : std::string("a clip")) + ": stretching was given up after " +
                                   std::to_string(static_cast<int>(seconds)) + " s");
        });
}

} // namespace pb
