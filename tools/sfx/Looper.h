#pragma once
#include <cstddef>
#include <vector>

namespace pb::sfx {

// Makes a rendered sound loop without a seam. Both take a buffer rendered
// longer than the loop (interleaved, `channels` wide) and cut it to
// `loopFrames`, so that its last sample runs on into its first.
class Looper {
public:
    // Blends `fadeFrames` past the loop's end over its start. The end is first
    // moved by up to `maxShift` frames to where it is most like the start, so
    // that a steady tone meets itself in step (the loop's length gives way
    // for that; answered). The blend keeps the loudness steady whether the
    // two stretches are alike (a straight blend) or unrelated (noise: an
    // equal-power blend), by the correlation measured between them. The
    // buffer must hold loopFrames + maxShift + fadeFrames frames.
    static size_t Crossfade(std::vector<double>& s, int channels, size_t loopFrames, size_t fadeFrames,
                            size_t maxShift);
    // Adds everything past the loop's end onto its start, as the next turn of
    // the loop would hear it ringing on; the very end is faded first so that
    // a note cut by the render's end leaves no step.
    static void Wrap(std::vector<double>& s, int channels, size_t loopFrames, int sampleRate);
};

} // namespace pb::sfx
