/*
 * Mixes all voices into one stereo stream by keeping three sides apart: the game thread writes
 * settings into control, the device thread works on private copies in m_aMix, and results come
 * back through report. Mix holds the lock while it copies settings in, renders without it, then
 * locks again to publish. Each change gets a number from one rising serial, and Mix publishes the
 * number it had seen. Clips the game drops wait in retired until that number reaches theirs, so
 * the device thread can read samples through bare pointers. Generations tell successive users of a
 * slot apart.
 */
#include "platform/audio/detail/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/detail/MixerCore.h"

namespace pb {

namespace mixer_detail {

namespace {

// The scratch buffer holds this many stereo frames, so Render can take a block of any length in
// pieces without allocating on the device thread.
constexpr int CHUNK = 256;

// Adds `n` frames of a clip, read from `position` in steps of `step` with linear
// interpolation, into interleaved stereo `out`. Answers false once the clip has
// ended (and leaves `position` at 0).
bool RenderClip(const AudioClip& clip, double& position, double step, bool loop, float gain, float* out, int n) {
    const int64_t frames = clip.Frames();
    if (frames <= 0) {
        position = 0;
        return false;
    }
    const int16_t* data = clip.Samples();
    const double end = static_cast<double>(frames);
    double pos = position;
    const bool stereo = clip.Channels() == 2;
    // The samples' scale goes into the gain: one multiply a sample, as with floats.
    gain /= AudioClip::SAMPLE_SCALE;
    for (int i = 0; i < n; ++i) {
        // Position counts clip frames, not samples, and its fraction weighs the next frame: at
        // 2.25, frame 2 counts for three quarters and frame 3 for one quarter.
        const int64_t i0 = static_cast<int64_t>(pos);
        const float f = static_cast<float>(pos - static_cast<double>(i0));
        int64_t i1 = i0 + 1;
        // The last frame has no successor: a loop blends into frame 0 so the seam stays smooth,
        // while a one-time play holds the last sample.
        if (i1 >= frames) i1 = loop ? 0 : frames - 1;
        if (stereo) {
            const int16_t* a = data + 2 * i0;
            const int16_t* b = data + 2 * i1;
            const float a0 = a[0], a1 = a[1];
            out[2 * i] += (a0 + (static_cast<float>(b[0]) - a0) * f) * gain;
            out[2 * i + 1] += (a1 + (static_cast<float>(b[1]) - a1) * f) * gain;
        } else {
            const float a = data[i0];
            const float s = (a + (static_cast<float>(data[i1]) - a) * f) * gain;
            out[2 * i] += s;
            out[2 * i + 1] += s;
        }
        pos += step;
        if (pos >= end) {
            if (!loop) {
                position = 0;
                return false;
            }
            // The overshoot is kept, so a loop doesn't drift: with 100 frames, 100.5 goes on at
            // 0.5. A step longer than the clip also lands inside it.
            pos = std::fmod(pos, end);
        }
    }
    position = pos;
    return true;
}

} // namespace

// A rate of zero or less becomes 48000, and there is at least one voice. The release factor is
// applied once a frame: at 48000 it is exp(-1/4800), so a cut shrinks to about 37% in a tenth of a
// second. The other arrays take their size from control, which must therefore be initialised
// first.
MixerCore::MixerCore(int rate, int maxVoices)
    : sampleRate(rate > 0 ? rate : 48000),
      control(static_cast<size_t>(std::max(1, maxVoices))),
      report(control.size()),
      game(control.size()),
      m_aMix(control.size()),
      m_aScratch(2 * CHUNK),
      m_fLimiterRelease(std::exp(-1.f / (0.1f * static_cast<float>(sampleRate)))) {
    // Retire runs under the lock, and with this room its push_back needn't allocate there until
    // more than four clips a voice are waiting.
    retired.reserve(4 * control.size());
}

// Turns the difference between the last settings applied and the new ones into actions. A new
// generation wipes everything, the ring included, so nothing of the slot's former user is heard or
// reported.
void MixerCore::Apply(VoiceMix& m, const VoiceControl& c) {
    if (c.generation != m.want.generation) {
        m = VoiceMix{};
        m.publish = true;
    }
    const VoiceControl& old = m.want;
    // A new playId restarts the clip, even the same one. Gain jumps to the new volume here; under
    // an unchanged playId it is left alone, so that Render can ramp to the new volume. mainActive
    // is set only with a clip, which Render relies on when it dereferences c.clip.
    if (c.playId != old.playId) {
        m.mainActive = c.mainOn && c.clip;
        m.delay = c.delayFrames;
        m.position = 0;
        m.gain = c.volume;
    } else if (!c.mainOn || c.clip != old.clip) {
        m.mainActive = false;
        m.position = 0;
    }
    for (int k = 0; k < MAX_ONE_SHOTS; ++k) {
        const OneShotControl& o = c.oneShots[k];
        SubVoice& s = m.subs[k];
        // An unchanged id leaves a running one-shot untouched when other settings change. A new id
        // without a clip counts as done at once, or OneShotBusy would wait for an end that never
        // comes.
        if (o.id == s.id) continue;
        s = SubVoice{o.clip, o.volumeScale, o.id, 0.0, o.clip != nullptr};
        if (!s.active) m.done[k] = o.id;
    }
    // This has to come last, because old refers to m.want.
    m.want = c;
    m.publish = true;
}

void MixerCore::Render(VoiceMix& m, float* out, int frames) {
    const VoiceControl& c = m.want;
    // Pausing skips all rendering, so positions and the remaining delay stand still until the
    // voice resumes.
    bool audible = !c.paused && m.mainActive;
    for (const SubVoice& s : m.subs) audible |= !c.paused && s.active;
    if (!audible) {
        // Silence still goes into the ring, so that it drains to zeros.
        const int n = std::min(frames, OUTPUT_RING);
        for (int i = 0; i < n; ++i) {
            m.ring[m.ringHead] = 0.f;
            m.ringHead = (m.ringHead + 1) & (OUTPUT_RING - 1);
        }
        m.silent = std::min(OUTPUT_RING, m.silent + n);
        m.audible = false;
        m.publish = true;
        return;
    }

    const float pitch = c.pitch;
    // A voice that was silent in the last block starts at its target volume; one already sounding
    // ramps from its old gain, which avoids a click.
    const float g0 = m.audible ? m.gain : c.volume;
    const float g1 = c.volume;
    const float dg = (g1 - g0) / static_cast<float>(frames);
    float* tmp = m_aScratch.data();
    for (int off = 0; off < frames; off += CHUNK) {
        const int n = std::min(CHUNK, frames - off);
        std::fill(tmp, tmp + 2 * n, 0.f);
        if (m.mainActive) {
            int start = 0;
            // The delay counts output frames, whatever the pitch. A delay of 300 silences the
            // whole first chunk of 256, leaving 44, and the clip then starts at frame 44 of the
            // second.
            if (m.delay > 0) {
                const int64_t wait = std::min<int64_t>(m.delay, n);
                m.delay -= wait;
                start = static_cast<int>(wait);
            }
            if (start < n) {
                // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz device
                // advances 0.91875 each time.
                const double step = static_cast<double>(pitch) * c.clip->Frequency() / sampleRate;
                m.mainActive = RenderClip(*c.clip, m.position, step, c.loop, 1.f, tmp + 2 * start, n - start);
            }
        }
        for (int k = 0; k < MAX_ONE_SHOTS; ++k) {
            SubVoice& s = m.subs[k];
            if (!s.active) continue;
            const double step = static_cast<double>(pitch) * s.clip->Frequency() / sampleRate;
            s.active = RenderClip(*s.clip, s.position, step, false, s.volumeScale, tmp, n);
            if (!s.active) m.done[k] = s.id;
        }
        for (int i = 0; i < n; ++i) {
            // The +1 makes the ramp end on the target in the block's last frame: from 0 to 1 over
            // 480 frames, it runs from 1/480 to 1.
            const float g = g0 + dg * static_cast<float>(off + i + 1);
            const float l = tmp[2 * i] * g;
            const float r = tmp[2 * i + 1] * g;
            out[2 * (off + i)] += l;
            out[2 * (off + i) + 1] += r;
            // The ring keeps the left channel after volume but before the limiter. The index wraps
            // by masking, so OUTPUT_RING must be a power of two. silent counts the zeros in a row;
            // at OUTPUT_RING the ring holds nothing else and Mix can skip an idle voice.
            m.ring[m.ringHead] = l;
            m.ringHead = (m.ringHead + 1) & (OUTPUT_RING - 1);
            m.silent = l == 0.f ? std::min(OUTPUT_RING, m.silent + 1) : 0;
        }
    }
    m.gain = g1;
    m.audible = true;
    m.publish = true;
}

// Many sounds at once (a stamping page at full rage, under the voice) can add
// up past full scale, and clipping them crackles. The gain drops at once to
// keep each frame's peak at full scale and recovers over about a tenth of a
// second, so a loud moment is turned down rather than squared off; a mix that
// stays within full scale passes unchanged.
void MixerCore::Limit(float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        float& l = out[2 * i];
        float& r = out[2 * i + 1];
        const float peak = std::max(std::abs(l), std::abs(r));
        // An infinite peak would push the cut to 1 and hold down the frames after it, so such a
        // frame is muted and the limiter's state stays as it was.
        if (!std::isfinite(peak)) {
            l = r = 0.f;
            continue;
        }
        // The cut below unity is what decays: kept as the gain itself, a small
        // cut's decay would round away and the gain would stick just under 1.
        float cut = m_fLimiterCut * m_fLimiterRelease;
        if (cut < 1e-7f) cut = 0.f;
        // A peak of 2 with no cut in force gives a cut of 0.5 and comes out at 1. A following peak
        // of 1.5 is already covered by the slowly shrinking cut, so the cut isn't raised.
        if (peak * (1.f - cut) > 1.f) cut = 1.f - 1.f / peak;
        m_fLimiterCut = cut;
        const float g = 1.f - cut;
        if (g < 1.f) {
            l = std::clamp(l * g, -1.f, 1.f);  // exactly full scale, whatever the rounding
            r = std::clamp(r * g, -1.f, 1.f);
        }
    }
}

void MixerCore::Mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.f);
    const size_t count = control.size();
    uint64_t applied = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Read together with the settings, so that every change up to this number is in the copies
        // once the loop ends.
        applied = serial;
        for (size_t i = 0; i < count; ++i) {
            if (control[i].serial != m_aMix[i].want.serial || control[i].generation != m_aMix[i].want.generation) {
                Apply(m_aMix[i], control[i]);
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        VoiceMix& m = m_aMix[i];
        const bool busy = m.mainActive || std::any_of(std::begin(m.subs), std::end(m.subs),
                                                      [](const SubVoice& s) { return s.active; });
        if (busy || m.silent < OUTPUT_RING || m.publish) Render(m, out, frames);
    }
    Limit(out, frames);

    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = 0; i < count; ++i) {
        VoiceMix& m = m_aMix[i];
        if (!m.publish) continue;
        // Cleared even when the generation no longer matches: the next Mix applies the new
        // generation, which sets it again.
        m.publish = false;
        // A voice released and taken again meanwhile must not see its old sound.
        if (control[i].generation != m.want.generation) continue;
        VoiceReport& r = report[i];
        r.generation = m.want.generation;
        r.transport = m.want.transport;
        r.mainActive = m.mainActive;
        r.position = m.mainActive ? m.position : 0.0;
        std::copy(std::begin(m.done), std::end(m.done), std::begin(r.oneShotDone));
        // The head marks the oldest sample, so copying from there to the end and then from the
        // start gives the report its samples in time order.
        const int head = m.ringHead;
        std::copy(m.ring + head, m.ring + OUTPUT_RING, r.ring);
        std::copy(m.ring, m.ring + head, r.ring + (OUTPUT_RING - head));
    }
    // Publishes the number read at the start, not the current serial: if the game releases a clip
    // as change 42 while a block with 41 renders, that clip must outlive this block.
    published = applied;
}

// Takes the first free slot, or answers -1 if there is none. The report is reset to match the new
// generation and transport, so Current reads an idle voice from it before the device thread has
// seen the slot.
int MixerCore::Acquire() {
    Collect();
    for (size_t i = 0; i < game.size(); ++i) {
        GameVoice& g = game[i];
        if (g.inUse) continue;
        std::lock_guard<std::mutex> guard(lock);
        const int slot = static_cast<int>(i);
        VoiceControl& c = control[i];
        const uint32_t generation = c.generation + 1;
        c = VoiceControl{};
        c.generation = generation;
        Touch(slot, true);
        VoiceReport& r = report[i];
        r = VoiceReport{};
        r.generation = c.generation;
        r.transport = c.transport;
        g = GameVoice{};
        g.inUse = true;
        return slot;
    }
    return -1;
}

void MixerCore::Release(int slot) {
    GameVoice& g = game[static_cast<size_t>(slot)];
    {
        std::lock_guard<std::mutex> guard(lock);
        VoiceControl& c = control[static_cast<size_t>(slot)];
        const uint32_t generation = c.generation + 1;
        c = VoiceControl{};
        c.generation = generation;
        // Touch comes before Retire because it gives the change its number: the clips may go only
        // once Mix has published a serial at which this voice no longer points to them.
        Touch(slot, true);
        Retire(std::move(g.clip), c.serial);
        for (AudioClipRef& clip : g.oneShotClips) Retire(std::move(clip), c.serial);
    }
    g = GameVoice{};
    Collect();
}

void MixerCore::Collect() {
    uint64_t done = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        done = published;
        for (size_t i = 0; i < game.size(); ++i) {
            GameVoice& g = game[i];
            if (!g.inUse || report[i].generation != control[i].generation) continue;
            for (int k = 0; k < MAX_ONE_SHOTS; ++k) {
                if (g.oneShotClips[k] && report[i].oneShotDone[k] == control[i].oneShots[k].id) {
                    // The mixer has finished with it; the control keeps the bare
                    // pointer only as a record and never reads it again.
                    Retire(std::move(g.oneShotClips[k]), serial);
                }
            }
        }
    }
    // Runs after the lock is released, so freeing a clip's memory doesn't hold up the device
    // thread. This requires that only the game thread touches retired.
    std::erase_if(retired, [done](const Retired& r) { return r.serial <= done; });
}

// The report counts only if it answers the latest transport change; until then the game's own
// record stands in, so a voice just started doesn't read as stopped. This takes no lock, so the
// caller must hold it.
Now MixerCore::Current(int slot) const {
    const VoiceControl& c = control[static_cast<size_t>(slot)];
    const VoiceReport& r = report[static_cast<size_t>(slot)];
    if (r.generation == c.generation && r.transport == c.transport) return {r.mainActive, c.paused, r.position};
    const GameVoice& g = game[static_cast<size_t>(slot)];
    return {g.mainActive, c.paused, g.position};
}

bool MixerCore::OneShotBusy(int slot) const {
    const VoiceControl& c = control[static_cast<size_t>(slot)];
    const VoiceReport& r = report[static_cast<size_t>(slot)];
    const GameVoice& g = game[static_cast<size_t>(slot)];
    for (int k = 0; k < MAX_ONE_SHOTS; ++k) {
        if (!g.oneShotClips[k]) continue;
        // A report that lags behind counts as busy, which covers a one-shot the mixer hasn't
        // picked up yet.
        if (r.generation != c.generation || r.oneShotDone[k] != c.oneShots[k].id) return true;
    }
    return false;
}

// Must run before the control changes and Touch marks a new transport, since from then on Current
// falls back on the values saved here.
void MixerCore::BeginTransport(int slot) {
    const Now now = Current(slot);
    GameVoice& g = game[static_cast<size_t>(slot)];
    g.mainActive = now.mainActive;
    g.position = now.position;
}

// Needs the lock held by the caller, as in Acquire and Release. Without transport, as for a change
// that leaves the playing position alone, the existing report stays valid for Current.
void MixerCore::Touch(int slot, bool transport) {
    VoiceControl& c = control[static_cast<size_t>(slot)];
    c.serial = ++serial;
    if (transport) c.transport = c.serial;
}

void MixerCore::Retire(AudioClipRef clip, uint64_t when) {
    if (clip) retired.push_back(Retired{std::move(clip), when});
}

} // namespace mixer_detail

AudioMixer::AudioMixer(int iSampleRate, int iMaxVoices)
    : m_Core(std::make_shared<mixer_detail::MixerCore>(iSampleRate, iMaxVoices)) {}

int AudioMixer::SampleRate() const { return m_Core->sampleRate; }

MixerVoice AudioMixer::CreateVoice() {
    const int slot = m_Core->Acquire();
    if (slot < 0) return MixerVoice{};
    return MixerVoice(m_Core, slot);
}

void AudioMixer::Mix(float* out, int frames) { m_Core->Mix(out, frames); }

// Frees clips only as far as Mix has published, so they pile up if nothing calls Mix.
void AudioMixer::Update() { m_Core->Collect(); }

} // namespace pb
