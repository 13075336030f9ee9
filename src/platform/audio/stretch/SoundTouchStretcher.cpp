// The stretcher of desktop builds: SoundTouch's time-domain overlap-add
// (WSOLA), which keeps the pitch and the formants of speech.
#include "platform/audio/detail/Stretcher.h"

#include <SoundTouch.h>

#include <algorithm>

namespace pb::stretcher {

namespace {
// SoundTouch's own figures for speech: short sequences follow a voice's quick
// changes without the echo that the music defaults leave on it.
constexpr int SEQUENCE_MS = 40;
constexpr int SEEK_WINDOW_MS = 15;
constexpr int OVERLAP_MS = 8;
// Samples handed over per call: the library copies them into its own buffers.
constexpr int CHUNK_FRAMES = 4096;
} // namespace

bool IsAvailable() { return true; }

std::string LibraryName() { return std::string("SoundTouch ") + soundtouch::SoundTouch::getVersionString(); }

bool Stretch(const float* samples, int64_t frames, int channels, int sampleRate, double speed, std::vector<float>& out,
             std::string& error) {
    static_assert(sizeof(soundtouch::SAMPLETYPE) == sizeof(float), "the library must be built for float samples");
    soundtouch::SoundTouch st;
    st.setSampleRate(static_cast<unsigned>(sampleRate));
    st.setChannels(static_cast<unsigned>(channels));
    st.setTempo(speed);
    // The full search for the best overlap: the stretch is made once per
    // clip, so the quicker, rougher search buys nothing.
    st.setSetting(SETTING_USE_QUICKSEEK, 0);
    st.setSetting(SETTING_SEQUENCE_MS, SEQUENCE_MS);
    st.setSetting(SETTING_SEEKWINDOW_MS, SEEK_WINDOW_MS);
    st.setSetting(SETTING_OVERLAP_MS, OVERLAP_MS);

    out.clear();
    out.reserve(static_cast<size_t>(static_cast<double>(frames) / speed + CHUNK_FRAMES) * static_cast<size_t>(channels));
    std::vector<float> chunk(static_cast<size_t>(CHUNK_FRAMES * channels));
    auto drain = [&] {
        for (;;) {
            const unsigned got = st.receiveSamples(chunk.data(), CHUNK_FRAMES);
            if (got == 0) break;
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got) * channels);
        }
    };
    for (int64_t at = 0; at < frames; at += CHUNK_FRAMES) {
        const auto n = static_cast<unsigned>(std::min<int64_t>(CHUNK_FRAMES, frames - at));
        st.putSamples(samples + at * channels, n);
        drain();
    }
    st.flush();
    drain();
    if (out.empty()) {
        error = "the stretcher gave no samples";
        return false;
    }
    return true;
}

} // namespace pb::stretcher
