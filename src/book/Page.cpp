/*
 * Does a page's share of a turn, works out its neighbours and answers touches on its picture.
 * Start fetches the page's hero from TheBook, and the turn steps then use that reference:
 * InitPreTurn shows the hero and sets the shared text box, InitPostTurn starts its stamping, and
 * DeInitPage hides it again. The next and previous pages are first resolved to an ID from the
 * authored links and the mode, and only then looked up as a Page through MySceneManager. A missing
 * book, hero or registry is tolerated throughout: the step is skipped or an empty result returned.
 */
#include "book/Page.h"
#include "activities/TobbinAnim.h"
#include "book/PageSoundEffect.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "narration/ReadingSpeed.h"
#include "narration/TextBoxLayout.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/Reflect.h"
#include "platform/math/Random.h"
#include "platform/render/Sprite.h"
#include "platform/ui/RectTransform.h"
#include "scenes/MySceneManager.h"

namespace pb {

// The runtime members (the two stamping references and m_bCanUnloadPage) are left out on purpose:
// Start and SetCanUnload fill them, so they are not authored data.
void Page::Reflect(TypeBuilder<Page>& t) {
    t.Describe("One page of the book, on the root object of its scene: picture, narration, neighbours, buttons and "
               "hook lists")
        .Field("m_ThisPageID", &Page::m_ThisPageID, "Which page of the book's page list (book.json) this record is")
        .Field("m_PageImage", &Page::m_PageImage, "The page's picture, the background of its canvas and of the jigsaw")
        .Field("m_JigsawImage", &Page::m_JigsawImage,
               "A picture for the jigsaw instead of m_PageImage (with what the page's sprites show)")
        .Field("m_eCanvasType", &Page::m_eCanvasType,
               "Which canvas shows the page: BASIC_PAGE, MAIN_MENU or an activity's screen")
        .Field("m_eJigsawButtonPos", &Page::m_eJigsawButtonPos,
               "Where the jigsaw button sits (read-and-play only); NONE hides it")
        .Field("m_NextPageButtonNoText", &Page::m_NextPageButtonNoText,
               "The next-page button's place with the words off; NONE hides it")
        .Field("m_PrevPageButtonNoText", &Page::m_PrevPageButtonNoText,
               "The previous-page button's place with the words off; NONE hides it")
        .Field("m_NextPageButtonWithText", &Page::m_NextPageButtonWithText,
               "The next-page button's place with the words on; NONE hides it")
        .Field("m_PrevPageButtonWithText", &Page::m_PrevPageButtonWithText,
               "The previous-page button's place with the words on; NONE hides it")
        .Field("m_bShowHomeButton", &Page::m_bShowHomeButton, "Whether the home button (back to the title) is shown")
        .Field("m_PrevPage", &Page::m_PrevPage, "The page before this one (and the fallback of the per-mode arrays)")
        .Field("m_NextPage", &Page::m_NextPage,
               "The page after this one; _PAGE_COUNT_ for none, or for the map when the page carries a visited flag")
        .Field("m_bBehaviourChangesAccordingToMode", &Page::m_bBehaviourChangesAccordingToMode,
               "true: the neighbours come from m_aPrevPages and m_aNextPages, by reading mode")
        .Field("m_aPrevPages", &Page::m_aPrevPages,
               "The previous page in READ_AND_PLAY and in READ_ONLY (_PAGE_COUNT_: m_PrevPage)")
        .Field("m_aNextPages", &Page::m_aNextPages,
               "The next page in READ_AND_PLAY and in READ_ONLY (_PAGE_COUNT_: the map or the frustration page)")
        .Field("m_bPlayThemeTune", &Page::m_bPlayThemeTune, "The theme tune plays while this page is shown")
        .Field("m_Narration", &Page::m_Narration, "The whole page read in one clip, heard when the words are off")
        .Field("m_NarrationContainer", &Page::m_NarrationContainer,
               "The page's narration, passage by passage, read with its words shown")
        .Field("m_Hint", &Page::m_Hint, "A spoken hint, played after a quiet spell in read-and-play")
        .Field("m_aPageSounds", &Page::m_aPageSounds,
               "The picture's touch sounds (PageSoundEffect objects); the first that holds the touch plays")
        .Field("m_PreActivateFunction", &Page::m_PreActivateFunction,
               "Calls made at the start of every turn onto the page, before its words are set up")
        .Field("m_InitFunction", &Page::m_InitFunction,
               "Calls made in every turn onto the page, after the theme tune was started or stopped")
        .Field("m_PostPageTurnFunction", &Page::m_PostPageTurnFunction,
               "Calls made when the turn onto the page has ended, instead of starting its narration")
        .Field("m_OverrideShowTextButton", &Page::m_OverrideShowTextButton,
               "Calls made instead of showing the next-text button when a passage ends")
        .Field("m_OverrideOnClickTextButton", &Page::m_OverrideOnClickTextButton,
               "Calls made instead of the next-text button's own step")
        .Field("m_OverrideNextPageButton", &Page::m_OverrideNextPageButton,
               "Calls made instead of turning when the next-page button is pressed")
        .Field("m_OverrideNextButtonThrob", &Page::m_OverrideNextButtonThrob,
               "Calls made instead of throbbing the next-page button once the page is read")
        .Field("m_UnloadPageFn", &Page::m_UnloadPageFn, "Calls made when the page's scene is unloaded")
        .Field("m_bResetVisited", &Page::m_bResetVisited, "Arriving here forgets the map places visited")
        .Field("m_bHaveVisitedFarm", &Page::m_bHaveVisitedFarm,
               "Arriving here marks the farm visited (the first map place)")
        .Field("m_bHaveVisitedFlorist", &Page::m_bHaveVisitedFlorist,
               "Arriving here marks the florist visited (the second map place)")
        .Field("m_bHaveVisitedShop", &Page::m_bHaveVisitedShop,
               "Arriving here marks the shop visited (the third map place)")
        .Method("SetCanUnload", &Page::SetCanUnload,
                "Lets (true) or stops (false) the registry unloading the page's scene")
        .Method("Unload", &Page::Unload, "Calls the page's m_UnloadPageFn");
}
PB_REGISTER_TYPE(Page)

// The whole-page clip is stretched for the reading speed while the page loads.
void Page::Awake() { ReadingSpeed::Register(m_Narration); }

// The hero is looked up once, here. If the book is not there yet or has no hero for this page,
// both references stay empty and the turn steps pass over the hero, as nothing in this class looks
// again.
void Page::Start() {
    TheBook* book = TheBook::g_Inst.Get();
    m_StampingTobbinSprite = book ? book->GetTobbinContainerForPage(m_ThisPageID) : nullptr;
    GameObject* hero = m_StampingTobbinSprite.Get();
    m_StampingAnimScript = hero ? hero->GetComponent<TobbinAnim>() : nullptr;
}

// Null before Start has run, when the page has no hero, or when the hero carries no TobbinAnim, so
// callers have to check.
TobbinAnim* Page::GetTobbinAnimScript() const { return m_StampingAnimScript.Get(); }

// The hero is visible during the turn but must not stamp yet; InitPostTurn allows that. The text
// box is set up whether or not the page has a hero.
void Page::InitPreTurn() {
    if (GameObject* hero = m_StampingTobbinSprite.Get()) {
        hero->SetActive(true);
        if (TobbinAnim* anim = m_StampingAnimScript.Get()) anim->EnableStamping(false);
    }
    InitTextBox();
}

void Page::InitPostTurn() {
    if (TobbinAnim* anim = m_StampingAnimScript.Get(); anim && m_StampingTobbinSprite) anim->EnableStamping(true);
}

// Undoes both turn steps for the hero. The text box is left alone because it is shared: the
// InitTextBox of the page arrived at moves or hides it.
void Page::DeInitPage() {
    if (GameObject* hero = m_StampingTobbinSprite.Get()) {
        hero->SetActive(false);
        if (TobbinAnim* anim = m_StampingAnimScript.Get()) anim->EnableStamping(false);
    }
}

// The book has a single text box, which is moved onto the slot kept for this page ID. It has to
// run for each page arrived at, or the box would keep the last page's place and size.
void Page::InitTextBox() {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    GameObject* box = book->m_TheTextBox.Get();
    if (!box) return;
    // Using find keeps a page without a slot from adding an empty entry to the book's map. The
    // slot is null both for a page not listed and for an entry whose reference is empty.
    auto it = book->m_aPageTextBoxes.find(m_ThisPageID);
    RectTransform* slot = it == book->m_aPageTextBoxes.end() ? nullptr : it->second.Get();
    if (book->m_bWantText && slot) {
        box->SetActive(true);
        slot->Sync(); // the slots are never shown, so nothing else lays them out
        // The local position is copied unconverted, so the box lands on its slot only if the
        // parents of both share the same frame.
        box->GetTransform().SetLocalPosition(slot->GetTransform().LocalPosition());
        if (RectTransform* rt = box->GetComponent<RectTransform>()) rt->SetSizeDelta(slot->SizeDelta());
        // Large words make the box taller than its slot.
        if (TextBoxLayout* layout = box->GetComponent<TextBoxLayout>()) layout->PlaceForPage(*slot, *this);
    } else {
        // Reached with the words off and also for a page without a slot, whatever the reader's
        // setting.
        box->SetActive(false);
    }
}

// The canvas type serves directly as an index, so the order of CANVAS_TYPE must match that of
// m_aTheCanvases. A value past the end gives null, as does an empty entry.
GameObject* Page::GetCanvas() const {
    TheBook* book = TheBook::g_Inst.Get();
    const size_t i = static_cast<size_t>(m_eCanvasType);
    return book && i < book->m_aTheCanvases.size() ? book->m_aTheCanvases[i].Get() : nullptr;
}

// The result tells whether a hotspot was hit, not whether a sound started: a hotspot still cooling
// down also returns true. Where rectangles overlap, the earlier entry in m_aPageSounds takes the
// press, even if it stays silent.
bool Page::PlaySoundUnderCursor(Vec2 unitPos) {
    for (auto& ref : m_aPageSounds) {
        PageSoundEffect* sound = ref.Get();
        if (!sound || !IsCursorInsidePageSound(unitPos, *sound)) continue;
        if (sound->CanPlaySound()) {
            PlaySound(sound->m_Sound, sound->m_bAllowPitchVar);
            // Starts the cool-down that CanPlaySound tests. Without it each further press would
            // lay another copy of the clip over the first.
            sound->SoundPlayed();
        }
        return true;
    }
    return false;
}

// Scales the unit position to picture pixels and compares it with the rectangle, edges included.
// For a 1920 x 1080 picture, (0.25, 0.75) becomes x = 480 and y = (1 - 0.75) * 1080 = 270, which
// lies inside a rectangle from (400, 200) to (500, 300).
bool Page::IsCursorInsidePageSound(Vec2 unitPos, const PageSoundEffect& s) const {
    const float x = s.m_TextureSize.x * unitPos.x;
    if (x < s.m_TopLeftTextureCoords.x || x > s.m_BottomRightTextureCoords.x) return false;
    // Unit positions count y from the bottom, hotspot corners from the top, hence the flip.
    const float y = (1.0f - unitPos.y) * s.m_TextureSize.y;
    return !(y < s.m_TopLeftTextureCoords.y || y > s.m_BottomRightTextureCoords.y);
}

void Page::PlaySound(const AudioClipRef& clip, bool bAllowPitchVar) {
    // On an object of its own, so that it plays out even if this page's scene
    // is unloaded meanwhile.
    GameObject* go = GameObject::Create("Temp Sound");
    AudioSource* src = go->AddComponent<AudioSource>();
    src->SetClip(clip);
    if (bAllowPitchVar) src->SetPitch(Random::Range(0.95f, 1.05f));
    src->Play();
    // The object removes itself half a second after the clip's length, so a 2 s clip gives it 2.5
    // s. With no clip it still goes, after 0.5 s.
    Destroy(go, (clip ? clip->Length() : 0.0f) + 0.5f);
}

// Without a book the page is treated as READ_ONLY with no map to go to, so a map branch then also
// yields _PAGE_COUNT_.
TheBook::PAGE_ID Page::GetNextPageID() const {
    const TheBook* book = TheBook::g_Inst.Get();
    return book ? NextPageIDFor(book->m_eMode, book->GetMapOrFrustratedPageID())
                : NextPageIDFor(TheBook::BOOK_MODE::READ_ONLY, PAGE_ID::_PAGE_COUNT_);
}

TheBook::PAGE_ID Page::GetPrevPageID() const {
    const TheBook* book = TheBook::g_Inst.Get();
    return PrevPageIDFor(book ? book->m_eMode : TheBook::BOOK_MODE::READ_ONLY);
}

// _PAGE_COUNT_ stands for "not set" in the links. A link that is set wins; otherwise the map
// branch is taken, except that a page not depending on the mode needs one of its visited flags for
// it. So with m_NextPage unset, a page with m_bHaveVisitedShop leads to eMapOrFrustration, and one
// with no flag returns _PAGE_COUNT_, meaning no next page.
TheBook::PAGE_ID Page::NextPageIDFor(TheBook::BOOK_MODE eMode, PAGE_ID eMapOrFrustration) const {
    if (m_bBehaviourChangesAccordingToMode) {
        // The modulo keeps the index inside the two entries whatever the mode's value: a value of
        // 2 would read entry 0.
        PAGE_ID next = m_aNextPages[static_cast<size_t>(eMode) % m_aNextPages.size()];
        if (next != PAGE_ID::_PAGE_COUNT_) return next;
    } else {
        if (m_NextPage != PAGE_ID::_PAGE_COUNT_) return m_NextPage;
        // These are the page's own authored flags, which mark it as a map place; they do not tell
        // what the reader has visited so far.
        if (!m_bHaveVisitedFarm && !m_bHaveVisitedFlorist && !m_bHaveVisitedShop) return PAGE_ID::_PAGE_COUNT_;
    }
    return eMapOrFrustration;
}

// Unlike the next page, an unset entry here falls back to m_PrevPage and never to the map.
TheBook::PAGE_ID Page::PrevPageIDFor(TheBook::BOOK_MODE eMode) const {
    if (!m_bBehaviourChangesAccordingToMode) return m_PrevPage;
    PAGE_ID prev = m_aPrevPages[static_cast<size_t>(eMode) % m_aPrevPages.size()];
    return prev == PAGE_ID::_PAGE_COUNT_ ? m_PrevPage : prev;
}

// The ID is passed on unchecked, even _PAGE_COUNT_. Null therefore does not say why there is no
// page; a caller that must tell a missing neighbour from one still loading has to look at
// GetNextPageID.
Page* Page::GetNextPage() const {
    MySceneManager* reg = MySceneManager::g_Inst.Get();
    return reg ? reg->GetPage(GetNextPageID()) : nullptr;
}

Page* Page::GetPrevPage() const {
    MySceneManager* reg = MySceneManager::g_Inst.Get();
    return reg ? reg->GetPage(GetPrevPageID()) : nullptr;
}

// True means the hooks have taken over the press and the caller must not turn the page itself. A
// list without a bound call returns false, so that it does not swallow the press.
bool Page::OverrideTurnToNextPage() {
    if (!m_OverrideNextPageButton.HasBoundCall()) return false;
    m_OverrideNextPageButton.Invoke();
    return true;
}

} // namespace pb
