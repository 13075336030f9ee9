#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include <array>

namespace pb {

class AnimatedLetter;
class AudioSource;

// The title page's letters popping up one after another: the main title, a
// pause, the subtitle, another pause, and last the dot over the i. Each turn
// to the title page hides them and holds the sequence until the turn is over.
class TitleLetters : public Behaviour {
public:
    PB_ENUM_CLASS(LETTERS, TOBBIN_T, TOBBIN_O, TOBBIN_B, TOBBIN_B_2, TOBBIN_I, TOBBIN_N, GETS_G, GETS_E, GETS_T,
                  GETS_S, CROSS_C, CROSS_R, CROSS_O, CROSS_S, CROSS_S_2, THE_T, THE_H, THE_E, SECRET_S, SECRET_E,
                  SECRET_C, SECRET_R, SECRET_E_2, SECRET_T, PARTY_P, PARTY_A, PARTY_R, PARTY_T, PARTY_Y, DOT_OF_THE_I,
                  NUM_LETTERS)
    PB_ENUM_CLASS(STATE, PAGE_TURN, INIT, MAIN_TITLE, PAUSE, SUBTITLE, PAUSE_2, DOT_THE_I, DONE)
    static constexpr int LETTER_COUNT = static_cast<int>(LETTERS::NUM_LETTERS);
    static constexpr int SUBTITLE_LETTER_COUNT = 14;
    static constexpr float INIT_TIME = 0.1f;
    static constexpr float MAIN_TITLE_LETTER_GAP = 0.06f;
    static constexpr float PAUSE_TIME = 0.5f;
    static constexpr float SUBTITLE_LETTER_GAP = 0.08f;
    static constexpr float PAUSE_2_TIME = 0.3f;
    static constexpr float MAIN_TITLE_PEAK_SCALE = 0.9f;
    static constexpr float SUBTITLE_PEAK_SCALE = 0.55f;
    static constexpr float DOT_PEAK_SCALE = 2.0f;
    static constexpr float DOT_SOUND_PITCH = 1.5f;

    static inline Ref<TitleLetters> g_Inst;
    static void Reflect(TypeBuilder<TitleLetters>& t);
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void InitPageFn();
    void PostPageTurnFn();
    void PlayDotTheISound();

    // Authored.
    Ref<GameObject> m_LetterParticleSystemPrefab;
    std::array<Ref<GameObject>, LETTER_COUNT> m_aLetters;
    AudioClipRef m_SparkleSound;
    AudioClipRef m_DotSound;

    // Runtime state.
    std::array<Ref<AnimatedLetter>, LETTER_COUNT> m_aAnimatedLetters;
    Ref<AudioSource> m_AudioSource;
    float m_fTimer = 0.0f;
    STATE m_eState = STATE::INIT;

private:
    void HideAllLetters();
    void PopLetters(int iFirst, int iLast, float fMaxScale);
    void ChangeState(STATE eState);
};

} // namespace pb
