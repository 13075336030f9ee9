/*
 * Runs one garment as a state machine: pointer events place it during a drag, and Update does the
 * gliding. A drag and an automatic move both end in FinishDragging, which either sends the garment
 * back or marks it FINISHED, hangs it under the wearer and reports to DressUpController. Update
 * then draws it onto the marker while its shadow shrinks and the covered piece fades. Awake must
 * run with the garment at its start place, as Reset restores the position, parent and shadow
 * recorded there.
 */
#include "activities/DragClothes.h"
#include "activities/DressUpController.h"
#include "book/TheBook.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quat.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/UIImage.h"
#include <algorithm>

namespace pb {
namespace {
constexpr float RETURN_RATE = 2.0f;
constexpr float AUTO_RATE = 4.0f;
constexpr float SETTLE_RATE = 10.0f;
constexpr float SHADOW_RATE = 5.0f;
constexpr float ARRIVED = 1e-5f;
constexpr float SPARKLE_LIFE = 2.0f;
constexpr float SPARKLE_BACK = 0.2f;

// The share of the remaining way covered in this frame. The cap keeps a long frame from
// overshooting: at SETTLE_RATE a frame of 0.2 s would give 2, twice the distance, and is held to
// 1.
float BlendFactor(float fRate) { return std::min(1.0f, fRate * Time::DeltaTime()); }
} // namespace

void DragClothes::Reflect(TypeBuilder<DragClothes>& t) {
    t.Describe("A garment the reader drags onto the hero (the dress-up page)")
        .Field("m_TheCanvas", &DragClothes::m_TheCanvas, "The canvas the garment is dragged on")
        .Field("m_DestinationMarker", &DragClothes::m_DestinationMarker, "Where the garment goes when worn")
        .Field("m_ItemToReplace", &DragClothes::m_ItemToReplace, "The pyjama piece the garment covers")
        .Field("m_OptionalParticleSystemPrefab", &DragClothes::m_OptionalParticleSystemPrefab,
               "A burst shown when the garment is put on")
        .Field("m_fTriggerTimeInReadOnlyNarration", &DragClothes::m_fTriggerTimeInReadOnlyNarration,
               "In READ_ONLY, seconds into the page's narration when the garment puts itself on")
        .Field("m_eItem", &DragClothes::m_eItem, "Which garment this is")
        .Method("Reset", &DragClothes::Reset, "Back to where the garment starts")
        .Method("GoToCorrectPosition", &DragClothes::GoToCorrectPosition,
                "Puts the garment on after the given seconds");
}
PB_REGISTER_TYPE(DragClothes)

void DragClothes::Awake() {
    EventTrigger* trigger = GetComponent<EventTrigger>();
    if (!trigger) trigger = GetGameObject()->AddComponent<EventTrigger>();
    trigger->Entry(EventTrigger::DRAG).AddListener(this, [this](const PointerEventData& e) { Drag(e); });
    // The event's address tells FinishDragging that a reader let go; Update passes null for an
    // automatic arrival.
    trigger->Entry(EventTrigger::END_DRAG).AddListener(this, [this](const PointerEventData& e) { FinishDragging(&e); });

    m_ShadowScript = GetComponent<DropShadow>();
    if (GameObject* piece = m_ItemToReplace.Get()) m_ItemToReplaceImage = piece->GetComponent<UIImage>();
    m_StartPos = GetTransform().Position();
    // FinishDragging may move the garment under another parent, so Reset needs the first one.
    m_OriginalParent = GetTransform().Parent();
    if (DropShadow* s = m_ShadowScript.Get()) m_OriginalShadowDistance = s->EffectDistance();
    m_bCanDrag = true;
}

void DragClothes::Drag(const PointerEventData& e) {
    TheBook* book = TheBook::g_Inst.Get();
    if ((book && book->IsReadOnly()) || !m_bCanDrag) return;
    if (book) book->m_bAllowHint = false;
    m_eState = STATE::BEING_DRAGGED;
    Canvas* canvas = m_TheCanvas.Get();
    RectTransform* area = canvas ? canvas->GetRectTransform() : nullptr;
    if (!area) return;
    Vec2 local;
    // The point is in the canvas rectangle's space but is set as a local position, so it lands
    // under the pointer only while the garment's parent shares that space.
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, e.position, canvas->WorldCamera(), local))
        GetTransform().SetLocalPosition({local, 0});
}

bool DragClothes::AmIWhereIShouldBe() const {
    const RectTransform* marker = m_DestinationMarker.Get();
    if (!marker) return false;
    // Tested in the marker's own space, so the target area turns and scales with the marker.
    return marker->GetRect().Contains(marker->WorldToLocal(GetTransform().Position()));
}

void DragClothes::FinishDragging(const PointerEventData* eventData) {
    // A worn garment takes no second finish, which would show the burst and report to the
    // controller again.
    if (m_eState == STATE::FINISHED) return;
    // A child's touch on a garment the book is putting on him (read-only)
    // leaves it on its way: he ends the page dressed.
    if (eventData && (m_eState == STATE::AUTO_GO_TO_DEST || m_eState == STATE::DELAY_AUTO_GO_TO_DEST)) return;
    if (!AmIWhereIShouldBe()) {
        m_eState = STATE::RETURNING_TO_START;
        return;
    }
    // Set before the report at the end: the controller asks the garments, this one included,
    // whether they are in place to tell if the outfit is complete.
    m_eState = STATE::FINISHED;
    GameObject* piece = m_ItemToReplace.Get();
    Transform* wearer = piece ? piece->GetTransform().Parent() : nullptr;
    if (wearer) GetTransform().SetParent(wearer, true);
    m_fDelayHidePJ = PJ_REMOVAL_FADE_TIME;
    DressUpController* controller = DressUpController::g_Inst.Get();
    if (controller) controller->PlayDressUpSound();
    if (const GameObject* sparkle = m_OptionalParticleSystemPrefab.Get()) {
        // The garment has already changed parent, so the burst appears under the wearer too, when
        // there is one.
        GameObject* copy =
            GameObject::Instantiate(*sparkle, GetTransform().Parent(), GetTransform().Position(), sparkle->GetTransform().Rotation());
        Transform& t = copy->GetTransform();
        t.SetLocalRotation(Quat::Euler(180.0f, 0.0f, 0.0f));
        Vec3 p = t.LocalPosition();
        p.z -= SPARKLE_BACK;
        t.SetLocalPosition(p);
        Destroy(copy, SPARKLE_LIFE);
    }
    if (controller) controller->ItemHasBeenPlacedCorrectly(m_eItem);
}

Vec3 DragClothes::MarkerPosition() const {
    const RectTransform* marker = m_DestinationMarker.Get();
    // With no marker the target is the garment's own place, so a glide leaves it where it is.
    return marker ? marker->GetTransform().Position() : GetTransform().Position();
}

bool DragClothes::GlideTowards(Vec3 to, float fRate) {
    // Blended in the parent's space, where the position is kept. The canvases
    // stand far from the world origin: a world position set there comes back
    // a few float steps off, and a blend of world positions would chase those
    // steps for ever, a fraction of a pixel short. In the parent's space the
    // blend settles on a value it can no longer move, and that is arrival.
    Transform& t = GetTransform();
    const Transform* parent = t.Parent();
    const Vec3 target = parent ? parent->InverseTransformPoint(to) : to;
    const Vec3 from = t.LocalPosition();
    const float k = BlendFactor(fRate);
    const Vec3 next = Vec3::Lerp(from, target, k);
    // The k > 0 test keeps a frame of zero length, which moves nothing, from passing as arrival.
    // Each step takes a share of what is left: 100 units away, with a rate of 2 and frames of 0.05
    // s, k is 0.1, so 90 units remain, then 81.
    const bool arrived = Vec3::Distance(next, target) < ARRIVED || (k > 0 && next == from);
    t.SetLocalPosition(arrived ? target : next);
    return arrived;
}

void DragClothes::SetReplacedPieceOpacity(float fAlpha) {
    if (UIImage* img = m_ItemToReplaceImage.Get()) {
        Color c = img->GetColor();
        c.a = fAlpha;
        img->SetColor(c);
    }
}

void DragClothes::Update() {
    const float dt = Time::DeltaTime();
    switch (m_eState) {
    case STATE::IDLE:
    case STATE::BEING_DRAGGED: m_bCanDrag = true; break;
    case STATE::RETURNING_TO_START:
        // A garment on its way back can be caught again; Drag then replaces this state and the
        // glide stops.
        m_bCanDrag = true;
        if (GlideTowards(m_StartPos, RETURN_RATE)) m_eState = STATE::IDLE;
        break;
    case STATE::DELAY_AUTO_GO_TO_DEST:
        m_bCanDrag = false;
        m_fAutoDelay -= dt;
        if (m_fAutoDelay <= 0) m_eState = STATE::AUTO_GO_TO_DEST;
        break;
    case STATE::AUTO_GO_TO_DEST:
        m_bCanDrag = false;
        GlideTowards(MarkerPosition(), AUTO_RATE);
        // Reaching the marker's area is enough to finish; the rest of the way is covered in
        // FINISHED at the faster SETTLE_RATE.
        if (AmIWhereIShouldBe()) FinishDragging(nullptr);
        break;
    case STATE::FINISHED:
        m_bCanDrag = false;
        // Goes on in each frame, so the garment also follows a marker that moves.
        GlideTowards(MarkerPosition(), SETTLE_RATE);
        if (DropShadow* s = m_ShadowScript.Get()) {
            const Vec2 d = s->EffectDistance();
            s->SetEffectDistance(d - d * BlendFactor(SHADOW_RATE));
        }
        if (m_fDelayHidePJ > 0) {
            m_fDelayHidePJ -= dt;
            // The doubling keeps the piece opaque for the first half of the fade time and fades it
            // over the second: with 0.375 s of the 0.75 s left the opacity is still 1, with 0.1875
            // s left it is 0.5.
            SetReplacedPieceOpacity(Mathf::Clamp01(2.0f * m_fDelayHidePJ / PJ_REMOVAL_FADE_TIME));
            if (m_fDelayHidePJ <= 0)
                if (GameObject* piece = m_ItemToReplace.Get()) piece->SetActive(false);
        }
        break;
    }
}

// Replaces the state whatever it was. A garment already worn would be put on a second time, so
// callers must leave those out.
void DragClothes::GoToCorrectPosition(float fDelay) {
    if (fDelay > 0) {
        m_fAutoDelay = fDelay;
        m_eState = STATE::DELAY_AUTO_GO_TO_DEST;
    } else {
        m_eState = STATE::AUTO_GO_TO_DEST;
    }
}

void DragClothes::Reset() {
    GameObject* piece = m_ItemToReplace.Get();
    if (piece) piece->SetActive(true);
    // The parent comes back before the position is set, so m_StartPos has the last word on where
    // the garment stands.
    GetTransform().SetParent(m_OriginalParent.Get(), true);
    if (DropShadow* s = m_ShadowScript.Get()) s->SetEffectDistance(m_OriginalShadowDistance);
    GetTransform().SetPosition(m_StartPos);
    m_bCanDrag = true;
    m_eState = STATE::IDLE;
    m_fDelayHidePJ = -1;
    SetReplacedPieceOpacity(1.0f);
}

} // namespace pb
