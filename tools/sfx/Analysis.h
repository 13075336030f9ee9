#pragma once
#include "platform/audio/AudioClip.h"

namespace pb::sfx {

// Measurements of a finished sound, for the report and the tests: how long,
// how loud, where its energy lies, and whether a loop's seam can be heard.
class Analysis {
public:
    static double Seconds(const DecodedAudio& a);
    static double Peak(const DecodedAudio& a);
    static double Rms(const DecodedAudio& a);
    // The share (0..1) of the energy of the first channel between lo and hi
    // Hz, from Hann-windowed spectra of 2048 samples, half overlapping.
    static double BandShare(const DecodedAudio& a, double lo, double hi);
    // How much the step from the last frame to the first (the loop's seam)
    // stands out from the sound's own motion: the largest second difference
    // across the seam over the 99.9th percentile of all second differences.
    // Around 1 or below cannot be heard; a click gives many times that.
    static double SeamJump(const DecodedAudio& a);
    // The RMS of the last 50 ms over that of the first 50 ms: a loop whose
    // loudness dips or swells at the seam is far from 1.
    static double SeamLevelRatio(const DecodedAudio& a);
};

} // namespace pb::sfx
