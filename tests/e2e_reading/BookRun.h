#pragma once
// The built demo book run by the test driver, with the state dump kept after
// every frame.
#include "platform/app/StateDump.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/AudioDecoder.h"
#include "support/BookDriver.h"
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

namespace pb::test {

// Calls f with every object of a scene file, children included.
inline void ForEachObject(const nlohmann::json& scene, const std::function<void(const nlohmann::json&)>& f) {
    std::vector<const nlohmann::json*> todo;
    for (const nlohmann::json& o : scene["objects"]) todo.push_back(&o);
    while (!todo.empty()) {
        const nlohmann::json& o = *todo.back();
        todo.pop_back();
        f(o);
        if (o.contains("children"))
            for (const nlohmann::json& ch : o["children"]) todo.push_back(&ch);
    }
}

// The recorded mix: 48 kHz stereo, one frame's window of it a frame.
constexpr int MIX_RATE = 48000;
constexpr int MIX_PER_FRAME = MIX_RATE / 30;

inline DecodedAudio Decode(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    DecodedAudio pcm;
    std::string err;
    EXPECT_TRUE(AudioDecoder::Decode(bytes, pcm, err)) << p << ": " << err;
    return pcm;
}

// Root mean square of channel 0 of frames [from, to).
inline double Rms(const DecodedAudio& a, int64_t from, int64_t to) {
    const int64_t frames = static_cast<int64_t>(a.samples.size()) / a.channels;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames);
    if (to <= from) return 0;
    double sum = 0;
    for (int64_t i = from; i < to; ++i) {
        const double v = a.samples[static_cast<size_t>(i * a.channels)];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Channel 0 of the clip as the mixer plays it from `seconds` at the mix's
// rate: linear interpolation between the clip's own frames.
inline std::vector<float> Played(const DecodedAudio& c, double seconds, int n) {
    std::vector<float> v(static_cast<size_t>(n));
    const int64_t frames = static_cast<int64_t>(c.samples.size()) / c.channels;
    const double step = static_cast<double>(c.sampleRate) / MIX_RATE;
    double pos = seconds * c.sampleRate;
    for (int i = 0; i < n; ++i, pos += step) {
        const int64_t i0 = static_cast<int64_t>(pos);
        const float f = static_cast<float>(pos - static_cast<double>(i0));
        auto at = [&](int64_t k) { return k < frames ? c.samples[static_cast<size_t>(k * c.channels)] : 0.0f; };
        v[static_cast<size_t>(i)] = at(i0) + (at(i0 + 1) - at(i0)) * f;
    }
    return v;
}

// The text box's markup for the words spoken so far.
inline const std::string OPEN = "<color=#345adc>", CLOSE = "</color>";

// The words coloured in a text box string, or -1 when it has no markup.
inline int ColouredWords(const std::string& s) {
    if (s.rfind(OPEN, 0) != 0) return -1;
    const size_t close = s.find(CLOSE);
    int n = 1;
    for (size_t i = OPEN.size(); i < close; ++i) n += s[i] == ' ';
    return n;
}

struct HeardMix {
    int silent = 0, voiced = 0, loud = 0; // frames
    double worst = 0;                     // largest sample difference on a voiced frame
    std::set<std::string> clips;          // the narration clips heard
};

// Every frame's window of the recording (from the frame's time, for one
// frame) against the dumps before and after that frame: where nothing plays
// the mix is silent; where only the narration plays, the window is the clip
// itself (read from the built book), played from the position the dump
// before gave to the one the dump after gives.
inline HeardMix CheckMixAgainstDumps(const std::vector<nlohmann::json>& dumps, const DecodedAudio& mix,
                                     const std::filesystem::path& book) {
    using json = nlohmann::json;
    HeardMix h;
    EXPECT_EQ(mix.sampleRate, MIX_RATE);
    EXPECT_EQ(mix.channels, 2);
    // What a frame mixes lies in the file from that frame's time on, after a
    // first frame of silence.
    if (static_cast<int64_t>(mix.samples.size()) / 2 != static_cast<int64_t>(dumps.size() + 1) * MIX_PER_FRAME) {
        ADD_FAILURE() << "one window of the mix per frame: " << mix.samples.size() / 2 << " frames for " << dumps.size()
                      << " dumps";
        return h;
    }
    std::map<std::string, DecodedAudio> clips;
    for (size_t j = 1; j < dumps.size(); ++j) {
        const json& before = dumps[j - 1]["audio"]["playing"];
        const json& after = dumps[j]["audio"]["playing"];
        const int64_t w0 = std::lround(dumps[j]["time"].get<double>() * MIX_RATE);
        if (before.empty() && after.empty()) {
            EXPECT_EQ(Rms(mix, w0, w0 + MIX_PER_FRAME), 0.0) << "frame " << j << " should be silent";
            ++h.silent;
            continue;
        }
        // Only the narration, playing one clip across the whole window.
        if (after.size() != 1 || after[0]["object"] != "NarrationSource") continue;
        const std::string clip = after[0]["clip"];
        const double t1 = after[0]["position"];
        const bool started = before.empty() && std::abs(t1 - 1.0 / 30.0) < 1e-4;
        if (!started && (before.size() != 1 || before[0]["clip"] != clip)) continue;
        EXPECT_FLOAT_EQ(after[0]["volume"].get<float>(), 1.0f);
        if (!clips.count(clip)) clips[clip] = Decode(book / clip);
        const double t0 = started ? 0.0 : before[0]["position"].get<double>();
        const std::vector<float> want = Played(clips[clip], t0, MIX_PER_FRAME);
        double diff = 0, energy = 0;
        for (int i = 0; i < MIX_PER_FRAME; ++i) {
            const float heard = mix.samples[static_cast<size_t>(2 * (w0 + i))];
            diff = std::max(diff, static_cast<double>(std::abs(heard - want[static_cast<size_t>(i)])));
            energy += static_cast<double>(heard) * heard;
        }
        h.worst = std::max(h.worst, diff);
        EXPECT_LT(diff, 3e-3) << clip << " " << t0 << "-" << t1 << " s, frame " << j;
        ++h.voiced;
        h.loud += std::sqrt(energy / MIX_PER_FRAME) > 0.01;
        h.clips.insert(clip);
    }
    return h;
}

class BookRun : public ::testing::Test {
protected:
    // Starts the book and runs until its title page is up.
    // The built book read (none: the demo book of this build).
    void StartBook(const std::string& recordAudio = "", int width = 640, int height = 360,
                   const std::string& book = "") {
        m_Driver = std::make_unique<BookDriver>(width, height, recordAudio, "", false, [&](EngineConfig& cfg) {
            if (!book.empty()) cfg.contentRoot = book;
        });
        ASSERT_TRUE(m_Driver->started());
        for (int i = 0; i < 30 && !(m_Last.contains("page") && m_Last["page"] == "TITLE"); ++i) Frame();
        ASSERT_EQ(m_Last["page"], "TITLE");
    }
    // Ends the run (and so the recording).
    void StopBook() { m_Driver.reset(); }
    void Frame() {
        m_Driver->Frame();
        m_Last = StateDump::Build();
        m_Dumps.push_back(m_Last);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The driver's click, with a dump of each of its two frames.
    void Click(const std::string& path) {
        std::string err;
        GameObject* go = ScriptPlayer::ResolveObjectPath(path, err);
        Vec2 p;
        ASSERT_TRUE(ScriptPlayer::ScreenPointOf(go, p, err)) << "cannot click " << path << ": " << err;
        Tap(p);
    }
    // The driver's tap at a screen point (from the bottom-left), with a dump
    // of each of its two frames.
    void Tap(Vec2 screen) {
        ScriptPlayer::QueuePress(screen);
        Frame();
        ScriptPlayer::QueueRelease(screen);
        Frame();
    }
    const nlohmann::json& Last() const { return m_Last; }

    std::unique_ptr<BookDriver> m_Driver;
    std::vector<nlohmann::json> m_Dumps;

private:
    nlohmann::json m_Last = nlohmann::json::object();
};

} // namespace pb::test
