#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include "platform/math/Vec.h"

namespace pb {

class Canvas;
class DropShadow;
class RectTransform;
class UIImage;
struct PointerEventData;

// One garment of the dress-up page: dragged onto the hero by the reader, or
// sent to its place by the dress-up controller. Let go over its destination
// marker it settles on the hero and the pyjama piece it covers fades away;
// let go anywhere else it glides back to where it started.
class DragClothes : public Behaviour {
public:
    PB_ENUM_CLASS(CLOTHING_ITEM, HAT, ROBE, LEFT_BOOT, RIGHT_BOOT, NUM_ITEMS)
    PB_ENUM_CLASS(STATE, IDLE, BEING_DRAGGED, RETURNING_TO_START, AUTO_GO_TO_DEST, DELAY_AUTO_GO_TO_DEST, FINISHED)
    static constexpr int NUM_ITEMS = static_cast<int>(CLOTHING_ITEM::NUM_ITEMS);

    static constexpr float PJ_REMOVAL_FADE_TIME = 0.75f;
    static void Reflect(TypeBuilder<DragClothes>& t);

    void Awake() override;
    void Update() override;

    void Drag(const PointerEventData& eventData);
    // The end of a drag gesture, or arrival during an automatic move (no event).
    void FinishDragging(const PointerEventData* eventData);
    // Whether the garment's pivot lies inside its destination marker.
    bool AmIWhereIShouldBe() const;
    void Reset();
    CLOTHING_ITEM GetItemType() const { return m_eItem; }
    bool IsInCorrectPos() const { return m_eState == STATE::FINISHED; }
    float GetTriggerTimeInReadOnlyNarration() const { return m_fTriggerTimeInReadOnlyNarration; }
    void GoToCorrectPosition(float fDelay);

    // Authored.
    Ref<Canvas> m_TheCanvas;
    Ref<RectTransform> m_DestinationMarker;
    Ref<GameObject> m_ItemToReplace;
    Ref<GameObject> m_OptionalParticleSystemPrefab;
    float m_fTriggerTimeInReadOnlyNarration = 0;
    CLOTHING_ITEM m_eItem = CLOTHING_ITEM::HAT;

    // Runtime state.
    Ref<UIImage> m_ItemToReplaceImage;
    bool m_bCanDrag = true;
    Vec3 m_StartPos;
    Ref<DropShadow> m_ShadowScript;
    float m_fDelayHidePJ = -1;
    Ref<Transform> m_OriginalParent;
    Vec2 m_OriginalShadowDistance;
    STATE m_eState = STATE::IDLE;
    float m_fAutoDelay = 0;

private:
    // Blends the world position towards `to` by rate x frame time; true once there.
    bool GlideTowards(Vec3 to, float fRate);
    Vec3 MarkerPosition() const;
    void SetReplacedPieceOpacity(float fAlpha);
};

} // namespace pb
