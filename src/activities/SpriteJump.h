#pragma once
#include "activities/SheepSpriteArrays.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

namespace pb {

class AudioSource;
class UIImage;

// A sheep, flower or sweet jar of a stamping page that hops at each stamp:
// gravity along world z (up on the page), a shadow that moves against it, an
// optional spin, a flip-book of hop frames for sheep, a coloured layer
// (sheep) or a butterfly (flowers) that shows at full rage, and a cry now and
// then while full rage lasts.
class SpriteJump : public Behaviour {
public:
    PB_ENUM(SPRITE_TYPE, SHEEP, FLOWER, MAX)
    using SHEEP_COLOUR = SheepSpriteArrays::SHEEP_COLOUR;

    static void Reflect(TypeBuilder<SpriteJump>& t);
    void Awake() override;
    void Update() override;

    // Starts a hop unless already in the air.
    void TriggerJump();
    void Reset();
    // Shows sheep frame m_iCurrFrameIndex (set it to iFrame first).
    void SetCurrSprite(int iFrame);

    // Authored.
    SPRITE_TYPE m_eType = FLOWER;
    float m_fMaxJumpHeight = 1;
    Ref<UIImage> m_MyShadowSprite;
    bool m_bWantRotation = false;
    SHEEP_COLOUR m_eSheepColourToChangeTo = SheepSpriteArrays::WHITE;
    Ref<UIImage> m_MyChildSheep;
    Ref<UIImage> m_MyChildButterfly;

    // Runtime state.
    Vec3 xInitPos;
    bool m_bJumping = false;
    Vec3 xVel;
    Vec3 xInitShadowPos;
    Ref<UIImage> m_MyImage;
    Color m_MyOriginalColour;
    int m_iCurrFrameIndex = -1;
    int m_iOriginalFrame = -1;
    float m_fAnimTimer = 0;
    float m_fFrameRate = 5;
    int m_iAnimDirection = 1;
    Ref<AudioSource> m_MyFullRageSound;
    float m_fDelayForFullRageSound = 1;
    float m_fSpinSpeed = 0;
};

} // namespace pb
