/*
 * Runs the book: takes requests to turn, waits for the page asked for, stages the turn and wakes
 * the page when it lands. RequestTurnToPage only notes the page; Update tries it each frame and
 * then calls TurnToPage or InternalTurnBackwardsToPage. These set up m_RT0 and m_RT1, trigger the
 * animator, put the old page to rest and prepare the new one. When Update sees the animator back
 * in Idle it runs ActivatePageAfterTurn, which starts the reading and records visited map places.
 * The rest places buttons, plays touch sounds and drives the rage of the stamping pages.
 */
#include "book/TheBook.h"
#include "activities/PageLayerCamera.h"
#include "activities/TobbinAnim.h"
#include "book/MyCanvas.h"
#include "book/NextPageButton.h"
#include "book/Page.h"
#include "narration/GrownUpCheck.h"
#include "narration/Music.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "narration/ReadingSpeed.h"
#include "platform/anim/Animator.h"
#include "platform/app/Application.h"
#include "platform/core/Debug.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/Reflect.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/render/TextureAsset.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "scenes/MySceneManager.h"
#include "scenes/PageList.h"
#include <string_view>

namespace pb {

// The names given here are the ones content uses to set fields and to bind clicks, so renaming one
// breaks the content that mentions it. The static_cast on the two Queue methods picks the overload
// that takes a GameObject.
void TheBook::Reflect(TypeBuilder<TheBook>& t) {
    t.Describe(
         "The book controller in the main scene: turns the pages, reads them and knows which page plays which part")
        .Field("m_UIRaycaster", &TheBook::m_UIRaycaster, "The object that takes the reader's touches on the pages")
        .Field("m_TopPage", &TheBook::m_TopPage, "The object showing the page at rest")
        .Field("m_BottomPage", &TheBook::m_BottomPage, "The object showing the other page of a turn")
        .Field("m_aTheCanvases", &TheBook::m_aTheCanvases, "The canvas of each CANVAS_TYPE, in its order")
        .Field("m_BasicPageCanvasBackground", &TheBook::m_BasicPageCanvasBackground,
               "The image that shows a basic page's picture")
        .Field("m_aPageTextBoxes", &TheBook::m_aPageTextBoxes,
               "Where each page's text box goes: an object keyed by page name of slot rectangles; a page left out "
               "shows no words")
        .Field("m_TitlePage", &TheBook::m_TitlePage, "The title page (in the main scene)")
        .Field("m_NarrationAudioSource", &TheBook::m_NarrationAudioSource, "The audio source the narration plays on")
        .Field("m_PageTurnAudioSource", &TheBook::m_PageTurnAudioSource, "The audio source of the page-turn sound")
        .Field("m_aPageTurnSounds", &TheBook::m_aPageTurnSounds,
               "Three page-turn sounds, one picked at random each turn")
        .Field("m_PageCamera", &TheBook::m_PageCamera, "The camera that draws a page into the two page textures")
        .Field("m_RT0", &TheBook::m_RT0, "The render texture of the page at rest")
        .Field("m_RT1", &TheBook::m_RT1, "The render texture of the other page of a turn")
        .Field("m_TheJigsawButton", &TheBook::m_TheJigsawButton, "The jigsaw button")
        .Field("m_NextPageButton", &TheBook::m_NextPageButton, "The next-page button")
        .Field("m_PrevPageButton", &TheBook::m_PrevPageButton, "The previous-page button")
        .Field("m_HomeButton", &TheBook::m_HomeButton, "The home button")
        .Field("m_PauseButton", &TheBook::m_PauseButton, "The button that pauses and resumes the narration")
        .Field("m_TheTextBox", &TheBook::m_TheTextBox, "The text box that shows a passage's words")
        .Field("m_TheTextBoxTextElement", &TheBook::m_TheTextBoxTextElement, "The text inside the text box")
        .Field("m_TheTextBoxButton", &TheBook::m_TheTextBoxButton, "The next-text button (with the voice off)")
        .Field("m_TobbinContainerOnStampFarmerPage", &TheBook::m_TobbinContainerOnStampFarmerPage,
               "The hero container shown on the first stamping page (m_aStampingPages)")
        .Field("m_TobbinContainerOnStampFloristPage", &TheBook::m_TobbinContainerOnStampFloristPage,
               "The hero container shown on the second stamping page")
        .Field("m_TobbinContainerOnStampShopPage", &TheBook::m_TobbinContainerOnStampShopPage,
               "The hero container shown on the third stamping page")
        .Field("m_TobbinContainerOnStampFrustrationPage", &TheBook::m_TobbinContainerOnStampFrustrationPage,
               "The hero container shown on the fourth stamping page")
        .Field("m_FirstPage", &TheBook::m_FirstPage,
               "The page both start buttons turn to (default: the page after the title in the list)")
        .Field("m_MapPage", &TheBook::m_MapPage,
               "The map page: where a visit ends while places are left (none: the visit ends the story)")
        .Field("m_FrustrationPage", &TheBook::m_FrustrationPage,
               "Where a visit ends once all three map places are visited")
        .Field("m_aMapLocationPages", &TheBook::m_aMapLocationPages,
               "The first page of each map place, as the map's buttons turn to them (farm, florist, shop)")
        .Field(
            "m_aStampingPages", &TheBook::m_aStampingPages,
            "The pages that show the four hero containers (farmer, florist, shop, frustration); _PAGE_COUNT_ for none")
        .Method("TurnToNextPage", &TheBook::TurnToNextPage,
                "The next-page button: turns on (or runs the page's next-page override)")
        .Method("TurnToPrevPage", &TheBook::TurnToPrevPage, "The previous-page button: turns back")
        .Method("GoHome", &TheBook::GoHome, "The home button: turns back to the title page")
        .Method("StartBookReadOnly", &TheBook::StartBookReadOnly, "Starts reading in READ_ONLY, at the first page")
        .Method("StartBookReadAndPlay", &TheBook::StartBookReadAndPlay,
                "Starts reading in READ_AND_PLAY, at the first page")
        .Method("EnsureNextPageIsLoaded", &TheBook::EnsureNextPageIsLoaded,
                "Starts loading the next page's scene ahead of the turn")
        .Method("ThrobNextButton", &TheBook::ThrobNextButton, "Makes the next-page button throb (true) or rest (false)")
        .Method("OnClickMapFarm", &TheBook::OnClickMapFarm, "Turns to the farm's first page (m_aMapLocationPages)")
        .Method("OnClickMapFlorist", &TheBook::OnClickMapFlorist,
                "Turns to the florist's first page (m_aMapLocationPages)")
        .Method("OnClickMapShop", &TheBook::OnClickMapShop, "Turns to the shop's first page (m_aMapLocationPages)")
        .Method("OnClickLarkspireDotCom", &TheBook::OnClickLarkspireDotCom,
                "Opens the book's web site (book.json settings productSite)")
        .Method("OnClickFenwrightDotCom", &TheBook::OnClickFenwrightDotCom,
                "Opens the maker's web site (book.json settings makerSite)")
        .Method("OnPointerUpOnPageSoundOnly", &TheBook::OnPointerUpOnPageSoundOnly,
                "A touch on the page: plays the touch sound under it")
        .Method("OnPointerUpOnPage", &TheBook::OnPointerUpOnPage, "A touch on the page: plays the touch sound under it")
        .Method("OnClickTextBoxButton", &TheBook::OnClickTextBoxButton,
                "The next-text button: the next passage (or the page's override)")
        .Method("ShowTextButton", &TheBook::ShowTextButton, "Shows (true) or hides (false) the next-text button")
        .Method("QueueNarrationElement", static_cast<void (TheBook::*)(GameObject*)>(&TheBook::QueueNarrationElement),
                "Queues the passage on the given object to be read next")
        .Method("QueueNarrationContainer",
                static_cast<void (TheBook::*)(GameObject*)>(&TheBook::QueueNarrationContainer),
                "Queues the narration container on the given object to be read next")
        .Method("DisableHint", &TheBook::DisableHint, "No spoken hint on this page any more")
        .Method("StampingScreenNextButtonThrobOverride", &TheBook::StampingScreenNextButtonThrobOverride,
                "A stamping page's throb: the next-page button throbs");
}
PB_REGISTER_TYPE(TheBook)

const char* TheBook::PageName(PAGE_ID ePage) { return EnumNameOr(ePage, "?"); }

// The strings have to match the state names in the book's animator. Update compares these hashes
// with the current state, and with a wrong one it would not notice a turn begin or end.
TheBook::TheBook()
    : m_iAnimStateIdleHash(Animator::StringToHash("Idle")),
      m_iAnimStateTurnFwdHash(Animator::StringToHash("Turn Page Forwards")),
      m_iAnimStateTurnBwdHash(Animator::StringToHash("Turn Page Backwards")) {}
TheBook::~TheBook() = default;

void TheBook::Awake() {
    BindInstance(g_Inst, this);
    auto heroOf = [](const Ref<GameObject>& c) { return c ? c->GetComponent<TobbinAnim>() : nullptr; };
    m_TobbinAnimOnStampFarmerPage = heroOf(m_TobbinContainerOnStampFarmerPage);
    m_TobbinAnimOnStampFloristPage = heroOf(m_TobbinContainerOnStampFloristPage);
    m_TobbinAnimOnStampShopPage = heroOf(m_TobbinContainerOnStampShopPage);
    m_TobbinAnimOnStampFrustrationPage = heroOf(m_TobbinContainerOnStampFrustrationPage);
}

void TheBook::OnDestroy() { ReleaseInstance(g_Inst, this); }

// Shows the title without a turn, so only the after-turn steps run: ActivatePagePreTurn and
// CallPageInitFunction are not called, which is why the theme tune is started by hand. It runs in
// Start because it reads m_bWantText, which ReadingMemory sets in its Awake.
void TheBook::Start() {
    m_TheAnimator = GetComponent<Animator>();
    m_CurrPage = m_TitlePage;
    Page* title = m_TitlePage.Get();
    RenderPageToRT(title, m_RT0);
    if (title && title->m_bPlayThemeTune)
        if (Music* m = Music::g_Inst.Get()) m->PlayThemeTune();
    ActivatePageAfterTurn(title);
    SetButtonPositionsForPage(title);
    if (GameObject* b = m_NextPageButton.Get()) m_NextPageButtonScript = b->GetComponent<NextPageButton>();
    if (GameObject* b = m_TheTextBoxButton.Get()) m_NextTextButtonImage = b->GetComponent<UIImage>();
}

Page* TheBook::GetCurrPage() const { return m_CurrPage.Get(); }

void TheBook::Update() {
    // A waiting request takes over the frame: until its page is there, the code below does not
    // run, so no new narration, hint or text step happens in the meantime.
    if (m_eTurningState != TURNING_STATE::IDLE) {
        Page* target = GetPage(m_ePageToTurnTo);
        if (!target) {
            // The registry is loading it: ask again next frame. A page whose
            // scene came without one (its errors are logged) is passed over,
            // so that a broken page never stops the reader.
            MySceneManager* reg = MySceneManager::g_Inst.Get();
            if (reg && reg->HasFailed(m_ePageToTurnTo)) PassOverFailedPage();
            return;
        }
        // At a slower reading speed the page's clips are stretched as it
        // loads; it is turned to once they are, like a page still loading.
        if (ReadingSpeed* speed = ReadingSpeed::g_Inst.Get(); speed && !speed->ArePageClipsReady(*target)) return;
        if (m_eTurningState == TURNING_STATE::TRYING_TO_TURN_BACKWARD) InternalTurnBackwardsToPage(target);
        else TurnToPage(target);
        m_eTurningState = TURNING_STATE::IDLE;
        return;
    }
    // Escape and the other keys are BookKeys', which answers none while a
    // request waits, as this routine does.
    const ANIM_STATE previous = m_eCurrAnimState;
    const Animator* anim = m_TheAnimator.Get();
    const int hash = anim ? anim->GetCurrentStateShortNameHash(0) : m_iAnimStateIdleHash;
    if (hash == m_iAnimStateIdleHash) {
        m_eCurrAnimState = ANIM_STATE::IDLE;
    } else if (hash == m_iAnimStateTurnFwdHash || hash == m_iAnimStateTurnBwdHash || m_eCurrAnimState != ANIM_STATE::IDLE) {
        // A hash that is none of the three keeps the direction seen last, so a turn ends only when
        // Idle itself is read. If the book was idle, such a hash does not get here and the frame
        // goes on as an idle one.
        if (hash == m_iAnimStateTurnFwdHash) m_eCurrAnimState = ANIM_STATE::TURNING_FORWARDS;
        else if (hash == m_iAnimStateTurnBwdHash) m_eCurrAnimState = ANIM_STATE::TURNING_BACKWARDS;
        UpdateFlashingNextTextButton();
        UpdateText();
        return;
    }
    UpdateRage();
    // Held, the reading waits where it is: no next clip, no colouring.
    const bool held = IsNarrationPaused();
    // The animator may still be in Idle just after a turn was triggered; the two flags keep the
    // new page's clips from starting that early.
    if (!m_bTurningForward && !m_bTurningBackward && !held) CheckNarrationQueue();
    // The turn has landed only if an earlier frame saw the animator leave Idle. The sequence is
    // IDLE (just triggered), TURNING_FORWARDS, then IDLE with `previous` still TURNING_FORWARDS,
    // and only that last frame finishes the turn.
    if (previous != ANIM_STATE::IDLE) {
        if (m_bTurningForward) {
            m_bTurningForward = false;
            // During the turn m_RT0 held the old page as the leaf. The leaf has now gone over, so
            // the new page is drawn into m_RT0, the texture of the page at rest. m_CurrPage
            // changes after ActivatePageAfterTurn, so a post-turn hook of a forward turn still
            // gets the old page from GetCurrPage.
            Page* p = m_TurnForwardToPage.Get();
            ActivatePageAfterTurn(p);
            RenderPageToRT(p, m_RT0);
            m_CurrPage = p;
            m_TurnForwardToPage.Reset();
        } else if (m_bTurningBackward) {
            ActivatePageAfterTurn(m_CurrPage.Get());
            m_bTurningBackward = false;
        }
    }
    UpdateHint();
    UpdateFlashingNextTextButton();
    if (!held) UpdateText();
}

// --- Buttons and hook lists ----------------------------------------------------

void TheBook::TurnToNextPage() {
    // A click during a turn is ignored. If the page's override returns true it has dealt with the
    // click itself and the book does not turn; the hint stays off either way.
    if (m_eCurrAnimState != ANIM_STATE::IDLE) return;
    m_bAllowHint = false;
    Page* cur = m_CurrPage.Get();
    if (cur && cur->OverrideTurnToNextPage()) return;
    InternalTurnToNextPage();
}

void TheBook::TurnToPrevPage() {
    if (m_eCurrAnimState != ANIM_STATE::IDLE) return;
    if (Page* cur = m_CurrPage.Get()) RequestTurnToPage(cur->GetPrevPageID(), false);
}

void TheBook::GoHome() {
    if (m_eCurrAnimState != ANIM_STATE::IDLE) return;
    // The title page belongs to the main scene, so there is nothing to wait for and the turn
    // starts at once instead of going through RequestTurnToPage.
    InternalTurnBackwardsToPage(m_TitlePage.Get());
}

void TheBook::StartBookReadOnly() {
    if (m_eCurrAnimState != ANIM_STATE::IDLE) return;
    // Set before the turn, since placing the buttons for the new page reads the mode: in READ_ONLY
    // the jigsaw button is hidden.
    m_eMode = BOOK_MODE::READ_ONLY;
    RequestTurnToPage(m_FirstPage, true);
}

void TheBook::StartBookReadAndPlay() {
    if (m_eCurrAnimState != ANIM_STATE::IDLE) return;
    m_eMode = BOOK_MODE::READ_AND_PLAY;
    RequestTurnToPage(m_FirstPage, true);
}

void TheBook::EnsureNextPageIsLoaded() {
    // The returned page is dropped: asking for it is what starts the loading.
    if (Page* cur = m_CurrPage.Get()) (void)cur->GetNextPage();
}

void TheBook::ThrobNextButton(bool bThrob) {
    if (NextPageButton* b = m_NextPageButtonScript.Get()) b->SetThrob(bThrob);
}

// The slot is picked by the place's enum value, so the authored list must keep the order farm,
// florist, shop.
void TheBook::OnClickMapFarm() { RequestTurnToPage(m_aMapLocationPages[static_cast<size_t>(MAP_LOCATIONS::FARM)], true); }
void TheBook::OnClickMapFlorist() {
    RequestTurnToPage(m_aMapLocationPages[static_cast<size_t>(MAP_LOCATIONS::FLORIST)], true);
}
void TheBook::OnClickMapShop() { RequestTurnToPage(m_aMapLocationPages[static_cast<size_t>(MAP_LOCATIONS::SHOP)], true); }
// A web page is for grown-ups: it opens only once the credits' check is passed.
void TheBook::OnClickLarkspireDotCom() {
    if (GrownUpCheck* check = GrownUpCheck::g_Inst.Get()) check->AskToOpen("productSite");
}
void TheBook::OnClickFenwrightDotCom() {
    if (GrownUpCheck* check = GrownUpCheck::g_Inst.Get()) check->AskToOpen("makerSite");
}

void TheBook::OnPointerUpOnPageSoundOnly(const PointerEventData& e) { (void)PlaySoundUnderCursor(e); }
void TheBook::OnPointerUpOnPage(const PointerEventData& e) { (void)PlaySoundUnderCursor(e); }

// --- Turning -------------------------------------------------------------------

void TheBook::RequestTurnToPage(PAGE_ID ePage, bool bTurnForwards) {
    // There is no page to turn to: the request is dropped, and input stays as
    // it is. Content never offers a next-page button towards none.
    if (!PageList::IsPage(ePage)) return;
    // Only one request is held: a second one made before the turn starts replaces the first. Input
    // goes off here and comes back in ActivatePageAfterTurn, or in PassOverFailedPage when no page
    // is left to try.
    m_ePageToTurnTo = ePage;
    m_bAllowHint = false;
    m_eTurningState = bTurnForwards ? TURNING_STATE::TRYING_TO_TURN_FORWARD : TURNING_STATE::TRYING_TO_TURN_BACKWARD;
    if (MyCanvas* c = MyCanvas::g_Inst.Get()) c->DisableInput();
}

void TheBook::PassOverFailedPage() {
    // Steps one page on in the direction of travel: a forward request for page 5 becomes 6, a
    // backward one 4. The request stays open, so the next Update tries that page and steps again
    // if it has failed too. Going back from page 0 gives -1 and going on from the last page gives
    // Count(); both end the request.
    const bool forwards = m_eTurningState == TURNING_STATE::TRYING_TO_TURN_FORWARD;
    const int next = static_cast<int>(m_ePageToTurnTo) + (forwards ? 1 : -1);
    if (next < 0 || next >= PageList::Count()) {
        // Nothing beyond it: the book stays on the page it shows.
        m_eTurningState = TURNING_STATE::IDLE;
        if (MyCanvas* c = MyCanvas::g_Inst.Get()) c->EnableInput();
        return;
    }
    Debug::LogWarning(std::string("TheBook: page ") + PageName(m_ePageToTurnTo) + " cannot be shown; turning to " +
                      PageName(static_cast<PAGE_ID>(next)) + " instead");
    m_ePageToTurnTo = static_cast<PAGE_ID>(next);
}

void TheBook::InternalTurnToNextPage() {
    if (Page* cur = m_CurrPage.Get()) RequestTurnToPage(cur->GetNextPageID(), true);
}

// Stages a forward turn: m_RT0 still holds the current page and serves as the leaf, so only the
// new page is drawn, into m_RT1. m_CurrPage stays the old page until Update sees the turn land;
// m_TurnForwardToPage carries the new one till then.
void TheBook::TurnToPage(Page* p) {
    if (!p) return;
    m_TurnForwardToPage = p;
    RenderPageToRT(p, m_RT1);
    PlayPageTurnSound();
    if (Animator* a = m_TheAnimator.Get()) a->SetTrigger("TurnForwards");
    m_bTurningForward = true;
    SetButtonPositionsForPage(p);
    // The old page has to be put to rest first: DeactivatePage clears the narration queue and
    // overrides, and run after ActivatePagePreTurn it would wipe what the new page has just set
    // up.
    DeactivatePage(m_CurrPage.Get());
    ActivatePagePreTurn(p);
    CallPageInitFunction(p);
}

// Stages a backward turn, where the leaf comes back over: the old page goes into m_RT1 to lie
// beneath, and the new one into m_RT0. Unlike in a forward turn, m_CurrPage changes at once, so
// during the turn GetCurrPage already gives the page being turned to.
void TheBook::InternalTurnBackwardsToPage(Page* p) {
    if (!p) return;
    RenderPageToRT(m_CurrPage.Get(), m_RT1);
    m_TurnBackToPage = p;
    PlayPageTurnSound();
    if (Animator* a = m_TheAnimator.Get()) a->SetTrigger("TurnBackwards");
    DeactivatePage(m_CurrPage.Get());
    m_CurrPage = p;
    // Drawn second, which leaves the camera on m_RT0 with the new page's canvas active, so Update
    // has nothing to redraw when the turn lands.
    RenderPageToRT(p, m_RT0);
    SetButtonPositionsForPage(p);
    m_bTurningBackward = true;
    ActivatePagePreTurn(p);
    CallPageInitFunction(p);
}

void TheBook::DeactivatePage(Page* p) {
    if (p) p->DeInitPage();
    if (SourcePlaying()) FadeOutCurrClip(0.4f);
    // A held passage is silent already: it ends here, as a faded one would.
    if (IsNarrationPaused())
        if (AudioSource* s = m_NarrationAudioSource.Get()) s->Stop();
    ClearNarrationQueue();
    // Nothing the page was reading, or meant to read next, follows the reader
    // onto the next page: it takes up its own narration.
    m_QueuedOverrideNarration.Reset();
    m_OverrideNarration.Reset();
    m_QueuedNarrationContainer.Reset();
    // The page may be unloaded from now on. Its picture is already in a render texture, so the
    // turn can go on showing it.
    if (p) p->SetCanUnload(true);
}

// Gets the page ready while the turn is still to run; ActivatePageAfterTurn starts its clip. The
// page's m_PreActivateFunction runs before the throb and hint resets below, so a throb it starts
// does not last. m_InitFunction, called later by CallPageInitFunction, comes after them and keeps
// its effect.
void TheBook::ActivatePagePreTurn(Page* p) {
    m_eAutoContinueState = AUTO_CONTINUE_STATE::IDLE;
    if (p && p->m_PreActivateFunction.HasBoundCall()) p->m_PreActivateFunction.Invoke();
    if (NextPageButton* b = m_NextPageButtonScript.Get()) b->SetThrob(false);
    m_fTimeDoingNothing = 0;
    m_bHaveShownHint = false;
    m_bAllowHint = true;
    if (!p) return;
    p->InitPreTurn();
    // With the text on, the page reads its container passage by passage. With it off,
    // m_CurrNarration is cleared, and ActivatePageAfterTurn plays the page's single m_Narration
    // clip instead.
    if (m_bWantText) StartNarrationContainer(p->m_NarrationContainer.Get(), &p->m_OverrideShowTextButton);
    else m_CurrNarration.Reset();
}

// Clears the rage before the page's m_InitFunction runs, so the hook starts from zero. The theme
// tune is stopped for a page that does not ask for it, so it does not carry over from the page
// before.
void TheBook::CallPageInitFunction(Page* p) {
    m_fTobbinRageUnit = 0;
    m_fTimeInMaxRage = 0;
    m_bHaveHitMaxRageOnThisPage = false;
    if (!p) return;
    if (Music* m = Music::g_Inst.Get()) {
        if (p->m_bPlayThemeTune) m->PlayThemeTune();
        else m->StopThemeTune();
    }
    p->m_InitFunction.Invoke();
}

void TheBook::ActivatePageAfterTurn(Page* p) {
    // Undoes the DisableInput of RequestTurnToPage. It comes before the null check, so that input
    // returns even without a page.
    if (MyCanvas* c = MyCanvas::g_Inst.Get()) c->EnableInput();
    if (!p) return;
    p->InitPostTurn();
    // One source of sound is chosen, in this order: a bound post-turn hook takes over entirely,
    // then with the text off the page's own clip, then with it on the sample of the current
    // passage. A container that is empty or already read through starts nothing.
    if (p->m_PostPageTurnFunction.HasBoundCall()) {
        p->m_PostPageTurnFunction.Invoke();
    } else if (!m_bWantText) {
        if (p->m_Narration) StartNarrationSound(p->m_Narration);
    } else if (NarrationContainer* c = m_CurrNarration.Get()) {
        if (c->Count() > 0 && m_iCurrNarrationIndex < c->Count())
            if (NarrationElement* e = c->At(m_iCurrNarrationIndex))
                if (e->m_TheSample) StartNarrationSound(e->m_TheSample);
    }
    // Recorded last, so a post-turn hook still sees the visits as they were before this page.
    RecordVisits(*p);
}

// Draws a page into a texture and leaves the camera aimed there with that page's canvas active,
// which is what keeps the page at rest live. The canvases are hidden first, as the one camera
// would otherwise draw the previous page's canvas too. Without a page nothing is drawn and the
// canvases stay hidden.
void TheBook::RenderPageToRT(Page* p, const std::shared_ptr<RenderTexture>& tex) {
    Camera* cam = m_PageCamera.Get();
    if (cam) cam->SetTargetTexture(tex);
    if (MyCanvas* c = MyCanvas::g_Inst.Get()) c->HideAll();
    if (!p) return;
    if (GameObject* canvas = p->GetCanvas()) canvas->SetActive(true);
    if (UIImage* bg = m_BasicPageCanvasBackground.Get()) bg->SetSprite(p->m_PageImage);
    if (cam) {
        cam->Render();
        PageLayerCamera::RenderOver(*cam); // the stamping heroes, drawn by cameras of their own
    }
}

void TheBook::PlayPageTurnSound() {
    AudioSource* src = m_PageTurnAudioSource.Get();
    if (!src) return;
    const AudioClipRef& clip = m_aPageTurnSounds[static_cast<size_t>(Random::Range(0, m_iNumPageTurnSounds))];
    // The pitch varies by up to a fifth either way of 1, so the same clip sounds a little
    // different from turn to turn.
    src->SetPitch(Random::Range(0.8f, 1.2f));
    src->SetClip(clip);
    src->Play();
}

std::shared_ptr<Sprite> TheBook::GetImageFromCurrPageSpriteForJigsaw() const {
    const Page* p = m_CurrPage.Get();
    if (!p) return nullptr;
    return p->m_JigsawImage ? p->m_JigsawImage : p->m_PageImage;
}

std::shared_ptr<TextureAsset> TheBook::GetImageFromCurrPageTexture2DForJigsaw() const {
    std::shared_ptr<Sprite> s = GetImageFromCurrPageSpriteForJigsaw();
    return s ? s->GetTexture() : nullptr;
}

// --- Buttons placed for a page -------------------------------------------------

void TheBook::SetButtonPositionsForPage(Page* p) {
    // Besides the page, the placing reads m_bWantText, m_bWantVoice and m_eMode, so it has to run
    // again if one of them changes while a page is shown.
    SetJigsawButtonPosition(p);
    SetNextPageButtonPosition(p);
    SetPrevPageButtonPosition(p);
    SetHomeButtonPosition(p);
    SetPauseButtonShown(p);
}

namespace {
RectTransform* RectOf(const Ref<GameObject>& go) { return go ? go->GetComponent<RectTransform>() : nullptr; }
Vec2 ScaledSize(RectTransform& rt) {
    Vec3 s = rt.GetTransform().LocalScale();
    Rect r = rt.GetRect();
    return {r.width * s.x, r.height * s.y};
}

// Puts a button at a place named like the three button enumerations name
// theirs (TOP_LEFT, MID_RIGHT, BOTTOM_RIGHT, ...): anchored at that corner or
// edge, and moved inwards by `inset` from each edge it sits on. NONE leaves it
// at the bottom-left corner (the button is hidden then).
void PlaceButton(RectTransform& rt, std::string_view place, Vec2 inset, bool bPivotOnAnchor) {
    Vec2 anchor{0, 0}, at{0, 0};
    if (place != "NONE") {
        // For TOP_RIGHT with an inset of 0.3 both ways the anchor is (1, 1) and the offset (-0.3,
        // -0.3). MID_RIGHT gives (1, 0.5) and (-0.3, 0): a middle place sits on no top or bottom
        // edge, so it gets no vertical inset. A name that does not end in RIGHT counts as left.
        anchor.x = place.ends_with("RIGHT") ? 1.0f : 0.0f;
        anchor.y = place.starts_with("TOP") ? 1.0f : place.starts_with("MID") ? 0.5f : 0.0f;
        at.x = anchor.x == 1.0f ? -inset.x : inset.x;
        at.y = anchor.y == 1.0f ? -inset.y : anchor.y == 0.0f ? inset.y : 0.0f;
    }
    rt.SetAnchors(anchor);
    // With the pivot on the anchor's corner the inset is the gap to the button's own edge; with a
    // centred pivot the caller adds half the size itself.
    if (bPivotOnAnchor) rt.SetPivot(anchor);
    rt.SetAnchoredPosition(at);
}

// How far in from the edges the buttons stand, in layout units.
constexpr float BUTTON_INSET = 0.3f;
} // namespace

void TheBook::SetJigsawButtonPosition(Page* p) {
    GameObject* button = m_TheJigsawButton.Get();
    if (!button || !p) return;
    const Page::JIGSAW_BUTTON pos = p->m_eJigsawButtonPos;
    // Both conditions count, so in READ_ONLY the button is hidden even where the page names a
    // corner for it.
    button->SetActive(pos != Page::JIGSAW_BUTTON::NONE && m_eMode != BOOK_MODE::READ_ONLY);
    if (RectTransform* rt = RectOf(m_TheJigsawButton))
        PlaceButton(*rt, EnumNameOr(pos, "NONE"), {BUTTON_INSET, BUTTON_INSET}, true);
}

void TheBook::SetNextPageButtonPosition(Page* p) {
    GameObject* button = m_NextPageButton.Get();
    if (!button || !p) return;
    using N = Page::NEXT_PAGE_BUTTON;
    const N kind = m_bWantText ? p->m_NextPageButtonWithText : p->m_NextPageButtonNoText;
    button->SetActive(kind != N::NONE);
    RectTransform* rt = RectOf(m_NextPageButton);
    if (!rt) return;
    // Its pivot is its centre, so the inset counts half its size too.
    const Vec2 wh = ScaledSize(*rt);
    // A button 1 unit wide stands with its centre 0.3 + 0.5 = 0.8 in from the side edge, which
    // leaves the 0.3 gap.
    PlaceButton(*rt, EnumNameOr(kind, "NONE"), {BUTTON_INSET + wh.x / 2, BUTTON_INSET + wh.y / 2}, false);
}

void TheBook::SetPrevPageButtonPosition(Page* p) {
    GameObject* button = m_PrevPageButton.Get();
    if (!button || !p) return;
    using P = Page::PREV_PAGE_BUTTON;
    const P kind = m_bWantText ? p->m_PrevPageButtonWithText : p->m_PrevPageButtonNoText;
    button->SetActive(kind != P::NONE);
    if (RectTransform* rt = RectOf(m_PrevPageButton))
        PlaceButton(*rt, EnumNameOr(kind, "NONE"), {BUTTON_INSET, BUTTON_INSET}, true);
}

void TheBook::SetHomeButtonPosition(Page* p) {
    if (GameObject* button = m_HomeButton.Get(); button && p) button->SetActive(p->m_bShowHomeButton);
}

void TheBook::SetPauseButtonShown(Page* p) {
    if (GameObject* button = m_PauseButton.Get(); button && p)
        button->SetActive(m_bWantVoice && p != m_TitlePage.Get());
}

// --- Sound hotspots --------------------------------------------------------------

bool TheBook::PlaySoundUnderCursor(const PointerEventData& e) {
    // True is returned for touches it passes over on purpose (mid-turn, another mouse button, a
    // gesture), false when no spot could be worked out. Both pointer hooks above drop the result.
    if (m_eCurrAnimState != ANIM_STATE::IDLE) return true;
    if (e.button != PointerEventData::InputButton::Left) return true;
    // A swipe or a long press is no touch of the picture.
    if (e.gesture != PointerEventData::Gesture::None) return true;
    GameObject* pressed = e.pointerPress.Get();
    if (!pressed) pressed = e.rawPointerPress.Get();
    if (!pressed) return false;
    RectTransform* rt = pressed->GetComponent<RectTransform>();
    if (!rt) return false;
    Vec2 local;
    // The press position is used, not where the finger was lifted, so the sound belongs to the
    // spot first touched.
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e.pressPosition, e.pressEventCamera.Get(), local);
    const Rect r = rt->GetRect();
    if (r.width <= 0 || r.height <= 0) return false;
    // The page gets the spot as fractions of the pressed rectangle: with XMin -4 and width 8, a
    // local x of 2 becomes (2 + 4) / 8 = 0.75.
    const Vec2 unit{(local.x - r.XMin()) / r.width, (local.y - r.YMin()) / r.height};
    Page* cur = m_CurrPage.Get();
    return cur ? cur->PlaySoundUnderCursor(unit) : false;
}

// --- Visited map locations -------------------------------------------------------

bool TheBook::HaveVisited(MAP_LOCATIONS eLocation) const {
    int i = static_cast<int>(eLocation);
    return i >= 0 && i < 3 && m_abHaveVisited[static_cast<size_t>(i)];
}

void TheBook::ResetMapLocationsVisited() {
    m_eTobbinLocationOnMap = TOBBIN_LOCATION_ON_MAP::HOME;
    m_abHaveVisited = {false, false, false};
}

TheBook::PAGE_ID TheBook::GetMapOrFrustratedPageID() const { return MapOrFrustratedPageIDFor(m_abHaveVisited); }

TheBook::PAGE_ID TheBook::MapOrFrustratedPageIDFor(const std::array<bool, 3>& visited) const {
    // With two of the three visited the story goes back to the map; only {true, true, true} leads
    // on to m_FrustrationPage. Taking the array as a parameter lets a caller ask about visits that
    // are not the book's own.
    return visited[0] && visited[1] && visited[2] ? m_FrustrationPage : m_MapPage;
}

void TheBook::RecordVisits(const Page& p) { ApplyVisits(p, m_abHaveVisited, m_eTobbinLocationOnMap); }

// Works on whatever state is passed in, so visits can be worked out ahead without touching the
// book. The reset comes first: a page that both resets and marks the farm ends with the farm alone
// visited. If a page marks several places, `where` keeps the last one tested, so the shop wins
// over the florist and the florist over the farm.
void TheBook::ApplyVisits(const Page& p, std::array<bool, 3>& visited, TOBBIN_LOCATION_ON_MAP& where) {
    if (p.m_bResetVisited) {
        where = TOBBIN_LOCATION_ON_MAP::HOME;
        visited = {false, false, false};
    }
    if (p.m_bHaveVisitedFarm) {
        visited[static_cast<size_t>(MAP_LOCATIONS::FARM)] = true;
        where = TOBBIN_LOCATION_ON_MAP::FARM;
    }
    if (p.m_bHaveVisitedFlorist) {
        visited[static_cast<size_t>(MAP_LOCATIONS::FLORIST)] = true;
        where = TOBBIN_LOCATION_ON_MAP::FLORIST;
    }
    if (p.m_bHaveVisitedShop) {
        visited[static_cast<size_t>(MAP_LOCATIONS::SHOP)] = true;
        where = TOBBIN_LOCATION_ON_MAP::SHOP;
    }
}

Page* TheBook::ChoosePageBasedOnLocationsVisited() { return GetPage(GetMapOrFrustratedPageID()); }

Page* TheBook::GetPage(PAGE_ID ePage) {
    // Null also while the page is still loading, so callers have to cope with it and ask again.
    MySceneManager* reg = MySceneManager::g_Inst.Get();
    return reg ? reg->GetPage(ePage) : nullptr;
}

// --- Rage of the stamping pages ----------------------------------------------------

float TheBook::GetUnitMaxRage() const { return Mathf::Clamp01(m_fTimeInMaxRage); }

void TheBook::StampingScreenNextButtonThrobOverride() {
    if (NextPageButton* b = m_NextPageButtonScript.Get()) b->SetThrob(true);
}

GameObject* TheBook::GetTobbinContainerForPage(PAGE_ID ePage) const {
    // Kept in the order of m_aStampingPages, as one index serves both. _PAGE_COUNT_ marks an
    // unused slot, so it is ruled out before the comparison; asking for it would otherwise match
    // such a slot.
    const Ref<GameObject>* containers[] = {&m_TobbinContainerOnStampFarmerPage, &m_TobbinContainerOnStampFloristPage,
                                           &m_TobbinContainerOnStampShopPage, &m_TobbinContainerOnStampFrustrationPage};
    for (int i = 0; i < STAMPING_PAGE_COUNT; ++i)
        if (ePage != PAGE_ID::_PAGE_COUNT_ && m_aStampingPages[static_cast<size_t>(i)] == ePage) return containers[i]->Get();
    return nullptr;
}

TobbinAnim* TheBook::GetTobbinAnimScriptForPage(PAGE_ID ePage) const {
    for (int i = 0; i < STAMPING_PAGE_COUNT; ++i)
        if (ePage != PAGE_ID::_PAGE_COUNT_ && m_aStampingPages[static_cast<size_t>(i)] == ePage)
            return GetTobbinAnimScript(static_cast<STAMPING_PAGE>(i));
    return nullptr;
}

TobbinAnim* TheBook::GetTobbinAnimScript(STAMPING_PAGE ePage) const {
    switch (ePage) {
    case STAMPING_PAGE::FARMER: return m_TobbinAnimOnStampFarmerPage.Get();
    case STAMPING_PAGE::FLORIST: return m_TobbinAnimOnStampFloristPage.Get();
    case STAMPING_PAGE::SHOP: return m_TobbinAnimOnStampShopPage.Get();
    case STAMPING_PAGE::FRUSTRATION: return m_TobbinAnimOnStampFrustrationPage.Get();
    default: return nullptr;
    }
}

// Lets the rage drain and times how long it stays near its top. The unit loses 0.2 a second, so
// from 1 it takes 5 s to empty and 0.25 s to fall to 0.95. Above 0.95 m_fTimeInMaxRage grows by
// the frame time, otherwise it shrinks by it, so a single fill to 1 is not enough for
// GetUnitMaxRage to reach 1.
void TheBook::UpdateRage() {
    const float dt = Time::DeltaTime();
    if (m_fTobbinRageUnit > 0) {
        if (m_fTobbinRageUnit > 0.95f) {
            m_bHaveHitMaxRageOnThisPage = true;
            m_fTimeInMaxRage += dt;
            // The cap is a little above the 1 at which GetUnitMaxRage clamps, so after a full
            // build-up that value holds at 1 for another 0.1 s before it falls.
            if (m_fTimeInMaxRage > 1.1f) m_fTimeInMaxRage = 1.1f;
        } else {
            m_fTimeInMaxRage -= dt;
        }
        m_fTobbinRageUnit -= 0.2f * dt;
        if (m_fTobbinRageUnit < 0) m_fTobbinRageUnit = 0;
    } else {
        m_fTimeInMaxRage -= dt;
    }
    // Kept from going below zero, so that a long calm does not have to be made up before the next
    // build-up counts.
    if (m_fTimeInMaxRage < 0) m_fTimeInMaxRage = 0;
}

} // namespace pb
