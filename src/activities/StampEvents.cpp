/*
 * Turns the book's rage into sound, steam, stars and hops, along two paths. EventStamp handles
 * what happens once per stamp: the thump, the sparkle and the start of each sprite's hop. Update
 * handles what lasts: the two loops, the ears, the train and the full-rage object. Both read the
 * rage from TheBook at each call, so nothing here has to be told when it changes. While the book's
 * fading flag is set, neither path starts a thump, sparkle or train, and the loops get no new rage
 * volume.
 */
#include "activities/StampEvents.h"
#include "activities/SpriteJump.h"
#include "activities/TobbinAnim.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include <cmath>

namespace pb {

void StampEvents::Reflect(TypeBuilder<StampEvents>& t) {
    t.Describe("The hero's stamp effects: sounds, steam from the ears, the sprites that hop, the stars at full rage")
        .Field("m_EnableSounds", &StampEvents::m_EnableSounds, "Whether the stamp effects make sounds")
        .Field("m_SparkleSound", &StampEvents::m_SparkleSound, "The sparkle played with a stamp at high rage")
        .Field("m_WhistleSound", &StampEvents::m_WhistleSound, "The whistle that follows the rage")
        .Field("m_SteamSound", &StampEvents::m_SteamSound, "The steam's hiss")
        .Field("m_TrainSound", &StampEvents::m_TrainSound, "The train at full rage")
        .Field("m_LeftEar", &StampEvents::m_LeftEar, "The steam from the left ear")
        .Field("m_RightEar", &StampEvents::m_RightEar, "The steam from the right ear")
        .Field("m_aJumpingSprites", &StampEvents::m_aJumpingSprites, "The sprites that hop with each stamp")
        .Field("m_EnableOnMaxRage", &StampEvents::m_EnableOnMaxRage, "Shown at full rage")
        .Field("m_StarsParticleSystem", &StampEvents::m_StarsParticleSystem, "The stars at full rage")
        .Method("EventStamp", &StampEvents::EventStamp, "The animation's stamp event: a stamp's effects");
}
PB_REGISTER_TYPE(StampEvents)

void StampEvents::Awake() { m_StampSound = GetComponent<AudioSource>(); }

void StampEvents::EventStamp() {
    TheBook* book = TheBook::g_Inst.Get();
    const float rage = book ? book->m_fTobbinRageUnit : 0.0f;
    const bool fadingOut = book && book->m_bFadingOutSoundOnStampingPage;
    if (AudioSource* thump = m_StampSound.Get(); m_EnableSounds && thump && !fadingOut) {
        // Audible even when calm: the volume runs from 0.2 at zero rage to 1 at full.
        thump->SetVolume(0.2f + 0.8f * rage);
        thump->SetPitch(Random::Range(0.8f, 1.2f));
        thump->Play();
        if (AudioSource* sparkle = m_SparkleSound.Get()) {
            // The sparkle's main part is nil up to rage 0.6 and then grows with the cube: rage 0.8
            // gives s = 0.5 and a volume of 0.075, rage 1 gives 0.6. The max-rage term adds up to
            // 0.2 more.
            const float s = Mathf::Clamp01((rage - 0.6f) / 0.4f);
            const float m = book ? book->GetUnitMaxRage() : 0.0f;
            sparkle->SetVolume(0.6f * s * s * s + 0.4f * 0.5f * m * m * m * m);
            sparkle->SetPitch(Random::Range(1.5f, 2.0f));
            sparkle->Play();
        }
    }
    // Outside the sound test, so sprites hop even with sounds disabled or fading. One still in the
    // air ignores the call.
    for (auto& ref : m_aJumpingSprites)
        if (SpriteJump* j = ref.Get()) j->TriggerJump();
}

void StampEvents::UpdateLoop(AudioSource& source, float fRage, bool bFadingOut) {
    // A stopped loop restarts at volume 0. Without a fade the rage volume follows in the same
    // call; during one, the restarted loop stays silent.
    if (!source.IsPlaying()) {
        source.SetLoop(true);
        source.SetVolume(0);
        source.Play();
    }
    // The pitch aims at 0.5 to 1.5 and glides by 0.2 a second, so the whole range takes five
    // seconds, while the volume follows the rage at once.
    const float target = fRage + 0.5f;
    if (source.Pitch() != target) source.SetPitch(Mathf::MoveTowards(source.Pitch(), target, 0.2f * Time::DeltaTime()));
    if (!bFadingOut) source.SetVolume(fRage * fRage);
}

void StampEvents::Update() {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    const float rage = book->m_fTobbinRageUnit;
    const bool fadingOut = book->m_bFadingOutSoundOnStampingPage;
    const bool fullRage = book->FullRageAchieved();

    // Waits until the page has stopped turning. The call is repeated every frame after that, so
    // EnableStamping has to bear being called again.
    if (!book->IsTurningPage())
        if (Page* cur = book->GetCurrPage(); cur && cur->m_StampingTobbinSprite)
            if (TobbinAnim* hero = cur->GetTobbinAnimScript()) hero->EnableStamping(true);

    // m_EnableSounds holds back the whistle here, as it does the thump and sparkle in EventStamp;
    // the steam and the train do not test it.
    if (AudioSource* whistle = m_WhistleSound.Get(); whistle && m_EnableSounds) UpdateLoop(*whistle, rage, fadingOut);
    if (AudioSource* steam = m_SteamSound.Get()) UpdateLoop(*steam, rage, fadingOut);

    AudioSource* train = m_TrainSound.Get();
    // The train's present loudness, 0 when there is no train or it is silent, makes the ears puff
    // in time with it. At rage 1 and v = 0.5 the left ear emits 35 and its largest start size is
    // 4.5.
    const float v = train ? GetCurrUnitVolumeOfPlayingSound(train, 2.0f) : 0.0f;
    if (ParticleSystem* ear = m_LeftEar.Get()) {
        ear->SetEmissionRate(20.0f * rage + 30.0f * v);
        ear->SetStartSize(1.0f, 2.0f * rage + 1.0f + 3.0f * v);
    }
    if (ParticleSystem* ear = m_RightEar.Get()) {
        ear->SetEmissionRate(30.0f * rage + 40.0f * v);
        ear->SetStartSize(1.0f, 2.0f * rage + 1.0f + 3.0f * v);
    }
    // Starts the train again whenever it has ended while full rage lasts. Losing full rage does
    // not cut off a run already begun.
    if (train && !fadingOut && !train->IsPlaying() && fullRage) {
        train->SetPitch(Random::Range(0.98f, 1.02f));
        train->Play();
    }
    // Only switches on: a later drop in rage does not hide the object or stop the stars here.
    if (GameObject* on = m_EnableOnMaxRage.Get(); on && fullRage) {
        if (!on->IsActiveSelf()) on->SetActive(true);
        if (ParticleSystem* stars = m_StarsParticleSystem.Get(); stars && !stars->IsPlaying()) stars->Play();
    }
}

float StampEvents::GetCurrUnitVolumeOfPlayingSound(const AudioSource* xSound, float fCeiling) {
    if (!xSound || !xSound->IsPlaying()) return 0;
    // Overwrites the shared _samples buffer, so its contents are good only until the next call.
    xSound->GetOutputData(_samples);
    float sum = 0;
    for (float s : _samples) sum += s * s;
    const float rms = std::sqrt(sum * (1.0f / QSamples));
    float dB = 20.0f * std::log10(rms / 0.1f);
    // The negated comparison also catches NaN, which a plain "less than" would let through.
    if (!(dB >= -160.0f)) dB = -160.0f; // a silent buffer's log is minus infinity
    // Each 10 dB doubles the level: an RMS of 0.1 is 0 dB and level 1, which a ceiling of 2 turns
    // into 0.5; an RMS near 0.316 reaches 2 and so the full 1. The ceiling must not be zero.
    const float level = std::pow(2.0f, dB / 10.0f);
    return Mathf::Clamp01(level / fCeiling);
}

} // namespace pb
