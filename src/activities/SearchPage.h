#pragma once
#include "book/TheBook.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include <array>

namespace pb {

class NarrationElement;

// The search page's activity: five things hidden in the picture, four of them
// marked by sparkles, each under an invisible tap target. Lives in the main
// scene with the search canvas for the whole run; the page's own scene holds
// the narration records (SearchPageFns).
class SearchPage : public Behaviour {
public:
    PB_ENUM_CLASS(SEARCH_SOUNDS, CANDLE, POTION, SPELL, PANTS, WAND, MAX)
    static constexpr int NUM_SEARCH_SOUNDS = static_cast<int>(SEARCH_SOUNDS::MAX);

    static inline Ref<SearchPage> g_Inst;
    static void Reflect(TypeBuilder<SearchPage>& t);
    void Awake() override;
    void OnDestroy() override;

    // The page's hooks, reached through SearchPageFns.
    void SearchPagePreActivateFunction();
    void SearchPageInitFunction();
    void NextPageButtonThrobOverride();
    void SearchPageUnloadFunction();

    // The tap targets.
    void OnClickSearchCandle();
    void OnClickSearchPotion();
    void OnClickSearchSpellBook();
    void OnClickSearchPants();
    void OnClickSearchWand();

    void DisableAllSearchItems();
    void TurnOffParticleSystem(GameObject* xParticleSystem);

    // Authored.
    Ref<GameObject> m_CandleStickParticleSystemContainer;
    Ref<GameObject> m_PotionBottleParticleSystemContainer;
    Ref<GameObject> m_SpellBookParticleSystemContainer;
    Ref<GameObject> m_PantsParticleSystemContainer;
    Ref<GameObject> m_SearchingButtonCandle;
    Ref<GameObject> m_SearchingButtonPants;
    Ref<GameObject> m_SearchingButtonPotionBottle;
    Ref<GameObject> m_SearchingButtonSpellBook;
    Ref<GameObject> m_SearchingButtonWand;
    AudioClipRef m_NormalNarration;
    std::array<AudioClipRef, NUM_SEARCH_SOUNDS> m_aSearchSounds;
    TheBook::PAGE_ID m_SearchPage = TheBook::PAGE_ID::_PAGE_COUNT_; // the page this activity is on

private:
    // The markers and tap targets of the four things that do not end the search.
    std::array<Ref<GameObject>*, 8> FourThings();
    // One of the four things that do not end the search.
    void Found(GameObject* xMarker, GameObject* xTarget, NarrationElement* xElement, SEARCH_SOUNDS eSound);
    // The element for a thing when the words are on, or its clip when off.
    void Narrate(NarrationElement* xElement, SEARCH_SOUNDS eSound);
};

} // namespace pb
