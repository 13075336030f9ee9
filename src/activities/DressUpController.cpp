/*
 * Steers the dressing page by the book's mode and by whether words and voice are on. When the
 * reader dresses the hero, each garment reports through ItemHasBeenPlacedCorrectly and is answered
 * with a passage or a clip. When the book does it, garments are sent off either by a clock in
 * Update or by presses of the text button, which step m_eState. DressUpPageInitFunction has to run
 * for a fresh start, since it resets the garments, the step and the clock.
 */
#include "activities/DressUpController.h"
#include "book/MyCanvas.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/NarrationElement.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/math/Random.h"
#include "scenes/MySceneManager.h"
#include "narration/ReadingSpeed.h"

namespace pb {
namespace {
using ITEM = DragClothes::CLOTHING_ITEM;
using GSTATE = DragClothes::STATE;
// With neither voice nor words, the clock runs at twice real time and each trigger time is brought
// forward by 3: a garment timed at 11 goes when the clock reads 8, which is 4 s into the page.
constexpr float NO_VOICE_SPEED = 2.0f;
constexpr float NO_VOICE_LEAD = 3.0f;
} // namespace

void DressUpController::Reflect(TypeBuilder<DressUpController>& t) {
    t.Describe(
         "The dress-up page's flow: its narration by mode, the answer to each garment, dressing by itself in READ_ONLY")
        .Field("m_NormalNarration", &DressUpController::m_NormalNarration, "The page read in one clip in READ_ONLY")
        .Field("m_Narration_01_Intro", &DressUpController::m_Narration_01_Intro, "The opening clip in READ_AND_PLAY")
        .Field("m_Narration_02_Hat", &DressUpController::m_Narration_02_Hat, "The clip after the hat is on (words off)")
        .Field("m_Narration_03_Robe", &DressUpController::m_Narration_03_Robe,
               "The clip after the robe is on (words off)")
        .Field("m_Narration_04_Boots", &DressUpController::m_Narration_04_Boots,
               "The clip after both boots are on (words off)")
        .Field("m_Narration_05_Outro", &DressUpController::m_Narration_05_Outro, "The closing clip (words off)")
        .Field("m_aItems", &DressUpController::m_aItems, "The four garments (hat, robe, left boot, right boot)")
        .Field("m_NarrationElementHat", &DressUpController::m_NarrationElementHat,
               "The passage read after the hat is on")
        .Field("m_NarrationElementRobe", &DressUpController::m_NarrationElementRobe,
               "The passage read after the robe is on")
        .Field("m_NarrationElementBoots", &DressUpController::m_NarrationElementBoots,
               "The passage read after both boots are on")
        .Field("m_NarrationElementOutro", &DressUpController::m_NarrationElementOutro, "The closing passage")
        .Field("m_DressUpAudioSource", &DressUpController::m_DressUpAudioSource, "Plays the garment-on sound")
        .Field("m_DressUpPage", &DressUpController::m_DressUpPage, "The page this activity is on")
        .Method("DressUpPageInitFunction", &DressUpController::DressUpPageInitFunction, "The page's init hook")
        .Method("DressUpPageUnload", &DressUpController::DressUpPageUnload, "The page's unload hook")
        .Method("ItemHasBeenPlacedCorrectly", &DressUpController::ItemHasBeenPlacedCorrectly,
                "A garment is on: its answer")
        .Method("PlayDressUpSound", &DressUpController::PlayDressUpSound, "Plays the garment-on sound")
        .Method("UpdateAutomatedDressing", &DressUpController::UpdateAutomatedDressing,
                "READ_ONLY: puts on the garments whose time has come")
        .Method("OnClickNextTextButton", &DressUpController::OnClickNextTextButton, "The next-text button on this page")
        .Method("NextPageButtonThrobOverride", &DressUpController::NextPageButtonThrobOverride,
                "Throbs the next-page button once all garments are on");
}
PB_REGISTER_TYPE(DressUpController)

void DressUpController::Awake() {
    BindInstance(g_Inst, this);
    for (const AudioClipRef* c : {&m_NormalNarration, &m_Narration_01_Intro, &m_Narration_02_Hat, &m_Narration_03_Robe,
                                  &m_Narration_04_Boots, &m_Narration_05_Outro})
        ReadingSpeed::Register(*c);
}

void DressUpController::OnDestroy() { ReleaseInstance(g_Inst, this); }

void DressUpController::Update() {
    const TheBook* book = TheBook::g_Inst.Get();
    // In read-and-play the reader does the dressing, so the clock is left alone.
    if (book && !book->IsReadAndPlay()) UpdateAutomatedDressing();
}

void DressUpController::DressUpPageInitFunction() {
    MySceneManager* registry = MySceneManager::g_Inst.Get();
    // A missing registry gives no page to set up, but the garments are still reset.
    SetupPage(registry ? registry->GetPage(m_DressUpPage) : nullptr);
    m_eState = STATE::INTRO;
    m_fNoVoiceAnimTimer = 0;
}

void DressUpController::SetupPage(Page* xPage) {
    if (xPage) {
        const TheBook* book = TheBook::g_Inst.Get();
        // Read-only gets one clip for the whole page. Otherwise, and also without a book, only the
        // intro is set here, and the later parts follow garment by garment.
        xPage->m_Narration = book && book->IsReadOnly() ? m_NormalNarration : m_Narration_01_Intro;
        if (MyCanvas* canvas = MyCanvas::g_Inst.Get()) canvas->SetDressUpScreenBackground(xPage->m_PageImage);
    }
    for (auto& item : m_aItems)
        if (DragClothes* c = item.Get()) c->Reset();
}

void DressUpController::DressUpPageUnload() {
    // Takes back the background that SetupPage set from the page's picture.
    if (MyCanvas* canvas = MyCanvas::g_Inst.Get()) canvas->SetDressUpScreenBackground(nullptr);
}

bool DressUpController::IsPlaced(CLOTHING_ITEM eItem) const {
    const DragClothes* c = Item(eItem);
    return c && c->IsInCorrectPos();
}

// An empty slot in m_aItems counts as not worn, so the outfit can be complete only when each slot
// is filled.
bool DressUpController::AreAllClothesInCorrectPos() const {
    for (auto& item : m_aItems)
        if (!item || !item->IsInCorrectPos()) return false;
    return true;
}

// Called by a garment after it has become FINISHED, so the checks here already count it. Read-only
// is turned away because there the page's clip or the text button leads the narration.
void DressUpController::ItemHasBeenPlacedCorrectly(CLOTHING_ITEM eItem) {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book || book->IsReadOnly()) return;
    NarrationElement* element = nullptr;
    AudioClipRef clip;
    switch (eItem) {
    case ITEM::HAT:
        element = m_NarrationElementHat.Get();
        clip = m_Narration_02_Hat;
        break;
    case ITEM::ROBE:
        element = m_NarrationElementRobe.Get();
        clip = m_Narration_03_Robe;
        break;
    case ITEM::LEFT_BOOT:
    case ITEM::RIGHT_BOOT:
        // The boots are answered once, when the second of them goes on.
        if (IsPlaced(eItem == ITEM::LEFT_BOOT ? ITEM::RIGHT_BOOT : ITEM::LEFT_BOOT)) {
            element = m_NarrationElementBoots.Get();
            clip = m_Narration_04_Boots;
        }
        break;
    case ITEM::NUM_ITEMS: break;
    }
    // With words on, the passage goes to the book and the clip is not used; with words off, only
    // the clip is queued. The first boot leaves both empty and so gets no answer.
    if (book->m_bWantText) {
        if (element) book->SetNarrationElement(element, false);
    } else if (clip) {
        book->QueueNarration(clip);
    }
    if (!AreAllClothesInCorrectPos()) return;
    // The closing part comes in one of three ways. Words off: its clip is queued after the last
    // garment's. Words without voice: the text button appears, and a press on it opens the outro
    // in OnClickNextTextButton. Words and voice: the passage is left with the book as its queued
    // override.
    if (!book->m_bWantText) book->QueueNarration(m_Narration_05_Outro);
    else if (!book->m_bWantVoice) book->ShowTextButton(true);
    else book->m_QueuedOverrideNarration = m_NarrationElementOutro;
}

void DressUpController::PlayDressUpSound() {
    AudioSource* src = m_DressUpAudioSource.Get();
    if (!src) return;
    // A small random change of pitch keeps the sound from being identical for each garment.
    src->SetPitch(Random::Range(0.9f, 1.1f));
    src->Play();
}

void DressUpController::UpdateAutomatedDressing() {
    const TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    float now;
    float lead = 0;
    if (book->m_bWantVoice) {
        // The narration's own play position is the clock, so the garments keep in step with the
        // voice and not with the time since the page opened.
        now = book->GetNarrationSamplePlayPosition();
    } else if (book->m_bWantText) {
        return; // the text button dresses him
    } else {
        m_fNoVoiceAnimTimer += NO_VOICE_SPEED * Time::DeltaTime();
        now = m_fNoVoiceAnimTimer;
        lead = NO_VOICE_LEAD;
    }
    for (auto& item : m_aItems) {
        DragClothes* c = item.Get();
        // A finished garment must be left out, or it would be put on again with its sound and
        // burst. Setting the state again on one already gliding changes nothing. The comparison is
        // "at or past", so a garment whose moment falls between two frames still goes.
        if (c && c->m_eState != GSTATE::FINISHED && c->m_fTriggerTimeInReadOnlyNarration - lead <= now)
            c->m_eState = GSTATE::AUTO_GO_TO_DEST;
    }
}

void DressUpController::OnClickNextTextButton() {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    // Answers the button that ItemHasBeenPlacedCorrectly shows once the outfit is complete: the
    // button goes away and the closing passage opens.
    if (book->IsReadAndPlay() && !book->m_bWantVoice && book->m_bWantText) {
        book->ShowTextButton(false);
        book->SetNarrationElement(m_NarrationElementOutro.Get(), false);
        return;
    }
    // The steps below are for read-only with words; in other cases the button keeps the book's
    // default behaviour.
    if (!(book->IsReadOnly() && book->m_bWantText)) {
        book->DoDefaultOnClickTextButton();
        return;
    }
    auto send = [this](CLOTHING_ITEM eItem, float fDelay) {
        if (DragClothes* c = Item(eItem)) c->GoToCorrectPosition(fDelay);
    };
    // m_eState names the passage last opened, and each press moves it on by one: the first press
    // finds INTRO, opens the hat passage and sends the hat. Nothing waits for a garment to arrive,
    // so a quick second press sends the robe while the hat is still gliding.
    switch (m_eState) {
    case STATE::INTRO:
        m_eState = STATE::HAT;
        book->SetNarrationElement(m_NarrationElementHat.Get(), true);
        send(ITEM::HAT, 0);
        break;
    case STATE::HAT:
        m_eState = STATE::ROBE;
        book->SetNarrationElement(m_NarrationElementRobe.Get(), true);
        send(ITEM::ROBE, 0);
        break;
    case STATE::ROBE:
        m_eState = STATE::BOOTS;
        book->SetNarrationElement(m_NarrationElementBoots.Get(), true);
        send(ITEM::LEFT_BOOT, 0);
        // The wait of 0.75 s lets the left boot set off first, so the two don't move as one.
        send(ITEM::RIGHT_BOOT, RIGHT_BOOT_DELAY);
        break;
    case STATE::BOOTS:
        m_eState = STATE::OUTRO;
        // No passage follows the outro, so the button is hidden; a further press would find OUTRO
        // and do nothing.
        book->ShowTextButton(false);
        book->SetNarrationElement(m_NarrationElementOutro.Get(), false);
        break;
    case STATE::OUTRO: break;
    }
}

void DressUpController::NextPageButtonThrobOverride() {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    // The other read-only settings need no catching up here: with words on the text button sends
    // the garments, and with neither words nor voice the clock in UpdateAutomatedDressing runs on
    // until each one has gone.
    if (book->IsReadOnly() && book->m_bWantVoice && !book->m_bWantText) {
        // The page's one clip is over (this is asked only once the page counts
        // as read): whatever it did not put on him goes on now.
        for (auto& item : m_aItems)
            if (DragClothes* c = item.Get(); c && c->m_eState != GSTATE::FINISHED &&
                                             c->m_eState != GSTATE::AUTO_GO_TO_DEST &&
                                             c->m_eState != GSTATE::DELAY_AUTO_GO_TO_DEST)
                c->GoToCorrectPosition(0);
    }
    // Garments sent just above have yet to glide into place, so this is still false in the same
    // call. The button can throb on a later call, once they have arrived.
    const bool dressed = AreAllClothesInCorrectPos();
    // Stepping through the words, the closing passage must have been reached
    // too; with the words off there are no steps, and dressed is enough.
    const bool stepped = book->IsReadAndPlay() || !book->m_bWantText || m_eState == STATE::OUTRO;
    // Read-and-play is exempt from the OUTRO test because its button presses never step m_eState:
    // it stays at INTRO, and the test would hold the throb back for ever.
    book->ThrobNextButton(dressed && stepped);
}

} // namespace pb
