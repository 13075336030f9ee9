// The stamping pages' part of the headless player's state dump: the hero of
// the current page, his animators and face, the finish, the effects that
// follow the rage and every jumping sprite.
#include "activities/RageMeter.h"
#include "activities/SpriteJump.h"
#include "activities/StampEvents.h"
#include "activities/TobbinAnim.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/anim/Animator.h"
#include "platform/app/StateDump.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

using json = nlohmann::json;

// A missing animator becomes JSON null, which a reader can tell from one that is present but
// inactive. Loop and Ear do the same for their sources and particles.
json AnimatorState(const Animator* a) {
    if (!a) return nullptr;
    return {{"active", a->GetGameObject()->IsActiveSelf()},
            {"state", std::string(a->GetCurrentStateName(0))},
            {"stamp", a->GetBool("Stamp")},
            {"speed", a->Speed()}};
}

// Both branches are wrapped in json because a float and nullptr have no common type for the
// conditional operator.
json Alpha(const UIImage* i) { return i ? json(i->GetColor().a) : json(nullptr); }

json Loop(const AudioSource* s) {
    if (!s) return nullptr;
    return {{"playing", s->IsPlaying()}, {"volume", s->Volume()}, {"pitch", s->Pitch()}};
}

// The inner braces hold two numbers, not key and value pairs, so startSize comes out as an array:
// minimum first, then maximum.
json Ear(const ParticleSystem* p) {
    if (!p) return nullptr;
    return {{"rate", p->EmissionRate()},
            {"startSize", {p->StartSize().min, p->StartSize().max}},
            {"particles", p->ParticleCount()}};
}

// The height is measured from the z recorded in Awake, so it reads 0 at rest whatever the sprite's
// place on the page. A frame of -1 means no sheep frame was matched. The three alphas are null
// where the sprite has no such image.
json Sprite(const SpriteJump& j) {
    return {{"name", j.GetGameObject()->Name()},
            {"type", EnumNameOr(j.m_eType, "?")},
            {"jumping", j.m_bJumping},
            {"height", j.GetTransform().Position().z - j.xInitPos.z},
            {"frame", j.m_iCurrFrameIndex},
            {"alpha", Alpha(j.m_MyImage.Get())},
            {"colourLayer", Alpha(j.m_MyChildSheep.Get())},
            {"butterfly", Alpha(j.m_MyChildButterfly.Get())}};
}

// Writes three different shapes. With no book the "stamp" key is not added at all; with a book but
// no stamping hero on the current page, the rage values are written and "hero" is null; otherwise
// "hero" is a full object. A reader has to test for each before going deeper.
void Dump(json& root) {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    json j;
    j["rage"] = book->m_fTobbinRageUnit;
    j["timeInMaxRage"] = book->m_fTimeInMaxRage;
    j["fullRage"] = book->FullRageAchieved();
    j["haveHitMaxRage"] = book->HaveHitMaxRageOnThisPage();
    j["fadingOut"] = book->m_bFadingOutSoundOnStampingPage;
    const Page* cur = book->GetCurrPage();
    const GameObject* container = cur ? cur->m_StampingTobbinSprite.Get() : nullptr;
    TobbinAnim* hero = cur ? cur->GetTobbinAnimScript() : nullptr;
    // Both are needed: the container supplies the name and the effect components, the hero script
    // the animators, overlays and sprites.
    if (!container || !hero) {
        j["hero"] = nullptr;
        root["stamp"] = std::move(j);
        return;
    }
    json h;
    h["name"] = container->Name();
    h["active"] = container->IsActiveInHierarchy();
    h["sprite"] = AnimatorState(hero->m_SpriteAnimator.Get());
    h["shadow"] = AnimatorState(hero->m_ShadowAnimator.Get());
    h["angryFace"] = Alpha(hero->m_AngryHeadImage.Get());
    const GameObject* ps = hero->m_FullScreenPS.Get();
    h["fullScreenEffect"] = ps && ps->IsActiveSelf();
    h["overlay"] = Alpha(hero->m_ScreenOverlay.Get());
    h["overlay2"] = Alpha(hero->m_ScreenOverlay2.Get());
    // Unlike the alphas, which turn null, this key is left out when there is no second overlay.
    // Only the x scale is reported.
    if (const UIImage* o2 = hero->m_ScreenOverlay2.Get()) h["overlay2Scale"] = o2->GetTransform().LocalScale().x;
    // The routine is looked up by a string, so this text has to match the name it runs under; the
    // compiler cannot check it.
    h["finishing"] = hero->RunningRoutineCount("CorFinishPage") > 0;
    h["magicSpell"] = Loop(hero->m_MagicSpellSound.Get());
    // The effects are searched for below the container, not through the hero script. If none are
    // found, all the keys from "whistle" to "stars" are absent rather than null.
    if (const StampEvents* fx = container->GetComponentInChildren<StampEvents>()) {
        h["whistle"] = Loop(fx->m_WhistleSound.Get());
        h["steam"] = Loop(fx->m_SteamSound.Get());
        h["train"] = Loop(fx->m_TrainSound.Get());
        h["leftEar"] = Ear(fx->m_LeftEar.Get());
        h["rightEar"] = Ear(fx->m_RightEar.Get());
        const GameObject* on = fx->m_EnableOnMaxRage.Get();
        h["fullRageObject"] = on && on->IsActiveSelf();
        const ParticleSystem* stars = fx->m_StarsParticleSystem.Get();
        h["stars"] = stars && stars->IsPlaying();
    }
    // "rageBarLeft" appears only when both the meter and its bar exist.
    if (const RageMeter* meter = container->GetComponentInChildren<RageMeter>())
        if (const RectTransform* bar = meter->m_TheBar.Get()) h["rageBarLeft"] = bar->OffsetMin().x;
    // Starts as an explicit array, so a hero without sprites gives [] and not null. Empty
    // references are skipped, so positions here can differ from those in m_JumpingSpriteChildren;
    // the name identifies a sprite.
    json sprites = json::array();
    for (const auto& ref : hero->m_JumpingSpriteChildren)
        if (const SpriteJump* s = ref.Get()) sprites.push_back(Sprite(*s));
    h["jumpingSprites"] = std::move(sprites);
    // The move empties h, so any new hero key has to be set above this line; the same holds for j
    // below.
    j["hero"] = std::move(h);
    root["stamp"] = std::move(j);
}

// Initialising this constant is what registers Dump, with no call needed from elsewhere. The comma
// operator discards the result of AddProvider and gives true as the value to store.
const bool registered = (StateDump::AddProvider("stamp", Dump), true);

} // namespace
} // namespace pb
