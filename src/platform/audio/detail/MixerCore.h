#pragma once
// Internal implementation header: book code includes the public headers of
// platform/audio/ instead (see src/platform/README.md).
// Shared between AudioMixer (the device side) and MixerVoice (the game side);
// nothing outside this folder includes it.
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace pb::mixer_detail {

constexpr int OUTPUT_RING = 1024;
constexpr int MAX_ONE_SHOTS = 8;

struct OneShotControl {
    const AudioClip* clip = nullptr;
    float volumeScale = 1.f;
    uint32_t id = 0; // changes whenever the sub-voice is given a new sound, or none
};

// What the game thread wants of one voice. Only the game thread writes it, under
// the lock; the mixer copies it under the lock.
struct VoiceControl {
    uint32_t generation = 0;
    uint64_t serial = 0;    // mixer-wide serial of the last change of any kind
    uint64_t transport = 0; // serial of the last change to what plays (not volume, pitch, loop)
    const AudioClip* clip = nullptr;
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool paused = false;
    bool mainOn = false;
    uint32_t playId = 0; // bumped by every play from the start
    int64_t delayFrames = 0;
    OneShotControl oneShots[MAX_ONE_SHOTS];
};

// What the mixer last found, published under the lock at the end of each mix.
struct VoiceReport {
    uint32_t generation = 0;
    uint64_t transport = 0;
    bool mainActive = false; // playing, or waiting out its delay
    double position = 0;     // in clip frames
    uint32_t oneShotDone[MAX_ONE_SHOTS] = {};
    float ring[OUTPUT_RING] = {}; // channel 0 after volume, oldest first
};

struct SubVoice {
    const AudioClip* clip = nullptr;
    float volumeScale = 1.f;
    uint32_t id = 0;
    double position = 0;
    bool active = false;
};

// The mixer thread's own state of one voice.
struct VoiceMix {
    VoiceControl want;
    bool mainActive = false;
    int64_t delay = 0;
    double position = 0;
    float gain = 0.f;      // ramps to the wanted volume over one mix, against clicks
    bool audible = false;  // at the last mix; a voice that starts from silence starts at its volume
    SubVoice subs[MAX_ONE_SHOTS];
    uint32_t done[MAX_ONE_SHOTS] = {};
    float ring[OUTPUT_RING] = {};
    int ringHead = 0;
    int silent = OUTPUT_RING; // zero samples at the newest end of the ring
    bool publish = false;
};

// The game thread's own state of one voice: the clips it keeps alive and what it
// expects until the mixer has caught up with its last command.
struct GameVoice {
    bool inUse = false;
    AudioClipRef clip;
    AudioClipRef oneShotClips[MAX_ONE_SHOTS];
    uint32_t nextOneShotId = 0;
    bool mainActive = false;
    double position = 0;
};

struct Retired {
    AudioClipRef clip;
    uint64_t serial = 0; // free once the mixer has published a mix that began at or after it
};

struct Now {
    bool mainActive = false;
    bool paused = false;
    double position = 0;
};

class MixerCore {
public:
    MixerCore(int sampleRate, int maxVoices);

    // Device thread.
    void Mix(float* out, int frames);

    // Game thread.
    int Acquire();                   // slot index or -1; returns with a fresh generation
    void Release(int slot);
    void Collect();                  // drop clips the mixer can no longer read
    Now Current(int slot) const;     // lock held
    bool OneShotBusy(int slot) const; // lock held
    void BeginTransport(int slot);   // lock held: pin the expected state before a change
    void Touch(int slot, bool transport); // lock held
    void Retire(AudioClipRef clip, uint64_t serial); // lock held

    const int sampleRate;
    mutable std::mutex lock;
    std::vector<VoiceControl> control; // guarded by lock
    std::vector<VoiceReport> report;   // guarded by lock
    std::vector<GameVoice> game;       // game thread only
    std::vector<Retired> retired;      // game thread only
    uint64_t serial = 0;               // guarded by lock
    uint64_t published = 0;            // guarded by lock

private:
    void Apply(VoiceMix& m, const VoiceControl& c);
    void Render(VoiceMix& m, float* out, int frames);
    void Limit(float* out, int frames);

    std::vector<VoiceMix> m_aMix; // device thread only
    std::vector<float> m_aScratch;
    float m_fLimiterCut = 0.f;    // device thread only: how far the gain is below 1
    float m_fLimiterRelease;      // per-frame decay of that cut
};

} // namespace pb::mixer_detail
