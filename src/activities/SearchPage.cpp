/*
 * Runs a hidden-object search on one page of the book. The pre-activate hook chooses the page's
 * narration by mode, and the init hook puts the things back in place. Each tap on one of the four
 * ordinary things goes through Found, which hides it and has Narrate speak its passage or clip.
 * The wand is separate: it ends the search whatever is left, and its hidden state is what lets the
 * next button throb. Texts come from SearchPageFns, looked up at each call, while clips and
 * objects are held here.
 */
#include "activities/SearchPage.h"
#include "activities/SearchPageFns.h"
#include "book/MyCanvas.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/data/Reflect.h"
#include "platform/render/Sprite.h"
#include "narration/ReadingSpeed.h"

namespace pb {

void SearchPage::Reflect(TypeBuilder<SearchPage>& t) {
    t.Describe("The search activity in the main scene: five things hidden in the picture, the last ends the search")
        .Field("m_CandleStickParticleSystemContainer", &SearchPage::m_CandleStickParticleSystemContainer,
               "The sparkles over the first thing")
        .Field("m_PotionBottleParticleSystemContainer", &SearchPage::m_PotionBottleParticleSystemContainer,
               "The sparkles over the second thing")
        .Field("m_SpellBookParticleSystemContainer", &SearchPage::m_SpellBookParticleSystemContainer,
               "The sparkles over the third thing")
        .Field("m_PantsParticleSystemContainer", &SearchPage::m_PantsParticleSystemContainer,
               "The sparkles over the fourth thing")
        .Field("m_SearchingButtonCandle", &SearchPage::m_SearchingButtonCandle, "The tap target of the first thing")
        .Field("m_SearchingButtonPants", &SearchPage::m_SearchingButtonPants, "The tap target of the fourth thing")
        .Field("m_SearchingButtonPotionBottle", &SearchPage::m_SearchingButtonPotionBottle,
               "The tap target of the second thing")
        .Field("m_SearchingButtonSpellBook", &SearchPage::m_SearchingButtonSpellBook,
               "The tap target of the third thing")
        .Field("m_SearchingButtonWand", &SearchPage::m_SearchingButtonWand,
               "The tap target of the thing that ends the search (shown in both modes)")
        .Field("m_NormalNarration", &SearchPage::m_NormalNarration, "The page read in one clip (words off)")
        .Field("m_aSearchSounds", &SearchPage::m_aSearchSounds,
               "The clip of each thing when found with the words off (the four, then the last)")
        .Field("m_SearchPage", &SearchPage::m_SearchPage, "The page this activity is on")
        .Method("SearchPagePreActivateFunction", &SearchPage::SearchPagePreActivateFunction,
                "The page's pre-activate hook: its narration by mode")
        .Method("SearchPageInitFunction", &SearchPage::SearchPageInitFunction,
                "The page's init hook: every thing hidden again")
        .Method("NextPageButtonThrobOverride", &SearchPage::NextPageButtonThrobOverride,
                "Throbs the next-page button once the last thing is found")
        .Method("SearchPageUnloadFunction", &SearchPage::SearchPageUnloadFunction, "The page's unload hook")
        .Method("OnClickSearchCandle", &SearchPage::OnClickSearchCandle, "The first thing is found")
        .Method("OnClickSearchPotion", &SearchPage::OnClickSearchPotion, "The second thing is found")
        .Method("OnClickSearchSpellBook", &SearchPage::OnClickSearchSpellBook, "The third thing is found")
        .Method("OnClickSearchPants", &SearchPage::OnClickSearchPants, "The fourth thing is found")
        .Method("OnClickSearchWand", &SearchPage::OnClickSearchWand, "The last thing is found: the search ends")
        .Method("DisableAllSearchItems", &SearchPage::DisableAllSearchItems, "Hides every sparkle and tap target")
        .Method("TurnOffParticleSystem", &SearchPage::TurnOffParticleSystem, "Hides the given object");
}
PB_REGISTER_TYPE(SearchPage)

namespace {
void Show(const Ref<GameObject>& go, bool bShow) {
    if (GameObject* g = go.Get()) g->SetActive(bShow);
}
} // namespace

// Set once and kept: the handle reads as absent if the main scene ever goes.
void SearchPage::Awake() {
    BindInstance(g_Inst, this);
    ReadingSpeed::Register(m_NormalNarration);
    // Only the clips held here are registered; the passages in SearchPageFns are not touched, and
    // that instance need not exist yet.
    for (const AudioClipRef& c : m_aSearchSounds) ReadingSpeed::Register(c);
}
void SearchPage::OnDestroy() { ReleaseInstance(g_Inst, this); }

// Lists the four sparkles and then the four tap targets, as pointers to the fields themselves. The
// wand is left out on purpose: init treats it differently from the rest, so both callers set it on
// their own.
std::array<Ref<GameObject>*, 8> SearchPage::FourThings() {
    return {&m_CandleStickParticleSystemContainer, &m_PotionBottleParticleSystemContainer,
            &m_SpellBookParticleSystemContainer,   &m_PantsParticleSystemContainer,
            &m_SearchingButtonCandle,              &m_SearchingButtonPotionBottle,
            &m_SearchingButtonSpellBook,           &m_SearchingButtonPants};
}

// Changes nothing unless the book, the page and SearchPageFns are all there, so the page then
// keeps the narration it had. Container and clip are set as a pair in both branches; setting only
// one would leave a value from a visit in the other mode.
void SearchPage::SearchPagePreActivateFunction() {
    TheBook* book = TheBook::g_Inst.Get();
    SearchPageFns* fns = SearchPageFns::g_Inst.Get();
    Page* page = book ? book->GetPage(m_SearchPage) : nullptr;
    if (!fns || !page) return;
    if (book->IsReadOnly()) {
        page->m_NarrationContainer = fns->m_NormalNarrationContainer;
        page->m_Narration = m_NormalNarration;
    } else {
        // With the words off only the opening's first passage is heard.
        NarrationContainer* opening = fns->m_InitialNarrationContainer.Get();
        // Without an opening container both fields of the page end up null, which clears what an
        // earlier visit put there.
        NarrationElement* first = opening ? opening->At(0) : nullptr;
        page->m_NarrationContainer = opening;
        page->m_Narration = first ? first->m_TheSample : nullptr;
    }
}

void SearchPage::SearchPageInitFunction() {
    TheBook* book = TheBook::g_Inst.Get();
    // Every visit starts a new search; reading only, just the wand is there to find.
    const bool play = book && book->IsReadAndPlay();
    // With no book, play is false and the four things are hidden, the same as when reading only.
    for (Ref<GameObject>* go : FourThings()) Show(*go, play);
    Show(m_SearchingButtonWand, true);
    Page* page = book ? book->GetPage(m_SearchPage) : nullptr;
    // The background is replaced only when the page is found; SearchPageUnloadFunction sets it to
    // null again.
    if (MyCanvas* canvas = MyCanvas::g_Inst.Get(); canvas && page) canvas->SetSearchScreenBackground(page->m_PageImage);
}

void SearchPage::NextPageButtonThrobOverride() {
    GameObject* wand = m_SearchingButtonWand.Get();
    // The wand's active flag doubles as the record of whether the search is over, so there is no
    // separate flag to keep in step. A missing wand counts as found, which keeps the reader from
    // waiting for a throb that could not come. The call is made with false too.
    if (TheBook* book = TheBook::g_Inst.Get()) book->ThrobNextButton(!wand || !wand->IsActiveSelf());
}

void SearchPage::SearchPageUnloadFunction() {
    if (MyCanvas* canvas = MyCanvas::g_Inst.Get()) canvas->SetSearchScreenBackground(nullptr);
}

// The words setting decides the source. With the words on, a null element means silence: there is
// no falling back to the clip.
void SearchPage::Narrate(NarrationElement* element, SEARCH_SOUNDS eSound) {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    if (book->m_bWantText) {
        if (element) book->SetNarrationElement(element, false);
    } else {
        // The enum value is used directly as the index, without a range check, so m_aSearchSounds
        // must hold its clips in the order of SEARCH_SOUNDS.
        book->PlayIfNotAlready(m_aSearchSounds[static_cast<size_t>(eSound)]);
    }
}

// The common path for the four ordinary things. Sparkle and target are hidden before anything is
// narrated and without needing a book, so a thing counts as found even if nothing can be heard.
// Nothing here tests whether all four are found, since only the wand ends the search.
void SearchPage::Found(GameObject* marker, GameObject* target, NarrationElement* element, SEARCH_SOUNDS eSound) {
    if (marker) marker->SetActive(false);
    if (target) target->SetActive(false);
    Narrate(element, eSound);
    if (TheBook* book = TheBook::g_Inst.Get()) book->DisableHint();
}

void SearchPage::OnClickSearchCandle() {
    SearchPageFns* fns = SearchPageFns::g_Inst.Get();
    // The element may be null when the page's scene part is absent; the thing is still hidden, and
    // with the words off its clip is still played.
    Found(m_CandleStickParticleSystemContainer.Get(), m_SearchingButtonCandle.Get(),
          fns ? fns->m_NarrationElementSearchCandle.Get() : nullptr, SEARCH_SOUNDS::CANDLE);
}

void SearchPage::OnClickSearchPotion() {
    SearchPageFns* fns = SearchPageFns::g_Inst.Get();
    Found(m_PotionBottleParticleSystemContainer.Get(), m_SearchingButtonPotionBottle.Get(),
          fns ? fns->m_NarrationElementSearchPotionBottle.Get() : nullptr, SEARCH_SOUNDS::POTION);
}

void SearchPage::OnClickSearchSpellBook() {
    SearchPageFns* fns = SearchPageFns::g_Inst.Get();
    Found(m_SpellBookParticleSystemContainer.Get(), m_SearchingButtonSpellBook.Get(),
          fns ? fns->m_NarrationElementSearchSpellBook.Get() : nullptr, SEARCH_SOUNDS::SPELL);
}

void SearchPage::OnClickSearchPants() {
    SearchPageFns* fns = SearchPageFns::g_Inst.Get();
    Found(m_PantsParticleSystemContainer.Get(), m_SearchingButtonPants.Get(),
          fns ? fns->m_NarrationElementSearchPants.Get() : nullptr, SEARCH_SOUNDS::PANTS);
}

void SearchPage::OnClickSearchWand() {
    TheBook* book = TheBook::g_Inst.Get();
    SearchPageFns* fns = SearchPageFns::g_Inst.Get();
    // Comes before the book check, so the search closes even with no book. Hiding the wand here is
    // also what NextPageButtonThrobOverride later reads, and the things not yet found go with it.
    DisableAllSearchItems();
    Narrate(fns ? fns->m_NarrationElementSearchWand.Get() : nullptr, SEARCH_SOUNDS::WAND);
    if (!book) return;
    // Playing, the story of the search follows the wand: with the words on at
    // the text button's next step (auto-continue's, with the voice on), with
    // them off as the clip after the wand's.
    if (book->IsReadAndPlay()) {
        if (book->m_bWantText) {
            // Queued rather than set, because Narrate has just set the wand's own passage and the
            // story has to wait for it. Without SearchPageFns the queue is set to null, which also
            // drops a container left from before.
            book->m_QueuedNarrationContainer = fns ? fns->m_NormalNarrationContainer.Get() : nullptr;
            book->ShowTextButton(true);
        } else {
            // Cleared first so that the story does not line up behind clips queued earlier.
            book->ClearNarrationQueue();
            book->QueueNarration(m_NormalNarration);
        }
    }
    book->DisableHint();
}

// Hides all nine objects whatever the mode. They stay hidden until SearchPageInitFunction runs
// again.
void SearchPage::DisableAllSearchItems() {
    for (Ref<GameObject>* go : FourThings()) Show(*go, false);
    Show(m_SearchingButtonWand, false);
}

// Hides just the object passed in. Unlike Found it leaves the tap target alone, narrates nothing
// and does not touch the hint.
void SearchPage::TurnOffParticleSystem(GameObject* x) {
    if (x) x->SetActive(false);
}

} // namespace pb
