/*
 * Turns one number, the rage kept in TheBook, into the hero's stamping speed and angry face, and
 * runs the timed sequence that ends the page. Update reads that number and lets taps raise it,
 * while CorFinishPage drives the same field to 1, so speed and face follow along. The finish is a
 * coroutine with FadeInOverlay running beside it, and both keep their progress in members. Awake
 * must come first, since it records the volumes and the glow's scale that ResetPage and the fade
 * rely on.
 */
#include "activities/TobbinAnim.h"
#include "activities/ImageAlpha.h"
#include "activities/SpriteJump.h"
#include "book/MyCanvas.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/UIImage.h"
#include <algorithm>
#include <cmath>

namespace pb {

void TobbinAnim::Reflect(TypeBuilder<TobbinAnim>& t) {
    t.Describe("A stamping page's hero: taps raise his rage, the next-page button plays the finish")
        .Field("m_SpriteAnimator", &TobbinAnim::m_SpriteAnimator, "The hero's animator (its Stamp bool)")
        .Field("m_ShadowAnimator", &TobbinAnim::m_ShadowAnimator, "His shadow's animator")
        .Field("m_TapArea", &TobbinAnim::m_TapArea, "Where a tap raises his rage")
        .Field("m_AngryHeadImage", &TobbinAnim::m_AngryHeadImage, "His angry face, shown by the rage")
        .Field("m_FullScreenPS", &TobbinAnim::m_FullScreenPS, "The full-screen sparkle of the finish")
        .Field("m_ScreenOverlay", &TobbinAnim::m_ScreenOverlay, "The white the finish fades to")
        .Field("m_ScreenOverlay2", &TobbinAnim::m_ScreenOverlay2, "The glow over it")
        .Field("m_SoundsToFadeOutOnPageTurn", &TobbinAnim::m_SoundsToFadeOutOnPageTurn,
               "The sounds faded out by the finish")
        .Field("m_MagicSpellSound", &TobbinAnim::m_MagicSpellSound, "The finish's magic spell")
        .Method("EnableStamping", &TobbinAnim::EnableStamping, "Stamps (true) or stands still (false)")
        .Method("OnClickNextPage", &TobbinAnim::OnClickNextPage, "The next-page override: plays the finish, then turns")
        .Method("ResetPage", &TobbinAnim::ResetPage, "The page's init: calm again");
}
PB_REGISTER_TYPE(TobbinAnim)

namespace {
// By the objects' own switches: while this object wakes, the flags of the
// objects below it have not yet caught up with it being switched on.
void CollectSwitchedOn(const GameObject& go, std::vector<Ref<SpriteJump>>& out) {
    for (auto& c : go.Components())
        if (auto* s = dynamic_cast<SpriteJump*>(c.get())) out.emplace_back(s);
    const Transform& t = go.GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i)
        if (const GameObject* child = t.GetChild(i)->GetGameObject(); child->IsActiveSelf()) CollectSwitchedOn(*child, out);
}
} // namespace

void TobbinAnim::Awake() {
    m_JumpingSpriteChildren.clear();
    CollectSwitchedOn(*GetGameObject(), m_JumpingSpriteChildren);
    m_OriginalSoundVolumes.clear();
    // A null sound still gets an entry, 0, so that an index means the same sound in both lists
    // when ResetPage puts the volumes back.
    for (auto& s : m_SoundsToFadeOutOnPageTurn) m_OriginalSoundVolumes.push_back(s ? s->Volume() : 0.0f);
    // The finish records its start volumes into this, once per run.
    m_aFadeStartVolumes.assign(m_SoundsToFadeOutOnPageTurn.size(), 0.0f);
    // Read here because SetOverlays later overwrites the glow's scale; from then on the authored
    // size is known only from this copy.
    if (UIImage* o2 = m_ScreenOverlay2.Get()) m_DesiredScreenOverlay2Scale = o2->GetTransform().LocalScale();
    // The glow lies just over the white: drawn as one, the fade's frames
    // blend the page once instead of twice.
    if (UIImage* o2 = m_ScreenOverlay2.Get()) o2->SetDrawnOver(m_ScreenOverlay.Get());
    if (UIImage* o = m_ScreenOverlay.Get()) o->SetColor({1, 1, 1, 0});
    if (UIImage* o2 = m_ScreenOverlay2.Get()) o2->SetColor({1, 1, 1, 0});
}

void TobbinAnim::Start() {
    if (Animator* a = m_SpriteAnimator.Get()) a->SetSpeed(0);
    if (Animator* a = m_ShadowAnimator.Get()) a->SetSpeed(0);
}

void TobbinAnim::Update() {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    const float rage = book->m_fTobbinRageUnit;
    // The speed runs from 0.5 when calm to 2.5 at full rage; a rage of 0.4 gives 0.8 + 0.5 = 1.3.
    const float speed = 2.0f * rage + 0.5f;
    if (Animator* a = m_SpriteAnimator.Get()) a->SetSpeed(speed);
    if (Animator* a = m_ShadowAnimator.Get()) a->SetSpeed(speed);
    // The current rage carries three quarters of the alpha and GetUnitMaxRage the rest: with 0.4
    // and 1 the face is at 0.3 + 0.25 = 0.55.
    SetImageAlpha(m_AngryHeadImage.Get(), 0.75f * rage + 0.25f * book->GetUnitMaxRage());

    RectTransform* area = m_TapArea.Get();
    if (!area || !Input::GetMouseButtonDown(0)) return;
    // The camera through which the reader sees the area: the one its canvas
    // is drawn by (none for a screen overlay).
    Canvas* canvas = nullptr;
    for (Transform* t = &area->GetTransform(); t && !canvas; t = t->Parent())
        if (Canvas* c = t->GetGameObject()->GetComponent<Canvas>(); c && c->IsRootCanvas()) canvas = c;
    const Camera* cam = canvas ? canvas->EventCamera() : nullptr;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, Input::MousePosition(), cam, local)) return;
    if (!area->GetRect().Contains(local)) return;
    // From zero, with nothing else changing the rage, the third tap reaches 0.3 and is the first
    // past 0.25, which ends the hint.
    book->m_fTobbinRageUnit = Mathf::Clamp01(book->m_fTobbinRageUnit + 0.1f);
    if (book->m_fTobbinRageUnit >= 0.25f) book->m_bAllowHint = false;
}

void TobbinAnim::EnableStamping(bool bEnable) {
    if (Animator* a = m_SpriteAnimator.Get(); a && a->GetGameObject()->IsActiveSelf()) a->SetBool("Stamp", bEnable);
    if (Animator* a = m_ShadowAnimator.Get(); a && a->GetGameObject()->IsActiveSelf()) a->SetBool("Stamp", bEnable);
}

void TobbinAnim::OnClickNextPage() {
    // Input and the text box go off before the long routine starts; nothing in this class turns
    // either back on.
    if (MyCanvas* c = MyCanvas::g_Inst.Get()) c->DisableInput();
    if (TheBook* book = TheBook::g_Inst.Get())
        if (GameObject* box = book->m_TheTextBox.Get()) box->SetActive(false);
    StartRoutine("CorFinishPage", CorFinishPage());
}

Routine TobbinAnim::CorFinishPage() {
    {
        // The scope ends this pointer before the first co_await. Each later pass looks the book up
        // again, since it may be gone by the next frame.
        TheBook* book = TheBook::g_Inst.Get();
        // Asked only so that the next page's scene streams in meanwhile.
        if (Page* cur = book ? book->GetCurrPage() : nullptr) (void)cur->GetNextPage();
    }
    m_fTargetRage = 1.0f;
    m_fTimeToFullRage = 0.5f;
    const float climbRate = 1.0f / m_fTimeToFullRage;
    m_bKeepClimbing = true;
    while (m_bKeepClimbing) {
        if (TheBook* book = TheBook::g_Inst.Get()) {
            const float diff = m_fTargetRage - book->m_fTobbinRageUnit;
            const float step = climbRate * Time::DeltaTime();
            // Within one step of the target the value is set outright, as a whole step would
            // overshoot. The rate is 2 per second, so a 0.02 second frame steps 0.04 and 0.97 goes
            // straight to 1.
            if (std::fabs(diff) < step) {
                book->m_fTobbinRageUnit = m_fTargetRage;
                m_bKeepClimbing = false;
            } else {
                book->m_fTobbinRageUnit += diff > 0 ? step : -step;
            }
        } else {
            m_bKeepClimbing = false;
        }
        co_await NextFrame();
    }

    if (GameObject* ps = m_FullScreenPS.Get()) ps->SetActive(true);
    // Runs beside this routine. Its 3 seconds match the countdown set below, so the page turns
    // white about when the countdown ends; change the two durations together.
    StartRoutine("FadeInOverlay", FadeInOverlay());
    m_fCountdownInMaxRage = 3.0f;
    m_fSoundFadeTime = 1.0f;
    m_iNumSoundsToFade = static_cast<int>(std::min(m_SoundsToFadeOutOnPageTurn.size(), m_aFadeStartVolumes.size()));
    for (int i = 0; i < m_iNumSoundsToFade; ++i) {
        AudioSource* s = m_SoundsToFadeOutOnPageTurn[static_cast<size_t>(i)].Get();
        m_aFadeStartVolumes[static_cast<size_t>(i)] = s ? s->Volume() : 0.0f;
    }
    m_bStartedMagicSpell = false;

    do {
        TheBook* book = TheBook::g_Inst.Get();
        if (book) book->m_fTobbinRageUnit = 1.0f;
        m_fCountdownInMaxRage -= Time::DeltaTime();
        // Volumes fall only in the last second: with 0.4 left, a sound that started at 0.5 is at
        // 0.2. The last pass can take the countdown below zero and make k negative, hence the
        // floor at 0.
        if (m_fCountdownInMaxRage <= m_fSoundFadeTime) {
            if (book) book->m_bFadingOutSoundOnStampingPage = true;
            const float k = m_fCountdownInMaxRage / m_fSoundFadeTime;
            for (int i = 0; i < m_iNumSoundsToFade; ++i)
                if (AudioSource* s = m_SoundsToFadeOutOnPageTurn[static_cast<size_t>(i)].Get())
                    s->SetVolume(std::max(0.0f, k * m_aFadeStartVolumes[static_cast<size_t>(i)]));
        }
        // Tested after the subtraction in the same pass, so even a long frame that takes the
        // countdown from 0.6 past zero starts the spell before the loop ends.
        if (!m_bStartedMagicSpell && m_fCountdownInMaxRage < 0.5f) {
            if (AudioSource* spell = m_MagicSpellSound.Get()) spell->Play();
            m_bStartedMagicSpell = true;
        }
        co_await NextFrame();
    } while (m_fCountdownInMaxRage > 0);

    // Holds the white page until the spell has played out. The body runs before the test, so with
    // no spell sound this still lasts one frame.
    do {
        if (TheBook* book = TheBook::g_Inst.Get()) book->m_fTobbinRageUnit = 1.0f;
        for (auto& ref : m_SoundsToFadeOutOnPageTurn)
            if (AudioSource* s = ref.Get()) s->SetVolume(0);
        co_await NextFrame();
    } while (m_MagicSpellSound && m_MagicSpellSound->IsPlaying());

    if (TheBook* book = TheBook::g_Inst.Get()) {
        book->InternalTurnToNextPage();
        book->m_bFadingOutSoundOnStampingPage = false;
    }
    co_await NextFrame();
}

void TobbinAnim::SetOverlays(float fAlpha, float fAlpha2, Vec3 scale2) {
    if (UIImage* o = m_ScreenOverlay.Get()) o->SetColor({1, 1, 1, fAlpha});
    if (UIImage* o2 = m_ScreenOverlay2.Get()) {
        o2->GetTransform().SetLocalScale(scale2);
        o2->SetColor({1, 1, 1, fAlpha2});
        // The glow is white drawn over the white: once that is opaque the
        // glow changes no pixel, and blending it, grown over the whole page,
        // would be most of a full-white frame's time.
        o2->SetEnabled(fAlpha < 1.0f);
    }
}

Routine TobbinAnim::FadeInOverlay() {
    m_fOverlayAlpha = 0;
    m_fOverlayElapsed = 0;
    m_fOverlayDuration = 3.0f;
    while (m_fOverlayElapsed < m_fOverlayDuration) {
        m_fOverlayElapsed += Time::DeltaTime();
        const float t = Mathf::Clamp01(m_fOverlayElapsed / m_fOverlayDuration);
        m_fOverlayAlpha = t;
        // The glow runs ahead of the white by easing out: at t = 0.5 the white is at 0.5 and the
        // glow at 1 - 0.25 = 0.75, while its scale grows evenly.
        SetOverlays(t, 1.0f - (1.0f - t) * (1.0f - t), Vec3::Lerp({}, m_DesiredScreenOverlay2Scale, t));
        FadePageButtons(t);
        co_await NextFrame();
    }
    m_fOverlayAlpha = 1;
    SetOverlays(1, 1, m_DesiredScreenOverlay2Scale);
    FadePageButtons(1);
    co_await NextFrame();
}

void TobbinAnim::FadePageButtons(float fFade) {
    // The graphics and their alphas are gathered once and then reused. With no book the lists stay
    // empty and the next call tries again.
    if (m_FadedButtons.empty()) {
        const TheBook* book = TheBook::g_Inst.Get();
        if (!book) return;
        std::vector<Graphic*> graphics;
        for (const Ref<GameObject>& b :
             {book->m_TheJigsawButton, book->m_NextPageButton, book->m_PrevPageButton, book->m_HomeButton,
              book->m_PauseButton})
            if (const GameObject* go = b.Get()) go->GetComponentsInChildren<Graphic>(graphics, true);
        for (Graphic* g : graphics) {
            m_FadedButtons.emplace_back(g);
            m_FadedButtonAlphas.push_back(g->GetColor().a);
        }
    }
    for (size_t i = 0; i < m_FadedButtons.size(); ++i)
        if (Graphic* g = m_FadedButtons[i].Get()) {
            Color c = g->GetColor();
            // Worked from the recorded alpha, since using the current one would compound from
            // frame to frame: 0.8 at an fFade of 0.25 gives 0.6.
            c.a = m_FadedButtonAlphas[i] * (1.0f - Mathf::Clamp01(fFade));
            g->SetColor(c);
        }
}

void TobbinAnim::RestorePageButtons() {
    // The alphas must be written back before the lists are dropped; dropping them makes the next
    // finish record afresh. Callers check for a non-empty list first, as an empty one would be
    // filled here for nothing.
    FadePageButtons(0);
    m_FadedButtons.clear();
    m_FadedButtonAlphas.clear();
}

void TobbinAnim::OnDisable() {
    if (!m_FadedButtons.empty()) RestorePageButtons();
}

void TobbinAnim::ResetPage() {
    if (!m_FadedButtons.empty()) RestorePageButtons();
    if (GameObject* ps = m_FullScreenPS.Get()) ps->SetActive(false);
    SetImageAlpha(m_AngryHeadImage.Get(), 0);
    for (auto& ref : m_JumpingSpriteChildren)
        if (SpriteJump* s = ref.Get()) s->Reset();
    const size_t n = std::min(m_SoundsToFadeOutOnPageTurn.size(), m_OriginalSoundVolumes.size());
    for (size_t i = 0; i < n; ++i)
        if (AudioSource* s = m_SoundsToFadeOutOnPageTurn[i].Get()) s->SetVolume(m_OriginalSoundVolumes[i]);
    // An alpha below 1 also switches the glow's image back on, which the end of the fade had
    // switched off.
    SetOverlays(0, 0, {});
}

} // namespace pb
