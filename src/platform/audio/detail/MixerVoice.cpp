/*
 * Carries game-thread commands for one voice into its control slot, which the mixer copies under
 * the core's lock, and answers queries from that slot, the mixer's last report and the state the
 * game thread expects. A command that changes what plays edits the slot, calls Touch to stamp the
 * change with a serial, and then hands a replaced clip to Retire with that serial. Touch has to
 * come first: the mixer may still be reading the old clip until it has published a mix begun at or
 * after that serial.
 */
#include "platform/audio/detail/MixerVoice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/detail/MixerCore.h"

namespace pb {

using mixer_detail::MAX_ONE_SHOTS;
using mixer_detail::OUTPUT_RING;

namespace {

const AudioClipRef NO_CLIP;

// NaN and both infinities come out as lo, so an infinite volume gives 0, not 1. std::clamp alone
// would let a NaN through to the mixer.
float Clamped(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }

// A change of volume, pitch or looping: the mixer picks it up, the playing
// state it reports stays current.
template <typename F>
void Setting(mixer_detail::MixerCore* core, int slot, F set) {
    if (!core) return;
    std::lock_guard<std::mutex> guard(core->lock);
    set(core->control[static_cast<size_t>(slot)]);
    core->Touch(slot, false);
}

static_assert(MixerVoice::OUTPUT_SAMPLES == OUTPUT_RING);

} // namespace

MixerVoice::MixerVoice(std::shared_ptr<mixer_detail::MixerCore> core, int slot)
    : m_Core(std::move(core)), m_iSlot(slot) {}

MixerVoice::MixerVoice(MixerVoice&& other) noexcept
    : m_Core(std::move(other.m_Core)), m_iSlot(other.m_iSlot) {
    other.m_iSlot = -1;
}

MixerVoice& MixerVoice::operator=(MixerVoice&& other) noexcept {
    // Assigning a voice to itself would otherwise release the slot it goes on using. The old slot
    // is released before m_Core is overwritten, while its core is still reachable.
    if (this != &other) {
        if (m_Core) m_Core->Release(m_iSlot);
        m_Core = std::move(other.m_Core);
        m_iSlot = other.m_iSlot;
        other.m_iSlot = -1;
    }
    return *this;
}

MixerVoice::~MixerVoice() {
    if (m_Core) m_Core->Release(m_iSlot);
}

void MixerVoice::SetClip(AudioClipRef clip) {
    if (!m_Core) return;
    mixer_detail::GameVoice& g = m_Core->game[static_cast<size_t>(m_iSlot)];
    // Setting the same clip again neither stops nor rewinds it.
    if (clip == g.clip) return;
    std::lock_guard<std::mutex> guard(m_Core->lock);
    mixer_detail::VoiceControl& c = m_Core->control[static_cast<size_t>(m_iSlot)];
    m_Core->BeginTransport(m_iSlot);
    AudioClipRef old = std::move(g.clip);
    g.clip = std::move(clip);
    c.clip = g.clip.get();
    c.mainOn = false;
    g.mainActive = false;
    g.position = 0;
    m_Core->Touch(m_iSlot, true);
    m_Core->Retire(std::move(old), c.serial);
}

const AudioClipRef& MixerVoice::Clip() const {
    return m_Core ? m_Core->game[static_cast<size_t>(m_iSlot)].clip : NO_CLIP;
}

void MixerVoice::SetVolume(float fVolume) {
    Setting(m_Core.get(), m_iSlot, [v = Clamped(fVolume, 0.f, 1.f)](mixer_detail::VoiceControl& c) { c.volume = v; });
}

// Read without the lock: the game thread alone writes control, so on that thread nothing can
// change it meanwhile.
float MixerVoice::Volume() const { return m_Core ? m_Core->control[static_cast<size_t>(m_iSlot)].volume : 0.f; }

void MixerVoice::SetPitch(float fPitch) {
    Setting(m_Core.get(), m_iSlot, [p = Clamped(fPitch, 0.f, 8.f)](mixer_detail::VoiceControl& c) { c.pitch = p; });
}

float MixerVoice::Pitch() const { return m_Core ? m_Core->control[static_cast<size_t>(m_iSlot)].pitch : 1.f; }

void MixerVoice::SetLoop(bool bLoop) {
    Setting(m_Core.get(), m_iSlot, [bLoop](mixer_detail::VoiceControl& c) { c.loop = bLoop; });
}

bool MixerVoice::Loop() const { return m_Core && m_Core->control[static_cast<size_t>(m_iSlot)].loop; }

void MixerVoice::Play() { PlayDelayed(0.f); }

void MixerVoice::PlayDelayed(float fDelay) {
    if (!m_Core) return;
    mixer_detail::GameVoice& g = m_Core->game[static_cast<size_t>(m_iSlot)];
    if (!g.clip) return;
    (void)g.clip->Frames(); // a clip decoded when first played is decoded here, not on the mixer's thread
    std::lock_guard<std::mutex> guard(m_Core->lock);
    mixer_detail::VoiceControl& c = m_Core->control[static_cast<size_t>(m_iSlot)];
    // A day bounds the frame count well inside 64 bits whatever the content asks.
    const double delay = std::isfinite(fDelay) ? std::clamp(static_cast<double>(fDelay), 0.0, 86400.0) : 0.0;
    c.mainOn = true;
    c.paused = false;
    // mainOn may be true already; the new playId is what marks a second Play as a restart.
    c.playId += 1;
    // 0.5 s at 48000 Hz becomes 24000 output frames.
    c.delayFrames = static_cast<int64_t>(std::llround(delay * m_Core->sampleRate));
    g.mainActive = true;
    g.position = 0;
    m_Core->Touch(m_iSlot, true);
}

void MixerVoice::PlayOneShot(AudioClipRef clip, float fVolumeScale) {
    if (!m_Core || !clip) return;
    (void)clip->Frames(); // decoded here rather than on the mixer's thread
    mixer_detail::GameVoice& g = m_Core->game[static_cast<size_t>(m_iSlot)];
    std::lock_guard<std::mutex> guard(m_Core->lock);
    mixer_detail::VoiceControl& c = m_Core->control[static_cast<size_t>(m_iSlot)];
    const mixer_detail::VoiceReport& r = m_Core->report[static_cast<size_t>(m_iSlot)];
    m_Core->BeginTransport(m_iSlot);
    // A free sub-voice, else the one started longest ago.
    int pick = -1;
    for (int k = 0; k < MAX_ONE_SHOTS && pick < 0; ++k) {
        // Busy means a clip is held here and the mixer has not reported its current id as done. A
        // report of another generation says nothing about this voice, so a held clip then counts
        // as busy.
        const bool busy = g.oneShotClips[k] && (r.generation != c.generation || r.oneShotDone[k] != c.oneShots[k].id);
        if (!busy) pick = k;
    }
    if (pick < 0) {
        pick = 0;
        for (int k = 1; k < MAX_ONE_SHOTS; ++k) {
            // Ids grow with each sound started, so the smallest is the oldest: with ids 9 to 16 in
            // the slots, the one holding 9 is replaced.
            if (c.oneShots[k].id < c.oneShots[pick].id) pick = k;
        }
    }
    AudioClipRef old = std::move(g.oneShotClips[pick]);
    g.oneShotClips[pick] = std::move(clip);
    c.oneShots[pick] = {g.oneShotClips[pick].get(), Clamped(fVolumeScale, 0.f, 16.f), ++g.nextOneShotId};
    m_Core->Touch(m_iSlot, true);
    m_Core->Retire(std::move(old), c.serial);
}

void MixerVoice::Stop() {
    if (!m_Core) return;
    mixer_detail::GameVoice& g = m_Core->game[static_cast<size_t>(m_iSlot)];
    std::lock_guard<std::mutex> guard(m_Core->lock);
    mixer_detail::VoiceControl& c = m_Core->control[static_cast<size_t>(m_iSlot)];
    c.mainOn = false;
    c.paused = false;
    g.mainActive = false;
    g.position = 0;
    // Stamped before the loop so that c.serial is this stop's serial when the one-shot clips are
    // retired. The lock is held to the end, so the mixer cannot copy the slot with some one-shots
    // still set.
    m_Core->Touch(m_iSlot, true);
    for (int k = 0; k < MAX_ONE_SHOTS; ++k) {
        if (!c.oneShots[k].clip && !g.oneShotClips[k]) continue;
        c.oneShots[k] = {nullptr, 1.f, ++g.nextOneShotId};
        m_Core->Retire(std::move(g.oneShotClips[k]), c.serial);
    }
}

void MixerVoice::Pause() {
    if (!m_Core) return;
    std::lock_guard<std::mutex> guard(m_Core->lock);
    mixer_detail::VoiceControl& c = m_Core->control[static_cast<size_t>(m_iSlot)];
    if (c.paused) return;
    m_Core->BeginTransport(m_iSlot);
    // An idle voice is not marked paused. The expected state is pinned first because this test
    // reads mainActive from it.
    if (!m_Core->game[static_cast<size_t>(m_iSlot)].mainActive && !m_Core->OneShotBusy(m_iSlot)) return;
    c.paused = true;
    m_Core->Touch(m_iSlot, true);
}

void MixerVoice::UnPause() {
    if (!m_Core) return;
    std::lock_guard<std::mutex> guard(m_Core->lock);
    mixer_detail::VoiceControl& c = m_Core->control[static_cast<size_t>(m_iSlot)];
    if (!c.paused) return;
    m_Core->BeginTransport(m_iSlot);
    c.paused = false;
    m_Core->Touch(m_iSlot, true);
}

bool MixerVoice::IsPlaying() const {
    if (!m_Core) return false;
    std::lock_guard<std::mutex> guard(m_Core->lock);
    const mixer_detail::Now now = m_Core->Current(m_iSlot);
    if (now.paused) return false;
    return now.mainActive || m_Core->OneShotBusy(m_iSlot);
}

bool MixerVoice::IsPaused() const {
    return m_Core && m_Core->control[static_cast<size_t>(m_iSlot)].paused;
}

float MixerVoice::Time() const {
    if (!m_Core) return 0.f;
    const AudioClipRef& clip = m_Core->game[static_cast<size_t>(m_iSlot)].clip;
    if (!clip) return 0.f;
    std::lock_guard<std::mutex> guard(m_Core->lock);
    const mixer_detail::Now now = m_Core->Current(m_iSlot);
    if (!now.mainActive) return 0.f;
    // position counts clip frames, so the clip's own rate applies, not the device's: 66150 frames
    // at 44100 Hz are 1.5 s.
    return static_cast<float>(now.position / clip->Frequency());
}

void MixerVoice::GetOutputData(std::span<float> samples) const {
    std::fill(samples.begin(), samples.end(), 0.f);
    if (!m_Core) return;
    std::lock_guard<std::mutex> guard(m_Core->lock);
    const mixer_detail::VoiceControl& c = m_Core->control[static_cast<size_t>(m_iSlot)];
    const mixer_detail::VoiceReport& r = m_Core->report[static_cast<size_t>(m_iSlot)];
    // Until the mixer reports for this generation, the ring belongs to the slot's earlier use, so
    // the zeros stay.
    if (r.generation != c.generation) return;
    const size_t n = std::min<size_t>(samples.size(), OUTPUT_RING);
    // Both ranges end at the newest sample: a request for 256 copies ring[768] to ring[1023], one
    // for 2048 leaves its first 1024 zero.
    std::copy(r.ring + (OUTPUT_RING - n), r.ring + OUTPUT_RING, samples.end() - static_cast<std::ptrdiff_t>(n));
}

} // namespace pb
