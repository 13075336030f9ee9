#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include <array>
#include <vector>

namespace pb {

class AudioSource;
class ParticleSystem;
class SpriteJump;

// The sounds and particles of a stamping page's hero, driven by the book's
// rage: a thump (and at high rage a sparkle) and a hop of the page's sprites
// at every stamp of his animation; a whistle and a steam loop that follow the
// rage; ears that puff with the rage and with the loudness of the train that
// runs at full rage; stars and a full-rage object. Lives on the hero's sprite,
// whose animation calls EventStamp.
class StampEvents : public Behaviour {
public:
    static constexpr int QSamples = 1024;

    static void Reflect(TypeBuilder<StampEvents>& t);
    void Awake() override;
    void Update() override;

    void EventStamp();
    // Loudness of what the source plays now, 0..1: 2^(dB/10) over the ceiling,
    // with dB against an RMS of 0.1 over the last QSamples samples.
    float GetCurrUnitVolumeOfPlayingSound(const AudioSource* xSound, float fCeiling);

    // Authored.
    bool m_EnableSounds = true;
    Ref<AudioSource> m_SparkleSound;
    Ref<AudioSource> m_WhistleSound;
    Ref<AudioSource> m_SteamSound;
    Ref<AudioSource> m_TrainSound;
    Ref<ParticleSystem> m_LeftEar;
    Ref<ParticleSystem> m_RightEar;
    std::vector<Ref<SpriteJump>> m_aJumpingSprites;
    Ref<GameObject> m_EnableOnMaxRage;
    Ref<ParticleSystem> m_StarsParticleSystem;

    // Runtime state.
    Ref<AudioSource> m_StampSound;
    std::array<float, QSamples> _samples{};

private:
    void UpdateLoop(AudioSource& source, float fRage, bool bFadingOut);
};

} // namespace pb
