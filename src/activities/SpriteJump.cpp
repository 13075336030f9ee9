/*
 * Moves one sprite of a stamping page through its hop and its full-rage effects. TriggerJump draws
 * the random values of a hop from the book's rage at that moment, and Update then plays them out
 * until the sprite is back at its starting z. The full-rage fades and the cry run in the same
 * Update but do not depend on a hop. Awake records position, colour and frame, which Reset later
 * puts back, so Awake has to see the sprite in its resting state.
 */
#include "activities/SpriteJump.h"
#include "activities/ImageAlpha.h"
#include "book/TheBook.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/ui/UIImage.h"
#include <algorithm>

namespace pb {

void SpriteJump::Reflect(TypeBuilder<SpriteJump>& t) {
    t.Describe("A sprite that hops with the hero's stamps (a sheep, a flower, a jar)")
        .Field("m_eType", &SpriteJump::m_eType, "What hops: a sheep changes colour, a flower becomes a butterfly")
        .Field("m_fMaxJumpHeight", &SpriteJump::m_fMaxJumpHeight, "The highest hop, in canvas units")
        .Field("m_MyShadowSprite", &SpriteJump::m_MyShadowSprite, "Its shadow")
        .Field("m_bWantRotation", &SpriteJump::m_bWantRotation, "Tilts as it hops")
        .Field("m_eSheepColourToChangeTo", &SpriteJump::m_eSheepColourToChangeTo, "The colour a sheep turns")
        .Field("m_MyChildSheep", &SpriteJump::m_MyChildSheep, "The coloured sheep over the white one")
        .Field("m_MyChildButterfly", &SpriteJump::m_MyChildButterfly, "The butterfly a flower becomes")
        .Method("TriggerJump", &SpriteJump::TriggerJump, "Hops once")
        .Method("Reset", &SpriteJump::Reset, "Back to the start");
}
PB_REGISTER_TYPE(SpriteJump)

void SpriteJump::Awake() {
    m_MyImage = GetComponent<UIImage>();
    if (UIImage* img = m_MyImage.Get()) m_MyOriginalColour = img->GetColor();
    m_MyFullRageSound = GetComponent<AudioSource>();
    // This z is the ground that ends every hop, and the position Reset returns to.
    xInitPos = GetTransform().Position();
    m_iCurrFrameIndex = -1;
    // The frame arrays must already be bound here; otherwise the index stays -1, as it does for a
    // sprite that is not among the white frames. The first animation step then leads from -1 to
    // frame 0 or to the last frame, depending on the direction.
    if (m_eType == SHEEP)
        if (SheepSpriteArrays* frames = SheepSpriteArrays::g_Inst.Get(); frames && m_MyImage)
            m_iCurrFrameIndex = frames->GetMyCurrFrameIndexFromSprite(m_MyImage->GetSprite());
    m_iOriginalFrame = m_iCurrFrameIndex;
    if (UIImage* shadow = m_MyShadowSprite.Get()) xInitShadowPos = shadow->GetTransform().Position();
    m_fDelayForFullRageSound = Random::Range(0.5f, 1.0f);
}

void SpriteJump::TriggerJump() {
    if (m_bJumping) return;
    m_bJumping = true;
    TheBook* book = TheBook::g_Inst.Get();
    const float rage = book ? book->m_fTobbinRageUnit : 0.0f;
    const float r = Random::Value01Exclusive();
    // Although scaled from a height, h serves as launch speed. Against the gravity of 2 in Update,
    // a speed v keeps the sprite up for about v seconds and peaks near v*v/4: with a maximum of 1
    // and rage 1, h is 1.1, which gives roughly 1.1 seconds and a rise of 0.3. The 0.1 keeps a
    // small hop at zero rage.
    float h = m_fMaxJumpHeight * (rage + 0.1f);
    if (m_bWantRotation) h = Random::Range(0.4f * h, h);
    m_fAnimTimer = 0;
    xVel.z = 0.1f * r + h;
    // The square keeps the flip-book slow until the rage is high: 3 frames a second at rage 0,
    // 17.25 at 0.5 and 60 at 1.
    m_fFrameRate = 3.0f + 57.0f * rage * rage;
    m_iAnimDirection = Random::Value() >= 0.5f ? 1 : -1;
    const float sign = Random::Value() >= 0.5f ? 1.0f : -1.0f;
    // Either direction, at 180 to 360 a second for rage 1 and 90 to 180 for 0.5; at zero rage
    // there is no spin.
    m_fSpinSpeed = sign * Random::Range(0.5f * 360.0f * rage, 360.0f * rage);
}

void SpriteJump::Update() {
    const float dt = Time::DeltaTime();
    TheBook* book = TheBook::g_Inst.Get();
    const bool fullRage = book && book->FullRageAchieved();
    const bool fadingOut = book && book->m_bFadingOutSoundOnStampingPage;

    if (m_bJumping) {
        xVel += Vec3{0, 0, -2.0f} * dt;
        Vec3 p = GetTransform().Position() + xVel * dt;
        // The overshoot of the last step is cut off, so hops do not sink the sprite bit by bit.
        // The velocity left over does no harm: it is not applied while m_bJumping is false, and
        // TriggerJump sets xVel.z anew.
        if (p.z <= xInitPos.z) {
            m_bJumping = false;
            p.z = xInitPos.z;
        }
        GetTransform().SetPosition(p);
        if (UIImage* shadow = m_MyShadowSprite.Get()) {
            // The shadow takes the sprite's step with its sign reversed, and the min keeps it from
            // ending above its starting z when the fall carries it back.
            Vec3 s = shadow->GetTransform().Position() - xVel * dt;
            s.z = std::min(s.z, xInitShadowPos.z);
            shadow->GetTransform().SetPosition(s);
        }
    }

    if (m_eType == FLOWER) {
        if (UIImage* butterfly = m_MyChildButterfly.Get()) {
            // The fade takes half a second from end to end and runs backwards once full rage is
            // lost. A FLOWER with no butterfly skips this block and keeps its colour.
            const float a = Mathf::MoveTowards(ImageAlpha(butterfly), fullRage ? 1.0f : 0.0f, 2.0f * dt);
            Color c = butterfly->GetColor();
            c.a = a;
            butterfly->SetColor(c);
            // The flower fades more slowly at first than the butterfly appears: at a = 0.5 it
            // still has alpha 0.75. It also takes on the butterfly's red, green and blue.
            if (UIImage* img = m_MyImage.Get()) img->SetColor({c.r, c.g, c.b, 1.0f - a * a});
        }
    } else if (m_eType == SHEEP) {
        if (m_bJumping) {
            m_fAnimTimer += dt;
            if (m_fAnimTimer >= 1.0f / m_fFrameRate) {
                // Set to zero rather than reduced by the interval, so a long frame advances the
                // flip-book by one picture at most.
                m_fAnimTimer = 0;
                const SheepSpriteArrays* frames = SheepSpriteArrays::g_Inst.Get();
                const int count = frames ? frames->GetNumFrames() : 0;
                m_iCurrFrameIndex += m_iAnimDirection;
                // Wraps at both ends, as the direction may be -1. With no frames the index becomes
                // 0 or -1, and SetCurrSprite rejects either.
                if (m_iCurrFrameIndex >= count) m_iCurrFrameIndex = 0;
                else if (m_iCurrFrameIndex < 0) m_iCurrFrameIndex = count - 1;
                SetCurrSprite(m_iCurrFrameIndex);
            }
        }
        // Outside the jumping test, so the colour also fades on a resting sheep; reaching 0.7
        // takes 0.7 seconds.
        if (UIImage* layer = m_MyChildSheep.Get()) SetImageAlpha(layer, Mathf::MoveTowards(ImageAlpha(layer), fullRage ? 0.7f : 0.0f, dt));
    }

    // The wait counts down only while the cry is silent, so the 0.5 to 1 second is a gap between
    // the end of one cry and the start of the next.
    if (AudioSource* cry = m_MyFullRageSound.Get(); cry && !fadingOut && !cry->IsPlaying() && fullRage) {
        m_fDelayForFullRageSound -= dt;
        if (m_fDelayForFullRageSound <= 0) {
            cry->SetPitch(Random::Range(0.9f, 1.5f));
            cry->SetVolume(Random::Range(0.6f, 1.0f));
            cry->Play();
            m_fDelayForFullRageSound = Random::Range(0.5f, 1.0f);
        }
    }

    if (m_bWantRotation && m_bJumping) GetTransform().Rotate({0, 0, 1}, m_fSpinSpeed * dt);
}

void SpriteJump::SetCurrSprite(int iFrame) {
    const SheepSpriteArrays* frames = SheepSpriteArrays::g_Inst.Get();
    // An index of -1 stops here, which is why Reset can call this for a flower without changing
    // its picture.
    if (!frames || iFrame < 0 || iFrame >= frames->GetNumFrames()) return;
    UIImage* img = m_MyImage.Get();
    std::shared_ptr<Sprite> white = frames->GetWhiteFrame(m_iCurrFrameIndex);
    // If the white frame is already showing, the shadow and the coloured layer are left as they
    // are too.
    if (!img || img->GetSprite() == white) return;
    img->SetSprite(white);
    if (UIImage* shadow = m_MyShadowSprite.Get()) shadow->SetSprite(white);
    if (UIImage* layer = m_MyChildSheep.Get()) layer->SetSprite(frames->GetColourFrame(m_iCurrFrameIndex, m_eSheepColourToChangeTo));
}

void SpriteJump::Reset() {
    GetTransform().SetPosition(xInitPos);
    if (UIImage* shadow = m_MyShadowSprite.Get()) shadow->GetTransform().SetPosition(xInitShadowPos);
    m_bJumping = false;
    // Has to come before SetCurrSprite, which takes its picture from this member and uses its
    // argument only for the range check.
    m_iCurrFrameIndex = m_iOriginalFrame;
    SetCurrSprite(m_iCurrFrameIndex);
    m_fAnimTimer = 0;
    SetImageAlpha(m_MyChildSheep.Get(), 0);
    SetImageAlpha(m_MyChildButterfly.Get(), 0);
    if (UIImage* img = m_MyImage.Get()) img->SetColor(m_MyOriginalColour);
}

} // namespace pb
