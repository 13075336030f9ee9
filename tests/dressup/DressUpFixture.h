/*
 * Gives the dress-up tests a loaded page and the means to drive it. SetUp writes the scene text
 * that SceneJson builds from the START and MARKER tables, loads it, gathers pointers to its
 * objects, runs one frame and hands out clips. A test then calls OpenPage with a mode, and only
 * after that moves garments, either through pointer events (DragTo, Pointer) or directly (PutAt,
 * PlaceAll). The same tables feed the scene and the positions the tests expect, so a changed
 * number moves both together.
 */
#pragma once
// A small dress-up page built for the tests: the book with its narration
// source, text box, next-text and next-page buttons; the page registry with
// the dress-up page loaded; a camera canvas standing far from the world
// origin, as the book's do, holding the background, the hero with his four
// pyjama pieces and the garments' markers, the four garments and the
// controller with its sound and its four narration elements. Clips are tones
// of known lengths. Canvas-local points are layout units from the canvas
// centre; the screen is 1280 x 720, so 80 pixels a unit.
#include "activities/DragClothes.h"
#include "activities/DressUpController.h"
#include "book/MyCanvas.h"
#include "book/NextPageButton.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "scenes/MySceneManager.h"
#include "scenes/SceneAndPageData.h"
#include "support/BookControllers.h"
#include "support/BookFixture.h"
#include "support/InputEvents.h"
#include "support/ToneClip.h"
#include <array>
#include <string>

namespace pb::test {

using ITEM = DragClothes::CLOTHING_ITEM;
using GS = DragClothes::STATE;

// Where the garments start and where their markers are (canvas-local), and
// the markers' sizes.
inline constexpr std::array<Vec2, 4> START{Vec2{-6, 2}, Vec2{6, 2}, Vec2{-6, -3}, Vec2{6, -3}};
// Indexed like START: hat, robe, left boot, right boot. Each entry places both the marker and the
// pyjama piece it covers.
inline constexpr std::array<Vec2, 4> MARKER{Vec2{0, 2.5f}, Vec2{0, 0}, Vec2{-0.6f, -3}, Vec2{0.6f, -3}};
// With these sizes no two markers overlap: the boots span x from -1.1 to -0.1 and from 0.1 to 1.1,
// the robe y from -0.9 to 0.9, and the hat y from 1.7 to 3.3. A pivot can therefore lie over one
// marker at most. The snapping cases depend on the hat's half width of 1 and half height of 0.8.
inline constexpr std::array<Vec2, 4> MARKER_SIZE{Vec2{2, 1.6f}, Vec2{2.4f, 1.8f}, Vec2{1, 1}, Vec2{1, 1}};
// Must equal the m_Color written out in Piece, because the fade and reset tests compare its
// channels exactly.
inline constexpr Color PYJAMA{0.6f, 0.8f, 1.0f, 1.0f};

class DressUpFixture : public BookFixture {
protected:
    void SetUp() override {
        BookFixture::SetUp();
        // Written before the scene is loaded, since the next-page button's Animator names this
        // file as its controller.
        WriteFile("anim/Throb.json", STILL_THROB_CONTROLLER);
        WriteBook({"TITLE", "DRESS_UP=DressUp"});
        WriteScene("DressUp", SceneJson());
        // A fatal assertion leaves SetUp at once, and googletest then skips the test body, so no
        // test runs with the pointers below unset.
        ASSERT_NE(SceneManager::LoadScene("DressUp", LoadSceneMode::Single), nullptr);
        ASSERT_TRUE(FindBook());
        controller = DressUpController::g_Inst.Get();
        ASSERT_NE(controller, nullptr);
        page = Find<Page>("Page");
        canvas = Find<Canvas>("Canvas");
        hint = Find<NarrationElement>("hint");
        intro = Find<NarrationElement>("intro");
        Find<SceneAndPageData>("Entry_DRESS_UP")->LoadFinished(page);
        // Keeps the order of m_aItems in the scene text, which has to match the order of
        // CLOTHING_ITEM for Item to find the right garment.
        for (size_t i = 0; i < 4; ++i) items[i] = controller->m_aItems[i].Get();
        Frames(1); // Start of everything
        // OpenPage calls the page hooks without making the page current, so that is done here
        // once.
        book->m_CurrPage = page;
        // A test that wants other lengths calls GiveClips again before OpenPage, because opening
        // the page copies the controller's clip for the mode into the page's narration.
        GiveClips();
    }

    // Every narration clip, 1 s unless said otherwise; the dress-up sound.
    void GiveClips(float fIntro = 1, float fAnswer = 1) {
        intro->m_TheSample = ToneClip("narration/intro", fIntro);
        hint->m_TheSample = ToneClip("narration/hint", 1);
        // The same clip as the intro element's, so the opening is heard under one name whether the
        // words are on or off.
        controller->m_Narration_01_Intro = intro->m_TheSample;
        // Eight seconds leave room for the garments' trigger times, 1 to 4 s by default and up to
        // 5.2 s in the flow tests, to be reached while the clip still plays.
        controller->m_NormalNarration = ToneClip("narration/whole", 8);
        const char* names[] = {"hat", "robe", "boots", "outro"};
        AudioClipRef* clips[] = {&controller->m_Narration_02_Hat, &controller->m_Narration_03_Robe,
                                 &controller->m_Narration_04_Boots, &controller->m_Narration_05_Outro};
        NarrationElement* elements[] = {Element(0), Element(1), Element(2), Element(3)};
        // The controller's own clips get the suffix "_clip" and the elements' clips do not. The
        // name that is playing thus tells which way an answer was spoken: "narration/hat" comes
        // from the element, with the words on, and "narration/hat_clip" from the controller's
        // clip, with them off.
        for (int i = 0; i < 4; ++i) {
            *clips[i] = ToneClip(std::string("narration/") + names[i] + "_clip", fAnswer);
            elements[i]->m_TheSample = ToneClip(std::string("narration/") + names[i], fAnswer);
        }
        controller->m_DressUpAudioSource->SetClip(ToneClip("sounds/dress_up_on", 0.55f));
    }

    // The controller's hat, robe, boots and closing elements.
    NarrationElement* Element(int i) const {
        // The index is not a garment's: both boots share element 2, and 3 is the closing, whereas
        // ITEM uses 2 and 3 for the left and right boot.
        const Ref<NarrationElement>* e[] = {&controller->m_NarrationElementHat, &controller->m_NarrationElementRobe,
                                            &controller->m_NarrationElementBoots, &controller->m_NarrationElementOutro};
        return e[i]->Get();
    }

    // What the book does for the page when a turn onto it starts and ends.
    void OpenPage(TheBook::BOOK_MODE eMode, bool bWords = true, bool bVoice = true) {
        // The mode and the two switches are set before the hooks run, since the init hook chooses
        // the page's clip by mode. No frame passes in here, so a test can look at the page exactly
        // as it opens. Calling it again acts as a new visit and undresses the hero.
        book->m_eMode = eMode;
        book->m_bWantText = bWords;
        book->m_bWantVoice = bVoice;
        book->ActivatePagePreTurn(page);
        book->CallPageInitFunction(page);
        book->ActivatePageAfterTurn(page);
    }

    DragClothes* Item(ITEM e) const { return items[static_cast<size_t>(e)]; }
    RectTransform& CanvasRect() const { return *canvas->GetRectTransform(); }
    // Goes through the world position, so the result is in canvas units whether the garment hangs
    // under the canvas or, once placed, under the hero.
    Vec2 LocalOf(const DragClothes& c) const { return CanvasRect().WorldToLocal(c.GetTransform().Position()); }
    Vec3 WorldOf(Vec2 local) const { return canvas->GetTransform().TransformPoint({local, 0}); }
    // Moves the garment without any pointer event or change of state; the caller has to end the
    // drag itself if the garment is to snap.
    void PutAt(DragClothes& c, Vec2 local) { c.GetTransform().SetPosition(WorldOf(local)); }
    // Shifts the origin from the canvas centre to the screen's lower left corner, then scales by
    // 80. The hat's start (-6, 2) becomes (160, 520), and the centre becomes (640, 360).
    static Vec2 ScreenOf(Vec2 local) { return {(local.x + 8) * 80, (local.y + 4.5f) * 80}; }

    // Pointer events as the device would send them, one frame each.
    void Pointer(InputEvent::Type type, Vec2 local) {
        // The qualifier is needed: the member hides the free function of the same name, and an
        // unqualified call would call itself without end.
        test::Pointer(type, ScreenOf(local));
        Frames(1);
    }
    // A press on the garment, a drag in steps to `to`, and optionally the release there.
    void DragTo(const DragClothes& c, Vec2 to, bool bRelease = true) {
        // Read once, before any frame runs. A garment that is gliding moves on during the next two
        // frames, so the press lands where it was and hits it only while that point is still
        // within its rectangle.
        const Vec2 from = LocalOf(c);
        Pointer(InputEvent::Type::PointerMove, from);
        Pointer(InputEvent::Type::PointerDown, from);
        // The divisor is a float because i / 4 would be 0 until the last step. From (-6, 2) to (0,
        // 2.5) the pointer visits x = -4.5, -3, -1.5 and 0, so it is already at the target before
        // any release. The whole gesture takes six frames, or seven with the release.
        for (int i = 1; i <= 4; ++i) Pointer(InputEvent::Type::PointerMove, from + (to - from) * (i / 4.0f));
        if (bRelease) Pointer(InputEvent::Type::PointerUp, to);
    }
    void PlaceAll() {
        for (int i = 0; i < 4; ++i) {
            // Each garment is put on its marker's centre and its drag is ended directly. No frame
            // runs, so the settling and the fading of the pyjamas happen in the frames the caller
            // runs afterwards.
            PutAt(*items[static_cast<size_t>(i)], MARKER[static_cast<size_t>(i)]);
            items[static_cast<size_t>(i)]->FinishDragging(nullptr);
        }
    }

    static std::string Rect(Vec2 at, Vec2 size) {
        // Both anchors sit at the parent's centre, which makes anchoredPosition an offset from
        // that centre and sizeDelta the full size. std::to_string writes plain decimals such as
        // 2.500000, which are valid JSON numbers.
        return R"({"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "anchoredPosition": [)" + std::to_string(at.x) +
               ", " + std::to_string(at.y) + R"(], "sizeDelta": [)" + std::to_string(size.x) + ", " +
               std::to_string(size.y) + "]}";
    }
    static std::string Piece(const std::string& id, size_t i) {
        // Not a raycast target, so the piece does not take pointer events meant for a garment
        // lying over it.
        return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "rect": )" + Rect(MARKER[i], MARKER_SIZE[i]) +
               R"(, "components": [{"type": "Image", "fields": {"m_bRaycastTarget": false, "m_Color": [0.6, 0.8, 1, 1]}}]})";
    }
    static std::string Marker(const std::string& id, size_t i) {
        // Has a rectangle but no components: it shows nothing and serves only as the area a pivot
        // is tested against.
        return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "rect": )" + Rect(MARKER[i], MARKER_SIZE[i]) + "}";
    }
    static std::string Garment(const std::string& id, size_t i, const char* item, float trigger) {
        const Vec2 size = i < 2 ? Vec2{2, 2} : Vec2{1, 0.8f};
        // The id ties three objects together: "hat" refers to "#hat-marker" and "#pj-hat", so a
        // new garment needs a Marker and a Piece with those ids. Its shadow offset of (0.1, -0.1)
        // is the value the tests expect back after a reset.
        return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "rect": )" + Rect(START[i], size) + R"(,
          "components": [{"type": "Image"}, {"type": "DropShadow", "fields": {"m_EffectDistance": [0.1, -0.1]}},
            {"type": "DragClothes", "fields": {"m_TheCanvas": "#canvas", "m_DestinationMarker": "#)" +
               id + R"(-marker", "m_ItemToReplace": "#pj-)" + id + R"(", "m_eItem": ")" + item +
               R"(", "m_fTriggerTimeInReadOnlyNarration": )" + std::to_string(trigger) + "}}]}";
    }
    static std::string Say(const std::string& id, const char* text) {
        // The text goes into the JSON unescaped, so it must hold no quotes or backslashes. The
        // clip is missing here and comes from GiveClips.
        return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "components": [{"type": "NarrationElement",
          "fields": {"m_TheText": ")" + text + R"("}}]})";
    }

    // Virtual so that a derived fixture can load another scene; an override has to keep the object
    // names that SetUp looks up.
    virtual std::string SceneJson() const {
        // Fills the parent. The hero is stretched this way so that a centred rectangle under him
        // has the same coordinates as one directly under the canvas, and MARKER can be used for
        // both.
        const std::string stretch = R"({"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]})";
        // The camera's half height of 4.5 gives 9 units over 720 pixels, the 80 pixels a unit that
        // ScreenOf uses; the reference resolution of 16 x 9 agrees with it. Change these together.
        return std::string(R"({"objects": [
          {"id": "book", "name": "Book", "components": [
             {"type": "TheBook", "fields": {"m_NarrationAudioSource": "#src", "m_TheTextBox": "#box",
               "m_TheTextBoxTextElement": "#box-text", "m_TheTextBoxButton": "#next-text",
               "m_NextPageButton": "#next-page", "m_aPageTextBoxes": {"DRESS_UP": "#slot"}}}],
           "children": [
             {"id": "src", "name": "NarrationSource", "components": [{"type": "AudioSource", "fields": {"m_bPlayOnAwake": false}}]}]},
          {"id": "registry", "name": "Registry", "components": [{"type": "MySceneManager"}]},
          {"id": "my-canvas", "name": "MyCanvas", "components": [
             {"type": "MyCanvas", "fields": {"m_DressUpScreenBackgroudImage": "#bg"}}]},
          {"id": "area", "name": "Area", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [16, 9]},
           "children": [
             {"id": "box", "name": "TextBox", "active": false,
              "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [10, 2]},
              "children": [
                {"id": "box-text", "name": "Text", "components": [{"type": "Text"}]},
                {"id": "next-text", "name": "NextTextButton", "active": false, "components": [{"type": "Image"}]}]},
             {"id": "slot", "name": "Slot", "active": false,
              "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0.5, 1], "anchoredPosition": [8, 9], "sizeDelta": [10, 2]}},
             {"id": "next-page", "name": "NextPageButton", "components": [
                {"type": "NextPageButton"}, {"type": "Animator", "fields": {"m_Controller": "anim/Throb.json"}}]}]},
          {"id": "camera", "name": "Camera", "transform": {"position": [1000, 0, -10]},
           "components": [{"type": "Camera", "fields": {"m_bOrthographic": true, "m_fOrthographicSize": 4.5}}]},
          {"id": "canvas", "name": "Canvas", "components": [
             {"type": "Canvas", "fields": {"m_eRenderMode": "SCREEN_SPACE_CAMERA", "m_Camera": "#camera",
               "m_ReferenceResolution": [16, 9], "m_fPlaneDistance": 5}}],
           "children": [
             {"id": "bg", "name": "Background", "rect": )") + stretch + R"(,
              "components": [{"type": "Image", "fields": {"m_bRaycastTarget": false}}]},
             {"id": "tobbin", "name": "Tobbin", "rect": )" + stretch + R"(, "children": [)" +
               Piece("pj-hat", 0) + ", " + Piece("pj-robe", 1) + ", " + Piece("pj-boot-left", 2) + ", " +
               Piece("pj-boot-right", 3) + ", " + Marker("hat-marker", 0) + ", " + Marker("robe-marker", 1) + ", " +
               Marker("boot-left-marker", 2) + ", " + Marker("boot-right-marker", 3) + R"(]},
             )" + Garment("hat", 0, "HAT", 1) + ", " + Garment("robe", 1, "ROBE", 2) + ", " +
               Garment("boot-left", 2, "LEFT_BOOT", 3) + ", " + Garment("boot-right", 3, "RIGHT_BOOT", 4) + R"(,
             {"id": "controller", "name": "Controller", "components": [
                {"type": "AudioSource", "fields": {"m_bPlayOnAwake": false}},
                {"type": "DressUpController", "fields": {
                  "m_aItems": ["#hat", "#robe", "#boot-left", "#boot-right"], "m_DressUpPage": "DRESS_UP",
                  "m_NarrationElementHat": "#say-hat", "m_NarrationElementRobe": "#say-robe",
                  "m_NarrationElementBoots": "#say-boots", "m_NarrationElementOutro": "#say-outro",
                  "m_DressUpAudioSource": "#controller"}}],
              "children": [)" + Say("say-hat", "Hat on") + ", " + Say("say-robe", "Robe on") + ", " +
               Say("say-boots", "Boots on") + ", " + Say("say-outro", "All dressed") + R"(]}]},
          {"id": "page", "name": "Page", "components": [
             {"type": "Page", "fields": {"m_ThisPageID": "DRESS_UP", "m_eCanvasType": "DRESSING_SCREEN",
               "m_NarrationContainer": "#narration", "m_Hint": "#hint",
               "m_InitFunction": [{"target": "#fns", "method": "DressUpPageInitFunction"}],
               "m_OverrideShowTextButton": [{"target": "#fns", "method": "DressUpPageOverrideShowTextButton"}],
               "m_OverrideOnClickTextButton": [{"target": "#fns", "method": "DressUpPageOnClickNextTextButton"}],
               "m_OverrideNextButtonThrob": [{"target": "#fns", "method": "DressUpPageNextPageButtonThrobOverride"}],
               "m_UnloadPageFn": [{"target": "#fns", "method": "DressUpPageUnloadFn"}]}}],
           "children": [
             {"id": "fns", "name": "Fns", "components": [{"type": "DressUpPageFns"}]},
             {"id": "narration", "name": "Narration", "components": [
                {"type": "NarrationContainer", "fields": {"m_Elements": ["#intro"]}}]},
             )" + Say("intro", "Get him dressed") + ", " + Say("hint", "Drag them onto him") + R"(]}]})";
    }

    // Filled by SetUp. These are plain pointers to objects the loaded scene holds, so they are of
    // use only while that scene stays loaded.
    DressUpController* controller = nullptr;
    Page* page = nullptr;
    Canvas* canvas = nullptr;
    NarrationElement* hint = nullptr;
    NarrationElement* intro = nullptr;
    std::array<DragClothes*, 4> items{};
};

} // namespace pb::test
