// The book's part of the headless player's state dump: what a test needs to
// see of the reading, the turns, the buttons and the page registry.
#include "book/BookKeys.h"
#include "book/MyCanvas.h"
#include "book/NextPageButton.h"
#include "book/ReadingMemory.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/Music.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/anim/Animator.h"
#include "platform/app/StateDump.h"
#include "platform/app/UserSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "scenes/MySceneManager.h"
#include "scenes/SceneAndPageData.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

using json = nlohmann::json;

// Builds the path from the root by putting each parent's name in front: an object Word under Page
// under Canvas gives "Canvas/Page/Word". A null behaviour gives JSON null.
json ObjectName(const Behaviour* b) {
    if (!b) return nullptr;
    std::string n = b->GetGameObject()->Name();
    for (const Transform* p = b->GetTransform().Parent(); p; p = p->Parent()) n = p->GetGameObject()->Name() + "/" + n;
    return n;
}

json ClipName(const AudioClipRef& c) { return c ? json(c->Name()) : json(nullptr); }

// "active" is the object's own flag, so a button switched on under a hidden parent still reads
// true. The position keys are written only when there is a RectTransform; an unset reference gives
// just "active": false.
json ButtonState(const Ref<GameObject>& go) {
    json j;
    GameObject* g = go.Get();
    j["active"] = g && g->IsActiveSelf();
    if (RectTransform* rt = g ? g->GetComponent<RectTransform>() : nullptr) {
        Vec2 p = rt->AnchoredPosition();
        j["anchoredPosition"] = {p.x, p.y};
        j["anchor"] = {rt->AnchorMin().x, rt->AnchorMin().y};
    }
    return j;
}

// Without a book nothing is written, not even the music or the registry, so missing keys mean
// there is no book, while a null "page" means a book with no current page.
void Dump(json& root) {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    Page* cur = book->m_CurrPage.Get();
    root["page"] = cur ? EnumValue(cur->m_ThisPageID) : json(nullptr);
    root["mode"] = EnumValue(book->m_eMode);
    root["turningState"] = EnumValue(book->m_eTurningState);
    root["animState"] = EnumValue(book->m_eCurrAnimState);
    const Animator* anim = book->m_TheAnimator.Get();
    // Both arms are wrapped in json so that a missing animator is written as JSON null; a bare
    // nullptr beside a std::string would not stay a null.
    root["animatorState"] = anim ? json(std::string(anim->GetCurrentStateName(0))) : json(nullptr);
    MyCanvas* canvas = MyCanvas::g_Inst.Get();
    // Without a canvas the input counts as not blocked, which is also how BookKeys::PressButton
    // takes it.
    root["inputBlocked"] = canvas && canvas->IsInputBlocked();
    // The json library makes an object of a braced list when each element is a pair that starts
    // with a string, and an array otherwise. So this becomes an object with three keys, while the
    // colour further down becomes an array of four numbers.
    root["visited"] = {{"FARM", book->HaveVisited(TheBook::MAP_LOCATIONS::FARM)},
                       {"FLORIST", book->HaveVisited(TheBook::MAP_LOCATIONS::FLORIST)},
                       {"SHOP", book->HaveVisited(TheBook::MAP_LOCATIONS::SHOP)}};
    root["heroOnMap"] = EnumValue(book->m_eTobbinLocationOnMap);
    root["buttons"] = {{"NextPageButton", ButtonState(book->m_NextPageButton)},
                       {"PrevPageButton", ButtonState(book->m_PrevPageButton)},
                       {"HomeButton", ButtonState(book->m_HomeButton)},
                       {"JigsawButton", ButtonState(book->m_TheJigsawButton)},
                       {"PauseButton", ButtonState(book->m_PauseButton)}};
    const NextPageButton* throb = book->m_NextPageButtonScript.Get();
    root["nextPageThrob"] = throb && throb->IsThrobbing();
    // Looked up on the book's own object: a BookKeys placed on another object is not seen here,
    // and the hint then reads as not shown.
    const BookKeys* keys = book->GetComponent<BookKeys>();
    root["closeHint"] = keys && keys->IsCloseHintShown();
    if (const ReadingMemory* memory = ReadingMemory::g_Inst.Get()) {
        GameObject* cont = memory->m_ContinueButton.Get();
        // The saved text is parsed so that it nests as JSON instead of a quoted string. It must be
        // valid JSON, since parse throws on anything else.
        root["memory"] = {{"settings", UserSettings::IsEnabled() ? json(UserSettings::Where()) : json(nullptr)},
                          {"remembered", json::parse(memory->Saved().ToText())},
                          {"continueOffered", cont && cont->IsActiveInHierarchy()}};
    }
    // Made an array from the start, so that an empty registry is written as [] and not as null.
    // Indexes for which GetEntry returns null are left out, so a position in this list need not be
    // the index in m_ScenePageData.
    json reg = json::array();
    if (MySceneManager* m = MySceneManager::g_Inst.Get())
        for (int i = 0; i < static_cast<int>(m->m_ScenePageData.size()); ++i)
            if (SceneAndPageData* e = m->GetEntry(i))
                reg.push_back({{"page", EnumValue(e->m_PageID)},
                               {"scene", e->m_SceneName},
                               {"loaded", e->IsLoaded()},
                               {"loading", e->IsLoading()}});
    root["registry"] = std::move(reg);

    root["wantText"] = book->m_bWantText;
    root["wantVoice"] = book->m_bWantVoice;
    // Unlike "active" of the buttons above, "shown" here and for the next-text button asks for the
    // whole hierarchy: a hidden parent makes it false.
    GameObject* box = book->m_TheTextBox.Get();
    const Text* text = book->m_TheTextBoxTextElement.Get();
    root["textBox"] = {{"shown", box && box->IsActiveInHierarchy()}, {"text", text ? text->GetText() : ""}};
    GameObject* nt = book->m_TheTextBoxButton.Get();
    const UIImage* ntImage = book->m_NextTextButtonImage.Get();
    // White stands in when there is no image, so the colour has four numbers in either case.
    Color c = ntImage ? ntImage->GetColor() : Color::White();
    root["nextTextButton"] = {{"shown", nt && nt->IsActiveInHierarchy()},
                              {"colour", {c.r, c.g, c.b, c.a}},
                              {"flashing", book->m_bFlashingNextTextButton}};
    const AudioSource* src = book->m_NarrationAudioSource.Get();
    // Keeps the order of m_NarrationQueue, with null for an empty clip. The single
    // m_QueuedNarration is separate and goes under "queuedClip".
    json queued = json::array();
    for (auto& q : book->m_NarrationQueue) queued.push_back(ClipName(q));
    // Unset containers and clips come out as null. Without an audio source "playing" is false and
    // "volume" is 0, so only "clip" being null hints that the source may be missing.
    root["narration"] = {{"container", ObjectName(book->m_CurrNarration.Get())},
                         {"element", book->m_iCurrNarrationIndex},
                         {"word", book->m_iNarrationWordIndex},
                         {"override", ObjectName(book->m_OverrideNarration.Get())},
                         {"queuedClips", std::move(queued)},
                         {"queuedClip", ClipName(book->m_QueuedNarration)},
                         {"queuedContainer", ObjectName(book->m_QueuedNarrationContainer.Get())},
                         {"queuedOverride", ObjectName(book->m_QueuedOverrideNarration.Get())},
                         {"playing", src && src->IsPlaying()},
                         {"paused", book->IsNarrationPaused()},
                         {"clip", src ? ClipName(src->Clip()) : json(nullptr)},
                         {"position", book->GetNarrationSamplePlayPosition()},
                         {"volume", src ? src->Volume() : 0.0f}};
    root["autoContinue"] = EnumValue(book->m_eAutoContinueState);
    root["hint"] = {{"timeDoingNothing", book->m_fTimeDoingNothing},
                    {"shown", book->m_bHaveShownHint},
                    {"allowed", book->m_bAllowHint}};
    root["rage"] = {{"unit", book->m_fTobbinRageUnit}, {"timeInMax", book->m_fTimeInMaxRage}};
    // A missing Music and a Music without its audio source look the same in the dump: not playing,
    // volume 0, clip null.
    const Music* music = Music::g_Inst.Get();
    const AudioSource* tune = music ? music->m_ThemeTuneAudioSource.Get() : nullptr;
    root["music"] = {{"playing", tune && tune->IsPlaying()}, {"volume", tune ? tune->Volume() : 0.0f},
                     {"clip", tune ? ClipName(tune->Clip()) : json(nullptr)}};
}

// Initialising this constant is what registers Dump. The comma operator drops the result of
// AddProvider and yields true, so the call can stand in an initialiser whatever it returns.
const bool registered = (StateDump::AddProvider("book", Dump), true);

} // namespace
} // namespace pb
