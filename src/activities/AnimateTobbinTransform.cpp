/*
 * Slides a figure between two authored placements and then shifts its eyes, stepped by a small
 * state machine in Update. Start puts it hidden at the start place; Trigger leaves AT_START,
 * Update blends place and rotation until the timer runs out, and then it blends the eyes. Reset
 * makes the figure ready for another Trigger. One ease curve serves both blends.
 */
#include "activities/AnimateTobbinTransform.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/ui/Graphic.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace pb {

void AnimateTobbinTransform::Reflect(TypeBuilder<AnimateTobbinTransform>& t) {
    t.Describe("A figure that slides from a start place to an end place (the wardrobe, bed and shed page)")
        .Field("m_Start", &AnimateTobbinTransform::m_Start, "Where the figure starts (hidden)")
        .Field("m_End", &AnimateTobbinTransform::m_End, "Where it ends (peeping out)")
        .Field("m_fTimeToDestination", &AnimateTobbinTransform::m_fTimeToDestination, "Seconds the move takes")
        .Field("m_fEyeTimeToDest", &AnimateTobbinTransform::m_fEyeTimeToDest, "Seconds the eyes take to look")
        .Field("m_Eyes", &AnimateTobbinTransform::m_Eyes, "The figure's eyes")
        .Field("m_EyesStartPos", &AnimateTobbinTransform::m_EyesStartPos, "Where the eyes start")
        .Field("m_EyesEndPos", &AnimateTobbinTransform::m_EyesEndPos, "Where the eyes end")
        .Field("m_eState", &AnimateTobbinTransform::m_eState, "Where the figure is at the start")
        .Method("Trigger", &AnimateTobbinTransform::Trigger, "Starts the move")
        .Method("Reset", &AnimateTobbinTransform::Reset, "Back to the start place")
        .Method("GoToEndPos", &AnimateTobbinTransform::GoToEndPos, "Straight to the end place");
}
PB_REGISTER_TYPE(AnimateTobbinTransform)

float AnimateTobbinTransform::EaseFactor(float fElapsed, float fDuration) {
    // A zero or negative duration counts as already over, which avoids the division and gives 1 at
    // once. Past the end the ratio stays at 1, so a late frame can't run down the far side of the
    // sine.
    const float u = fDuration > 0.0f ? std::min(fElapsed / fDuration, 1.0f) : 1.0f;
    // The clamp cuts off the sine's negative half. With a duration of 0.8 s, 0.4 s gives 0, 0.6 s
    // gives sin(45 degrees), about 0.71, and 0.8 s gives 1.
    return Mathf::Clamp01(std::sin(Mathf::PI * u - Mathf::PI / 2.0f));
}

namespace {
// At a factor of 1 exactly the end: a blend there can miss it by a rounding.
Vec3 Blend(Vec3 a, Vec3 b, float f) { return f >= 1.0f ? b : Vec3::Lerp(a, b, f); }
Quat Blend(Quat a, Quat b, float f) { return f >= 1.0f ? b : Quat::Slerp(a, b, f); }
} // namespace

void AnimateTobbinTransform::Start() { Reset(); }

void AnimateTobbinTransform::Trigger() {
    // A second trigger during or after the move is ignored, so the slide can't start over halfway.
    if (m_eState != STATE::AT_START) return;
    m_eState = STATE::MOVING_TO_DEST;
    m_fInternalTimer = 0.0f;
}

void AnimateTobbinTransform::Show(bool bShow) {
    // m_bShown begins as true, so the Reset in Start gets past this test and does switch the
    // graphics off.
    if (bShow == m_bShown) return;
    m_bShown = bShow;
    std::vector<Graphic*> graphics;
    GetGameObject()->GetComponentsInChildren<Graphic>(graphics, true);
    for (Graphic* g : graphics) g->SetEnabled(bShow);
}

void AnimateTobbinTransform::PlaceAt(const Transform* marker, const Transform* eyesMarker) {
    if (marker) GetTransform().SetPositionAndRotation(marker->Position(), marker->Rotation());
    if (Transform* eyes = m_Eyes.Get(); eyes && eyesMarker) eyes->SetLocalPosition(eyesMarker->LocalPosition());
}

void AnimateTobbinTransform::Reset() {
    PlaceAt(m_Start.Get(), m_EyesStartPos.Get());
    m_eState = STATE::AT_START;
    Show(false);
}

void AnimateTobbinTransform::GoToEndPos() {
    PlaceAt(m_End.Get(), m_EyesEndPos.Get());
    Show(true);
}

void AnimateTobbinTransform::Update() {
    switch (m_eState) {
    case STATE::AT_START:
        m_fInternalTimer = 0.0f;
        break;
    case STATE::MOVING_TO_DEST: {
        m_fInternalTimer += Time::DeltaTime();
        if (m_fInternalTimer >= m_fTimeToDestination) {
            m_fEyesTimer = 0.0f;
            m_eState = STATE::AT_DESTINATION;
            // Needed besides the call below: without both markers the blend is skipped, and the
            // figure would stay hidden.
            Show(true);
        }
        // The arrival frame still runs this blend, now with a factor of 1, so the figure lands
        // exactly on the end marker. The eyes begin on the next Update.
        const Transform* from = m_Start.Get();
        const Transform* to = m_End.Get();
        if (from && to) {
            const float f = EaseFactor(m_fInternalTimer, m_fTimeToDestination);
            // Seen from the first frame he leaves his hiding place, not
            // through the pause before it.
            if (f > 0.0f) Show(true);
            GetTransform().SetPositionAndRotation(Blend(from->Position(), to->Position(), f),
                                               Blend(from->Rotation(), to->Rotation(), f));
        }
        break;
    }
    case STATE::AT_DESTINATION: {
        // The timer keeps growing once the look is done, but the factor stays at 1 and holds the
        // eyes at their end place.
        m_fEyesTimer += Time::DeltaTime();
        Transform* eyes = m_Eyes.Get();
        const Transform* from = m_EyesStartPos.Get();
        const Transform* to = m_EyesEndPos.Get();
        if (eyes && from && to)
            eyes->SetLocalPosition(
                Blend(from->LocalPosition(), to->LocalPosition(), EaseFactor(m_fEyesTimer, m_fEyeTimeToDest)));
        break;
    }
    }
}

} // namespace pb
