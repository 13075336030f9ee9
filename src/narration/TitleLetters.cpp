/*
 * Shows the title's letters one by one with a state machine that Update advances by elapsed time.
 * InitPageFn hides the letters and parks the sequence; PostPageTurnFn restarts it from INIT but
 * hides nothing, so InitPageFn has to run first for letters already up to pop anew. Awake also
 * leaves the state at INIT, so the sequence runs without a page turn too. ChangeState zeroes the
 * timer, so each state's times count from its own start.
 */
#include "narration/TitleLetters.h"
#include "narration/AnimatedLetter.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"

namespace pb {

void TitleLetters::Reflect(TypeBuilder<TitleLetters>& t) {
    t.Describe("The title's letters popping up one by one")
        .Field("m_LetterParticleSystemPrefab", &TitleLetters::m_LetterParticleSystemPrefab,
               "The burst shown as a letter pops")
        .Field("m_aLetters", &TitleLetters::m_aLetters, "The letters, in the order they pop")
        .Field("m_SparkleSound", &TitleLetters::m_SparkleSound, "The sound of a letter popping")
        .Field("m_DotSound", &TitleLetters::m_DotSound, "The sound of the dot over the i")
        .Method("InitPageFn", &TitleLetters::InitPageFn, "The title's init hook: hides the letters")
        .Method("PostPageTurnFn", &TitleLetters::PostPageTurnFn, "The title's post-turn hook: starts the letters")
        .Method("PlayDotTheISound", &TitleLetters::PlayDotTheISound, "Plays the dot's sound");
}
PB_REGISTER_TYPE(TitleLetters)

void TitleLetters::Awake() {
    BindInstance(g_Inst, this);
    for (int i = 0; i < LETTER_COUNT; ++i) {
        const GameObject* letter = m_aLetters[static_cast<size_t>(i)].Get();
        // With a null here, PopLetters still shows the letter's object, if there is one, but does
        // not animate it.
        m_aAnimatedLetters[static_cast<size_t>(i)] = letter ? letter->GetComponent<AnimatedLetter>() : nullptr;
    }
    m_AudioSource = GetComponent<AudioSource>();
    HideAllLetters();
    m_fTimer = 0.0f;
    m_eState = STATE::INIT;
}

void TitleLetters::OnDestroy() { ReleaseInstance(g_Inst, this); }

void TitleLetters::HideAllLetters() {
    for (auto& l : m_aLetters)
        if (GameObject* go = l.Get()) go->SetActive(false);
}

void TitleLetters::InitPageFn() {
    HideAllLetters();
    m_fTimer = 0.0f;
    m_eState = STATE::PAGE_TURN;
}

void TitleLetters::PostPageTurnFn() {
    m_fTimer = 0.0f;
    m_eState = STATE::INIT;
}

void TitleLetters::PlayDotTheISound() {
    if (AudioSource* s = m_AudioSource.Get()) {
        s->SetPitch(DOT_SOUND_PITCH);
        s->PlayOneShot(m_DotSound);
    }
}

void TitleLetters::ChangeState(STATE eState) {
    m_eState = eState;
    m_fTimer = 0.0f;
}

// A letter shown already is left as it is: it has popped.
void TitleLetters::PopLetters(int iFirst, int iLast, float fMaxScale) {
    // Update passes the range from its first letter every time, so letters whose moments fell
    // inside one long frame are caught up together.
    for (int i = iFirst; i <= iLast && i < LETTER_COUNT; ++i) {
        GameObject* go = m_aLetters[static_cast<size_t>(i)].Get();
        if (!go || go->IsActiveSelf()) continue;
        go->SetActive(true);
        if (AnimatedLetter* l = m_aAnimatedLetters[static_cast<size_t>(i)].Get()) l->StartAnimation(fMaxScale, i);
    }
}

void TitleLetters::Update() {
    m_fTimer += Time::DeltaTime();
    constexpr int LAST_MAIN = AnimatedLetter::LAST_MAIN_TITLE_LETTER;
    constexpr int FIRST_SUB = AnimatedLetter::FIRST_SUBTITLE_LETTER;
    constexpr int LAST_SUB = AnimatedLetter::LAST_SUBTITLE_LETTER;
    switch (m_eState) {
    // Both wait for a page hook; the timer runs on but is not read.
    case STATE::PAGE_TURN:
    case STATE::DONE:
        break;
    case STATE::INIT:
        if (m_fTimer >= INIT_TIME) ChangeState(STATE::MAIN_TITLE);
        break;
    case STATE::MAIN_TITLE: {
        // The added 1 brings the second letter up with the first: at 0.13 s, 0.13 / 0.06 gives 2,
        // k is 3 and letters 0 to 3 are up. The state ends one gap after the last letter's turn.
        int k = static_cast<int>(m_fTimer / MAIN_TITLE_LETTER_GAP) + 1;
        const bool done = k >= LAST_MAIN + 1;
        if (done) k = LAST_MAIN;
        PopLetters(0, k, MAIN_TITLE_PEAK_SCALE);
        if (done) ChangeState(STATE::PAUSE);
        break;
    }
    case STATE::PAUSE:
        if (m_fTimer >= PAUSE_TIME) ChangeState(STATE::SUBTITLE);
        break;
    case STATE::SUBTITLE: {
        // At 0.25 s c is 3, so letters FIRST_SUB to FIRST_SUB + 4 are up. From c = 13, at about
        // 1.04 s, the range ends at LAST_SUB, however long the frame was.
        const int c = static_cast<int>(m_fTimer / SUBTITLE_LETTER_GAP);
        int last = c + FIRST_SUB + 1;
        const bool done = c + 1 >= SUBTITLE_LETTER_COUNT;
        if (done) last = LAST_SUB;
        PopLetters(FIRST_SUB, last, SUBTITLE_PEAK_SCALE);
        if (done) ChangeState(STATE::PAUSE_2);
        break;
    }
    case STATE::PAUSE_2:
        if (m_fTimer >= PAUSE_2_TIME) ChangeState(STATE::DOT_THE_I);
        break;
    case STATE::DOT_THE_I: {
        // The dot has the last slot, just before NUM_LETTERS. DONE follows in the same frame, so
        // its animation and sound start once.
        constexpr int DOT = LETTER_COUNT - 1;
        if (GameObject* go = m_aLetters[DOT].Get()) go->SetActive(true);
        if (AnimatedLetter* l = m_aAnimatedLetters[DOT].Get()) l->StartAnimation(DOT_PEAK_SCALE, DOT);
        PlayDotTheISound();
        ChangeState(STATE::DONE);
        break;
    }
    }
}

} // namespace pb
