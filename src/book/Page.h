#pragma once
#include "book/TheBook.h"
#include "platform/core/Behaviour.h"
#include "platform/data/EnumTable.h"
#include "platform/audio/AudioClip.h"
#include "platform/data/HookList.h"
#include <array>
#include <memory>
#include <vector>

namespace pb {

class NarrationContainer;
class NarrationElement;
class PageSoundEffect;
class Sprite;
class TobbinAnim;

// One page of the book: its picture, narration, sound hotspots, button
// layout, links to its neighbours and the hook lists through which the page's
// activity joins in the turns. Lives on the root object of the page's scene
// (the title page lives in the main scene).
class Page : public Behaviour {
public:
    using PAGE_ID = TheBook::PAGE_ID;
    PB_ENUM_CLASS(JIGSAW_BUTTON, NONE, TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT)
    PB_ENUM_CLASS(NEXT_PAGE_BUTTON, NONE, TOP_RIGHT, MID_RIGHT, BOTTOM_RIGHT)
    PB_ENUM_CLASS(PREV_PAGE_BUTTON, NONE, TOP_LEFT, MID_LEFT, BOTTOM_LEFT)

    static void Reflect(TypeBuilder<Page>& t);
    void Awake() override;
    void Start() override;

    // Neighbours by the book's mode and visited locations; pure queries.
    PAGE_ID GetNextPageID() const;
    PAGE_ID GetPrevPageID() const;
    // The same for a mode given, and the page the map branch leads to then
    // (the map, or the frustration page once every place is visited): for a
    // walk through the story that does not move the book.
    PAGE_ID NextPageIDFor(TheBook::BOOK_MODE eMode, PAGE_ID eMapOrFrustration) const;
    PAGE_ID PrevPageIDFor(TheBook::BOOK_MODE eMode) const;
    // The neighbour's page, or none while its scene loads (the ask starts the load).
    Page* GetNextPage() const;
    Page* GetPrevPage() const;

    void SetCanUnload(bool bCanUnload) { m_bCanUnloadPage = bCanUnload; }
    bool CanUnload() const { return m_bCanUnloadPage; }
    void Unload() { m_UnloadPageFn.Invoke(); }
    // Calls the next-page override when it has a bound call.
    bool OverrideTurnToNextPage();

    // The turn's steps of the page itself.
    void InitPreTurn();
    void InitPostTurn();
    void DeInitPage();
    void InitTextBox();
    GameObject* GetCanvas() const;
    const AudioClipRef& GetNarrationSound() const { return m_Narration; }
    TobbinAnim* GetTobbinAnimScript() const;

    // Sound hotspots, for a press in unit coordinates of the page picture.
    bool PlaySoundUnderCursor(Vec2 unitPos);
    bool IsCursorInsidePageSound(Vec2 unitPos, const PageSoundEffect& sound) const;
    void PlaySound(const AudioClipRef& xClip, bool bAllowPitchVar);

    // Authored.
    PAGE_ID m_ThisPageID = PAGE_ID::TITLE;
    std::shared_ptr<Sprite> m_PageImage;
    std::shared_ptr<Sprite> m_JigsawImage;
    TheBook::CANVAS_TYPE m_eCanvasType = TheBook::CANVAS_TYPE::BASIC_PAGE;
    JIGSAW_BUTTON m_eJigsawButtonPos = JIGSAW_BUTTON::BOTTOM_LEFT;
    NEXT_PAGE_BUTTON m_NextPageButtonNoText = NEXT_PAGE_BUTTON::BOTTOM_RIGHT;
    PREV_PAGE_BUTTON m_PrevPageButtonNoText = PREV_PAGE_BUTTON::BOTTOM_LEFT;
    NEXT_PAGE_BUTTON m_NextPageButtonWithText = NEXT_PAGE_BUTTON::BOTTOM_RIGHT;
    PREV_PAGE_BUTTON m_PrevPageButtonWithText = PREV_PAGE_BUTTON::BOTTOM_LEFT;
    bool m_bShowHomeButton = true;
    PAGE_ID m_PrevPage = PAGE_ID::TITLE;
    PAGE_ID m_NextPage = PAGE_ID::TITLE;
    bool m_bBehaviourChangesAccordingToMode = false;
    std::array<PAGE_ID, 2> m_aPrevPages{PAGE_ID::TITLE, PAGE_ID::TITLE};
    std::array<PAGE_ID, 2> m_aNextPages{PAGE_ID::TITLE, PAGE_ID::TITLE};
    bool m_bPlayThemeTune = false;
    AudioClipRef m_Narration;
    Ref<NarrationContainer> m_NarrationContainer;
    Ref<NarrationElement> m_Hint;
    std::vector<Ref<PageSoundEffect>> m_aPageSounds;
    HookList m_PreActivateFunction;
    HookList m_InitFunction;
    HookList m_PostPageTurnFunction;
    HookList m_OverrideShowTextButton;
    HookList m_OverrideOnClickTextButton;
    HookList m_OverrideNextPageButton;
    HookList m_OverrideNextButtonThrob;
    HookList m_UnloadPageFn;
    bool m_bResetVisited = false;
    bool m_bHaveVisitedFarm = false;
    bool m_bHaveVisitedFlorist = false;
    bool m_bHaveVisitedShop = false;

    // Runtime state.
    Ref<GameObject> m_StampingTobbinSprite;
    Ref<TobbinAnim> m_StampingAnimScript;
    bool m_bCanUnloadPage = false;
};

} // namespace pb
