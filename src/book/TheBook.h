#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pb {

class Animator;
class AudioSource;
class Camera;
class NarrationContainer;
class NarrationElement;
class NextPageButton;
class Page;
class RectTransform;
class RenderTexture;
class Sprite;
class Text;
class TextureAsset;
class TobbinAnim;
class UIImage;
class HookList;
struct PointerEventData;

// The book controller: the page shown, the reading mode, the page turns with
// their two page textures, the activation of pages, and the reading state the
// pages share (narration, visited map locations, the hero's rage).
class TheBook : public Behaviour {
public:
    // A page by its place in the book's page list (book.json, PageList): the
    // names are the content's, so only the title page (always listed first)
    // and "no page" are known here. Scene data names pages ("BED",
    // "_PAGE_COUNT_" for none); the name table is the book's.
    enum class PAGE_ID : int { TITLE = 0, _PAGE_COUNT_ = -1 };
    friend const EnumTable& PbEnumTable(PAGE_ID*);
    PB_ENUM_CLASS(BOOK_MODE, READ_AND_PLAY, READ_ONLY, NUM_MODES)
    PB_ENUM_CLASS(CANVAS_TYPE, BASIC_PAGE, MAIN_MENU, DRESSING_SCREEN, WARDROBE_BED_SHED_SCREEN, SEARCH_SCREEN,
                  MAP_SCREEN, CREDITS, _CANVAS_TYPE_COUNT_)
    PB_ENUM_CLASS(MAP_LOCATIONS, FARM, FLORIST, SHOP, MAX)
    PB_ENUM_CLASS(TOBBIN_LOCATION_ON_MAP, HOME, FARM, FLORIST, SHOP, MAX)
    PB_ENUM_CLASS(TURNING_STATE, IDLE, TRYING_TO_TURN_FORWARD, TRYING_TO_TURN_BACKWARD)
    PB_ENUM_CLASS(ANIM_STATE, IDLE, TURNING_FORWARDS, TURNING_BACKWARDS)
    PB_ENUM_CLASS(AUTO_CONTINUE_STATE, IDLE, NARRATING, FINISHED_SAMPLE, WAITING_FOR_NEXT)
    // The stamping pages by their hero container (m_TobbinContainerOn...Page).
    PB_ENUM_CLASS(STAMPING_PAGE, FARMER, FLORIST, SHOP, FRUSTRATION, MAX)
    static constexpr int STAMPING_PAGE_COUNT = static_cast<int>(STAMPING_PAGE::MAX);
    // The page's name in the book's page list ("TREE"), for messages; "?" for no page.
    static const char* PageName(PAGE_ID ePage);
    static constexpr int CANVAS_COUNT = static_cast<int>(CANVAS_TYPE::_CANVAS_TYPE_COUNT_);

    static inline Ref<TheBook> g_Inst;
    static constexpr float TIME_IN_MAX_RAGE_BEFORE_TRIGGER = 1.0f;
    static constexpr int m_iNumPageTurnSounds = 3;
    static void Reflect(TypeBuilder<TheBook>& t);

    TheBook();
    ~TheBook() override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // --- Buttons and hook lists ---
    void TurnToNextPage();
    void TurnToPrevPage();
    void GoHome();
    void StartBookReadOnly();
    void StartBookReadAndPlay();
    void EnsureNextPageIsLoaded();
    void ThrobNextButton(bool bThrob);
    void OnClickMapFarm();
    void OnClickMapFlorist();
    void OnClickMapShop();
    void OnClickLarkspireDotCom();
    void OnClickFenwrightDotCom();
    void OnPointerUpOnPageSoundOnly(const PointerEventData& eventData);
    void OnPointerUpOnPage(const PointerEventData& eventData);

    // --- Turning ---
    void RequestTurnToPage(PAGE_ID ePage, bool bTurnForwards);
    void InternalTurnToNextPage();
    // The page asked for cannot be loaded: the next one in its direction is asked for instead.
    void PassOverFailedPage();
    void TurnToPage(Page* xPage);
    void InternalTurnBackwardsToPage(Page* xPage);
    void ActivatePagePreTurn(Page* xPage);
    void CallPageInitFunction(Page* xPage);
    void ActivatePageAfterTurn(Page* xPage);
    void DeactivatePage(Page* xPage);
    void RenderPageToRT(Page* xPage, const std::shared_ptr<RenderTexture>& xTexture);
    void PlayPageTurnSound();
    bool IsTurningPage() const { return m_eCurrAnimState != ANIM_STATE::IDLE; }
    bool IsReadOnly() const { return m_eMode == BOOK_MODE::READ_ONLY; }
    bool IsReadAndPlay() const { return m_eMode == BOOK_MODE::READ_AND_PLAY; }
    std::shared_ptr<TextureAsset> GetImageFromCurrPageTexture2DForJigsaw() const;
    std::shared_ptr<Sprite> GetImageFromCurrPageSpriteForJigsaw() const;

    // --- Buttons placed for a page ---
    void SetButtonPositionsForPage(Page* xPage);
    void SetJigsawButtonPosition(Page* xPage);
    void SetNextPageButtonPosition(Page* xPage);
    void SetPrevPageButtonPosition(Page* xPage);
    void SetHomeButtonPosition(Page* xPage);
    // Shown on the reading pages while the voice is on.
    void SetPauseButtonShown(Page* xPage);

    // --- Sound hotspots ---
    bool PlaySoundUnderCursor(const PointerEventData& eventData);

    // --- Visited map locations ---
    bool HaveVisited(MAP_LOCATIONS eLocation) const;
    void ResetMapLocationsVisited();
    PAGE_ID GetMapOrFrustratedPageID() const;
    PAGE_ID MapOrFrustratedPageIDFor(const std::array<bool, 3>& abVisited) const;
    Page* ChoosePageBasedOnLocationsVisited();
    // Applies a page's visited flags when the turn onto it has finished.
    void RecordVisits(const Page& page);
    // What arriving on the page does to a record of visited places (RecordVisits does it to the book's).
    static void ApplyVisits(const Page& page, std::array<bool, 3>& abVisited, TOBBIN_LOCATION_ON_MAP& eWhere);
    Page* GetPage(PAGE_ID ePage);
    Page* GetCurrPage() const;

    // --- Narration ---
    void StartNarrationSound(const AudioClipRef& xClip);
    void PlayIfNotAlready(const AudioClipRef& xClip);
    void QueueNarration(const AudioClipRef& xClip);
    void ClearNarrationQueue();
    void FadeOutCurrClip(float fDuration);
    void SetNarrationElement(NarrationElement* xElement, bool bShowNextTextButton);
    void QueueNarrationElement(NarrationElement* xElement);
    void StartNarrationContainer(NarrationContainer* xContainer, const HookList* xOverrideShowTextButtonEvent);
    void QueueNarrationContainer(NarrationContainer* xContainer);
    // For hook lists, which name the element's or the container's object.
    void QueueNarrationElement(GameObject* xElement);
    void QueueNarrationContainer(GameObject* xContainer);
    int GetCurrentNarrationElementIndexInContainer() const { return m_iCurrNarrationIndex; }
    float GetNarrationSamplePlayPosition() const;
    void CheckNarrationQueue();
    // The book hidden for a while (the jigsaw) cuts the passage being heard;
    // shown again, it reads that passage again from its start and goes on.
    // A passage paused when the book was hidden comes back paused at its
    // start: resumed, it is read from there.
    void InterruptNarration();
    void ResumeInterruptedNarration();
    // Held where it is (the pause button, a tapped word heard alone):
    // nothing moves on by itself while it is paused, and Resume goes on from
    // the same point.
    // A turn, or any clip started on the source, ends the pause.
    void PauseNarration();
    void ResumeNarration();
    bool IsNarrationPaused() const;
    // Seconds of the clip on the source per second of the recording it was
    // made from: above 1 while the reading is slowed (ReadingSpeed).
    float NarrationTimeScale() const { return m_fSourceTimeScale; }

    // --- Text box ---
    void UpdateText();
    void ShowTextButton(bool bShow);
    void OnClickTextBoxButton();
    void DoDefaultOnClickTextButton();
    bool HaveFinishedNarrationTextOnThisPage() const;
    void SetTextBoxText(std::string_view text);

    // --- Reading pace ---
    void CheckForAutoContinue();
    void SetNextTextButtonFlashing(bool bFlash);
    void UpdateFlashingNextTextButton();
    void DisableHint() { m_bAllowHint = false; }
    void UpdateHint();

    // --- Rage of the stamping pages ---
    float GetUnitMaxRage() const;
    bool FullRageAchieved() const { return m_fTimeInMaxRage >= TIME_IN_MAX_RAGE_BEFORE_TRIGGER; }
    bool HaveHitMaxRageOnThisPage() const { return m_bHaveHitMaxRageOnThisPage; }
    void StampingScreenNextButtonThrobOverride();
    GameObject* GetTobbinContainerForPage(PAGE_ID ePage) const;
    TobbinAnim* GetTobbinAnimScriptForPage(PAGE_ID ePage) const;
    TobbinAnim* GetTobbinAnimScript(STAMPING_PAGE ePage) const;
    void UpdateRage();

    // Authored.
    Ref<GameObject> m_UIRaycaster, m_TopPage, m_BottomPage;
    std::array<Ref<GameObject>, CANVAS_COUNT> m_aTheCanvases;
    Ref<UIImage> m_BasicPageCanvasBackground;
    std::map<PAGE_ID, Ref<RectTransform>> m_aPageTextBoxes;
    Ref<Page> m_TitlePage;
    Ref<AudioSource> m_NarrationAudioSource;
    Ref<AudioSource> m_PageTurnAudioSource;
    std::array<AudioClipRef, m_iNumPageTurnSounds> m_aPageTurnSounds;
    Ref<Camera> m_PageCamera;
    std::shared_ptr<RenderTexture> m_RT0, m_RT1;
    Ref<GameObject> m_TheJigsawButton, m_NextPageButton, m_PrevPageButton, m_HomeButton;
    Ref<GameObject> m_PauseButton;
    Ref<GameObject> m_TheTextBox;
    Ref<Text> m_TheTextBoxTextElement;
    Ref<GameObject> m_TheTextBoxButton;
    Ref<GameObject> m_TobbinContainerOnStampFarmerPage, m_TobbinContainerOnStampFloristPage,
        m_TobbinContainerOnStampShopPage, m_TobbinContainerOnStampFrustrationPage;
    // Which page plays which part in the story.
    PAGE_ID m_FirstPage = PAGE_ID{1}; // the page after the title in the list
    PAGE_ID m_MapPage = PAGE_ID::_PAGE_COUNT_;
    PAGE_ID m_FrustrationPage = PAGE_ID::_PAGE_COUNT_;
    std::array<PAGE_ID, 3> m_aMapLocationPages{PAGE_ID::_PAGE_COUNT_, PAGE_ID::_PAGE_COUNT_, PAGE_ID::_PAGE_COUNT_};
    std::array<PAGE_ID, STAMPING_PAGE_COUNT> m_aStampingPages{PAGE_ID::_PAGE_COUNT_, PAGE_ID::_PAGE_COUNT_,
                                                              PAGE_ID::_PAGE_COUNT_, PAGE_ID::_PAGE_COUNT_};

    // Runtime state.
    BOOK_MODE m_eMode = BOOK_MODE::READ_ONLY;
    Ref<Animator> m_TheAnimator;
    Ref<Page> m_CurrPage;
    Ref<Page> m_TurnForwardToPage;
    Ref<Page> m_TurnBackToPage;
    bool m_bTurningForward = false;
    bool m_bTurningBackward = false;
    AudioClipRef m_QueuedNarration;
    bool m_bFadingOutSoundOnStampingPage = false;
    std::array<bool, 3> m_abHaveVisited{};
    TOBBIN_LOCATION_ON_MAP m_eTobbinLocationOnMap = TOBBIN_LOCATION_ON_MAP::HOME;
    Ref<NextPageButton> m_NextPageButtonScript;
    ANIM_STATE m_eCurrAnimState = ANIM_STATE::IDLE;
    int m_iAnimStateIdleHash = 0, m_iAnimStateTurnFwdHash = 0, m_iAnimStateTurnBwdHash = 0;
    std::vector<AudioClipRef> m_NarrationQueue;
    Ref<UIImage> m_NextTextButtonImage;
    Ref<NarrationContainer> m_CurrNarration;
    int m_iCurrNarrationIndex = 0;
    Ref<NarrationContainer> m_QueuedNarrationContainer;
    Ref<NarrationElement> m_OverrideNarration;
    Ref<NarrationElement> m_QueuedOverrideNarration;
    int m_iNarrationWordIndex = 0;
    // Identity only: a clip is compared, never kept alive by these two.
    std::weak_ptr<AudioClip> m_PreviouslyPlayingNarrationClip;
    bool m_bWantText = true;
    bool m_bWantVoice = true;
    float m_fNarrationFadeDuration = 0.4f;
    std::weak_ptr<AudioClip> m_ClipToFadeOut;
    float m_fTobbinRageUnit = 0, m_fTimeInMaxRage = 0;
    bool m_bHaveHitMaxRageOnThisPage = false;
    float m_fTimeDoingNothing = 0;
    bool m_bHaveShownHint = false, m_bAllowHint = true, m_bFlashingNextTextButton = false;
    Ref<TobbinAnim> m_TobbinAnimOnStampFarmerPage, m_TobbinAnimOnStampFloristPage, m_TobbinAnimOnStampShopPage,
        m_TobbinAnimOnStampFrustrationPage;
    TURNING_STATE m_eTurningState = TURNING_STATE::IDLE;
    PAGE_ID m_ePageToTurnTo = PAGE_ID::_PAGE_COUNT_;
    float m_fFlashNextTextButtonTimer = 0;
    AUTO_CONTINUE_STATE m_eAutoContinueState = AUTO_CONTINUE_STATE::IDLE;

private:
    Routine CorFadeOutNarration2();
    AudioClipRef SourceClip() const;
    bool SourcePlaying() const;
    // The recording the source plays (its slowed copy may be what is on it).
    bool SourceHolds(const AudioClipRef& clip) const;

    // Runtime state.
    std::weak_ptr<AudioClip> m_SourceRecording;
    float m_fSourceTimeScale = 1.0f;
    std::string m_ColouredText; // reused by the word colouring
    AudioClipRef m_InterruptedClip;
    bool m_bInterruptedWhilePaused = false;
};

} // namespace pb
