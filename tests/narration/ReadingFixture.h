#pragma once
// A small book built for the narration tests: the book controller with its
// narration source, text box, next-text button and next-page button, one page
// with a container of three elements and a hint, and the theme music. Clips
// are made in code (a tone of the asked length), so a test says exactly how
// long each passage speaks.
#include "book/NextPageButton.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/MainMenu.h"
#include "narration/Music.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/anim/Animator.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneManager.h"
#include "platform/core/detail/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "support/BookControllers.h"
#include "support/BookFixture.h"
#include "support/ToneClip.h"
#include <cmath>
#include <string>
#include <vector>

namespace pb::test {

// Counts the calls a hook list makes to it.
class HookCounter : public Behaviour {
public:
    static void Reflect(TypeBuilder<HookCounter>& t) { t.Method("Hit", &HookCounter::Hit); }
    void Hit() { ++hits; }
    int hits = 0;
};

// What the book shows and plays at the end of one frame's updates and
// routines, before the frame's sound is mixed.
struct Sample {
    bool playing = false;
    std::string clip; // the clip on the source while it plays
    float volume = 0;
    float position = -1;
    std::string text;
    size_t queued = 0;
    bool throb = false;
    bool nextText = false;
    Color colour;
    TheBook::AUTO_CONTINUE_STATE autoContinue{};
    int element = 0;
};

class ReadingFixture;

class Probe : public Behaviour {
public:
    void LateUpdate() override;
    ReadingFixture* test = nullptr;
    std::vector<Sample> samples;
};

class ReadingFixture : public BookFixture {
protected:
    void SetUp() override {
        BookFixture::SetUp();
        WriteFile("anim/Throb.json", STILL_THROB_CONTROLLER);
        // The turn takes a quarter of a second, then the book is back in "Idle".
        WriteFile("anim/Book.json", QUARTER_SECOND_TURN_CONTROLLER);
        WriteBook({"TITLE", "BED=Reading", "TREE=Reading"});
        WriteScene("Reading", SceneJson());
        ASSERT_NE(SceneManager::LoadScene("Reading", LoadSceneMode::Single), nullptr);
        ASSERT_TRUE(FindBook());
        page = Find<Page>("Page");
        container = Find<NarrationContainer>("Narration");
        hint = Find<NarrationElement>("Hint");
        page2 = Find<Page>("Page2");
        other = Find<NarrationElement>("E4");
        music = Music::g_Inst.Get();
        menu = Find<MainMenu>("Menu");
        hooks = Find<HookCounter>("Hooks");
        for (int i = 0; i < 3; ++i) elements.push_back(container->At(i));
        Frames(1); // Start of everything
        book->m_CurrPage = page;
        probe = GameObject::Create("Probe")->AddComponent<Probe>();
        probe->test = this;
    }

    // The page's three passages and the hint get clips of these lengths.
    void GiveClips(float a, float b, float c, float h = 0.5f) {
        const float len[] = {a, b, c};
        for (int i = 0; i < 3; ++i) elements[i]->m_TheSample = ToneClip("narration/e" + std::to_string(i + 1), len[i]);
        hint->m_TheSample = ToneClip("narration/hint", h);
        other->m_TheSample = ToneClip("narration/e4", 1.0f);
    }

    // What the book does for the page when a turn onto it starts and ends.
    void OpenPage() {
        book->ActivatePagePreTurn(page);
        book->ActivatePageAfterTurn(page);
    }

    virtual std::string PageFields() const { return ""; }

    std::string SceneJson() const {
        return std::string(R"({"objects": [
          {"id": "book", "name": "Book", "components": [
             {"type": "TheBook", "fields": {"m_NarrationAudioSource": "#src", "m_TheTextBox": "#box",
               "m_TheTextBoxTextElement": "#box-text", "m_TheTextBoxButton": "#next-text",
               "m_NextPageButton": "#next-page", "m_aPageTextBoxes": {"BED": "#slot"}}},
             {"type": "Animator", "fields": {"m_Controller": "anim/Book.json"}}],
           "children": [
             {"id": "src", "name": "NarrationSource", "components": [{"type": "AudioSource", "fields": {"m_bPlayOnAwake": false}}]},
             {"id": "music", "name": "Music", "components": [
                {"type": "AudioSource", "fields": {"m_bPlayOnAwake": false, "m_bLoop": true}}, {"type": "Music"}]}]},
          {"id": "area", "name": "Area", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [16, 9]},
           "children": [
             {"id": "box", "name": "TextBox", "active": false,
              "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -0.2], "sizeDelta": [10, 2]},
              "children": [
                {"id": "box-text", "name": "Text", "components": [{"type": "Text"}]},
                {"id": "next-text", "name": "NextTextButton", "active": false, "components": [{"type": "Image"}]}]},
             {"id": "slots", "name": "Slots", "active": false,
              "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              "children": [{"id": "slot", "name": "Slot",
                 "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0.5, 1], "anchoredPosition": [8, 3], "sizeDelta": [6, 1.5]}}]},
             {"id": "next-page", "name": "NextPageButton", "components": [
                {"type": "NextPageButton"}, {"type": "Animator", "fields": {"m_Controller": "anim/Throb.json"}}]}]},
          {"id": "menu", "name": "Menu", "components": [
             {"type": "MainMenu", "fields": {"m_WordsButtonText": "#words-label", "m_VoiceButtonText": "#voice-label"}}],
           "children": [
             {"id": "words-label", "name": "WordsLabel", "components": [{"type": "Text"}]},
             {"id": "voice-label", "name": "VoiceLabel", "components": [{"type": "Text"}]}]},
          {"id": "hooks", "name": "Hooks", "components": [{"type": "HookCounter"}]},
          {"id": "page", "name": "Page", "components": [
             {"type": "Page", "fields": {"m_ThisPageID": "BED", "m_NarrationContainer": "#narration", "m_Hint": "#hint")") +
               PageFields() + R"(}}],
           "children": [
             {"id": "narration", "name": "Narration", "components": [
                {"type": "NarrationContainer", "fields": {"m_Elements": ["#e1", "#e2", "#e3"]}}]},
             {"id": "e1", "name": "E1", "components": [{"type": "NarrationElement", "fields": {"m_TheText": "One two three"}}]},
             {"id": "e2", "name": "E2", "components": [{"type": "NarrationElement", "fields": {"m_TheText": "Four five"}}]},
             {"id": "e3", "name": "E3", "components": [{"type": "NarrationElement", "fields": {"m_TheText": "Six"}}]},
             {"id": "hint", "name": "Hint", "components": [{"type": "NarrationElement", "fields": {"m_TheText": "Tap me"}}]}]},
          {"id": "page2", "name": "Page2", "components": [
             {"type": "Page", "fields": {"m_ThisPageID": "TREE", "m_NarrationContainer": "#narration2"}}],
           "children": [
             {"id": "narration2", "name": "Narration2", "components": [
                {"type": "NarrationContainer", "fields": {"m_Elements": ["#e4"]}}]},
             {"id": "e4", "name": "E4", "components": [{"type": "NarrationElement", "fields": {"m_TheText": "Seven eight"}}]}]}]})";
    }

    // Runs frames until the source has stopped playing; the frames run.
    int FramesUntilSilent(int max = 600) {
        int n = 0;
        while (Playing() && n < max) {
            Frames(1);
            ++n;
        }
        return n;
    }

    Page* page = nullptr;
    Page* page2 = nullptr;
    NarrationElement* other = nullptr;
    NarrationContainer* container = nullptr;
    NarrationElement* hint = nullptr;
    std::vector<NarrationElement*> elements;
    Music* music = nullptr;
    MainMenu* menu = nullptr;
    HookCounter* hooks = nullptr;
    Probe* probe = nullptr;

public:
    Sample Now() const {
        Sample x;
        x.playing = Playing();
        x.clip = PlayingClip();
        x.volume = source->Volume();
        x.position = book->GetNarrationSamplePlayPosition();
        x.text = BoxText();
        x.queued = book->m_NarrationQueue.size();
        x.throb = Throbbing();
        x.nextText = NextTextShown();
        x.colour = book->m_NextTextButtonImage ? book->m_NextTextButtonImage->GetColor() : Color{};
        x.autoContinue = book->m_eAutoContinueState;
        x.element = book->m_iCurrNarrationIndex;
        return x;
    }
};

inline void Probe::LateUpdate() { samples.push_back(test->Now()); }

// Frames of exactly one fade step, so that each frame shows one step.
class StepFixture : public ReadingFixture {
protected:
    double Dt() const override { return 0.05; }
};

} // namespace pb::test
