#pragma once
// A stamping page in miniature: a book whose farm hero is a container with
// its controller, two animators with the bool "Stamp", a tap area on a screen
// overlay (one layout unit is one pixel there), the face, the two overlays,
// the full-screen effect, two sounds to fade and the spell; the farm's page
// (current, its next page BED) with its hook lists bound to the farm's hook
// class; a text box and the next-page button.
#include "activities/RageMeter.h"
#include "activities/SheepSpriteArrays.h"
#include "activities/SpriteJump.h"
#include "activities/StampEvents.h"
#include "activities/StampPageFns.h"
#include "activities/TobbinAnim.h"
#include "book/MyCanvas.h"
#include "book/NextPageButton.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include "support/BookControllers.h"
#include "support/EngineFixture.h"
#include "support/InputEvents.h"
#include <cmath>
#include <string>
#include <vector>

namespace pb::test {

// A clip of constant loudness: a square wave of the given amplitude (its RMS),
// at the mixer's rate so that the source's output is the clip itself.
inline AudioClipRef SquareClip(const std::string& name, float seconds, float amplitude) {
    DecodedAudio pcm;
    pcm.channels = 1;
    pcm.sampleRate = 48000;
    pcm.samples.resize(static_cast<size_t>(std::lround(seconds * 48000.0f)));
    for (size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = (i / 24) % 2 ? amplitude : -amplitude;
    return AudioClip::Make(name, std::move(pcm));
}

class StampFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Random::Seed(7);
        WriteFile("anim/Stamp.json", R"({"parameters": [{"name": "Stamp", "type": "bool"}],
          "layers": [{"name": "Base", "default": "Still", "states": [{"name": "Still"}, {"name": "Stamping"}],
            "transitions": [{"from": "Still", "to": "Stamping", "conditions": [{"bool": "Stamp", "value": true}]},
                            {"from": "Stamping", "to": "Still", "conditions": [{"bool": "Stamp", "value": false}]}]}],
          "clips": {}})");
        // The stamping page is the one the book opens on; the shop's stamping
        // page has a hero container without a controller.
        WriteBook({"FARM_STAMP=Main", "FARM_AFTER", "SHOP_STAMP"});
        WriteScene("Main", R"({"objects": [
          {"id": "page", "name": "Farm", "components": [{"type": "Page", "fields": {
             "m_ThisPageID": "FARM_STAMP", "m_NextPage": "FARM_AFTER",
             "m_InitFunction": [{"target": "#fns", "method": "InitFn"}],
             "m_OverrideNextPageButton": [{"target": "#fns", "method": "OnClickNextPage"}],
             "m_OverrideNextButtonThrob": [{"target": "#fns", "method": "OverrideNextButtonThrob"}]}}],
           "children": [{"id": "fns", "name": "Fns", "components": [{"type": "StampFarmerPageFns"}]}]},
          {"id": "book", "name": "Book", "components": [
             {"type": "TheBook", "fields": {"m_TitlePage": "#page", "m_TobbinContainerOnStampFarmerPage": "#hero",
                                            "m_TobbinContainerOnStampShopPage": "#bare", "m_TheTextBox": "#box",
                                            "m_NextPageButton": "#next",
                                            "m_aStampingPages": ["FARM_STAMP", "_PAGE_COUNT_", "SHOP_STAMP"]}},
             {"type": "MyCanvas", "fields": {"m_InputBlocker": "#blocker"}}]},
          {"id": "bare", "name": "ContainerWithoutController", "active": false},
          {"id": "hero", "name": "Hero", "active": false, "components": [{"type": "TobbinAnim", "fields": {
             "m_SpriteAnimator": "#sprite", "m_ShadowAnimator": "#shadow", "m_TapArea": "#tap",
             "m_AngryHeadImage": "#angry", "m_FullScreenPS": "#fullscreen", "m_ScreenOverlay": "#overlay",
             "m_ScreenOverlay2": "#overlay2", "m_SoundsToFadeOutOnPageTurn": ["#loud", "#soft"],
             "m_MagicSpellSound": "#spell"}}],
           "children": [
             {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
               {"id": "shadow", "name": "Shadow", "rect": {}, "components": [{"type": "Animator", "fields": {"m_Controller": "anim/Stamp.json"}}]},
               {"id": "sprite", "name": "Sprite", "rect": {}, "components": [
                  {"type": "Animator", "fields": {"m_Controller": "anim/Stamp.json"}}]},
               {"id": "tap", "name": "Tap", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                                      "anchoredPosition": [100, 100], "sizeDelta": [200, 300]}},
               {"id": "angry", "name": "Angry", "rect": {}, "components": [{"type": "Image", "fields": {"m_Color": [1, 0.5, 0.5, 1]}}]},
               {"id": "jump", "name": "Jump", "rect": {}, "components": [{"type": "Image"}, {"type": "SpriteJump"}]},
               {"id": "overlay", "name": "Overlay", "rect": {}, "components": [{"type": "Image"}]},
               {"id": "overlay2", "name": "Overlay2", "rect": {}, "transform": {"scale": [3, 2, 1]}, "components": [{"type": "Image"}]},
               {"id": "fullscreen", "name": "FullScreen", "active": true}]},
             {"id": "loud", "name": "Loud", "components": [{"type": "AudioSource", "fields": {"m_fVolume": 0.8, "m_bPlayOnAwake": false}}]},
             {"id": "soft", "name": "Soft", "components": [{"type": "AudioSource", "fields": {"m_fVolume": 0.4, "m_bPlayOnAwake": false}}]},
             {"id": "spell", "name": "Spell", "components": [{"type": "AudioSource", "fields": {"m_bPlayOnAwake": false}}]}]},
          {"name": "Overlay", "rect": {}, "components": [{"type": "Canvas"}], "children": [
             {"id": "box", "name": "TextBox", "rect": {}},
             {"id": "next", "name": "Next", "rect": {}, "components": [{"type": "NextPageButton"},
                {"type": "Animator", "fields": {"m_Controller": "anim/Throb.json"}}]},
             {"id": "blocker", "name": "Blocker", "rect": {}, "active": false}]}]})");
        WriteFile("anim/Throb.json", STILL_THROB_CONTROLLER);
        ASSERT_NE(SceneManager::LoadScene("Main", LoadSceneMode::Single), nullptr);
        Frames(1);
        book = TheBook::g_Inst.Get();
        ASSERT_NE(book, nullptr);
        page = book->m_TitlePage.Get();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(book->GetCurrPage(), page);
        // Onto the page as a turn would: prepared (the hero switched on), then initialised.
        page->InitPreTurn();
        book->CallPageInitFunction(page);
        hero = book->m_TobbinAnimOnStampFarmerPage.Get();
        ASSERT_NE(hero, nullptr);
        Frames(1);
    }
    Animator* SpriteAnimator() const { return hero->m_SpriteAnimator.Get(); }
    Animator* ShadowAnimator() const { return hero->m_ShadowAnimator.Get(); }
    AudioSource* Source(const char* name) const {
        return hero->GetGameObject()->GetTransform().Find(name)->GetGameObject()->GetComponent<AudioSource>();
    }
    float FaceAlpha() const { return hero->m_AngryHeadImage->GetColor().a; }
    // A press and a release of the primary button at a screen point (pixels,
    // origin bottom-left), one frame each.
    void Tap(Vec2 p) {
        Pointer(InputEvent::Type::PointerDown, p);
        Frames(1);
        Pointer(InputEvent::Type::PointerUp, p);
        Frames(1);
    }
    static constexpr Vec2 INSIDE{200, 250};
    static constexpr Vec2 OUTSIDE{350, 250};

    TheBook* book = nullptr;
    Page* page = nullptr;
    TobbinAnim* hero = nullptr;
};

} // namespace pb::test
