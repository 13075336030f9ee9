/*
 * Runs a letter's pop-up on a timer. Awake stores the authored scale, StartAnimation restarts the
 * timer and sets off the burst and sparkle, and Update turns the elapsed time into a scale.
 */
#include "narration/AnimatedLetter.h"
#include "narration/TitleLetters.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"

namespace pb {

void AnimatedLetter::Reflect(TypeBuilder<AnimatedLetter>& t) {
    t.Describe("One letter of the title, popped up by TitleLetters");
}
PB_REGISTER_TYPE(AnimatedLetter)

void AnimatedLetter::Awake() {
    m_AudioSource = GetComponent<AudioSource>();
    // Read before SetScale overwrites it with zero. Only x is kept, so the letter rests at a
    // uniform scale.
    m_fDesiredScale = GetTransform().LocalScale().x;
    SetScale(0.0f);
}

void AnimatedLetter::SetScale(float s) { GetTransform().SetLocalScale({s, s, s}); }

// Index 7 gives 0.5 + 1.5 * 0.5 = 1.25; index 15 starts again at 0.5, 28 reaches 2.0, and 29 gives
// 1.
float AnimatedLetter::SparklePitch(int i) {
    if (i <= LAST_MAIN_TITLE_LETTER)
        return 0.5f + 1.5f * Mathf::Clamp01(static_cast<float>(i) / static_cast<float>(LAST_MAIN_TITLE_LETTER));
    if (i <= LAST_SUBTITLE_LETTER)
        return 0.5f + 1.5f * Mathf::Clamp01(static_cast<float>(i - FIRST_SUBTITLE_LETTER) /
                                            static_cast<float>(LAST_SUBTITLE_LETTER - FIRST_SUBTITLE_LETTER));
    return 1.0f;
}

void AnimatedLetter::StartAnimation(float fMaxScale, int iLetterIndex) {
    m_fAnimTimer = 0.0f;
    m_bAnimating = true;
    m_fMaxScale = fMaxScale;
    SetScale(0.0f);
    TitleLetters* title = TitleLetters::g_Inst.Get();
    if (title)
        if (const GameObject* burst = title->m_LetterParticleSystemPrefab.Get())
            Destroy(GameObject::Instantiate(*burst, &GetTransform()), BURST_LIFETIME);
    AudioSource* src = m_AudioSource.Get();
    if (!src) return;
    if (title) src->SetClip(title->m_SparkleSound);
    src->SetPitch(SparklePitch(iLetterIndex));
    src->SetVolume(Random::Range(0.5f, 1.0f));
    src->Play();
}

void AnimatedLetter::Update() {
    if (!m_bAnimating) {
        SetScale(m_fDesiredScale);
        return;
    }
    m_fAnimTimer += Time::DeltaTime();
    const float t = m_fAnimTimer;
    float s;
    // With a peak of 0.7 and a resting scale of 1.0, t = 0.15 gives 0.35 and t = 0.35 gives 0.85.
    // Past SETTLED_TIME the clamp holds the resting scale, so m_bAnimating can stay set.
    if (t <= GROW_TIME) s = Mathf::Clamp01(t / GROW_TIME) * m_fMaxScale;
    else s = m_fMaxScale + Mathf::Clamp01((t - GROW_TIME) / (SETTLED_TIME - GROW_TIME)) * (m_fDesiredScale - m_fMaxScale);
    SetScale(s);
}

} // namespace pb
