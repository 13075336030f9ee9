#pragma once
#include <vector>

namespace pb::narrate {

// How loud a passage is, and one loudness for every passage whatever voice
// speaks it, so that a child never has to reach for the volume between
// pages.
//
//     Loudness::Normalise(clip.samples, clip.sampleRate);
//     Loudness::Level l = Loudness::Measure(clip.samples, clip.sampleRate); // l.speechDb ~ -20
class Loudness {
public:
    static constexpr double TARGET_DB = -20; // RMS over the speech
    static constexpr double CEILING_DB = -1; // no peak above it

    struct Level {
        double speechDb = -200; // RMS over the stretches that are speech, dBFS
        double peakDb = -200;   // dBFS
        double speechSeconds = 0;
    };

    // Speech is told from the pauses the way broadcast loudness meters gate:
    // 50 ms windows, none below -60 dBFS, then none more than 20 dB below the
    // mean of those.
    static Level Measure(const std::vector<float>& samples, int sampleRate);

    // One gain for the whole clip: the speech to TARGET_DB, lowered as far as
    // the loudest peak needs to stay under CEILING_DB. Silence stays silence.
    static void Normalise(std::vector<float>& samples, int sampleRate);
};

} // namespace pb::narrate
