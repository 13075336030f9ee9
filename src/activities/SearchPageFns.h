#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class NarrationContainer;
class NarrationElement;

// The search page's part in its own scene: the narration records of the
// search, and the page's hooks, each handed on to SearchPage.
class SearchPageFns : public Behaviour {
public:
    static inline Ref<SearchPageFns> g_Inst;
    static void Reflect(TypeBuilder<SearchPageFns>& t);
    void Awake() override;
    void OnDestroy() override;

    void SearchPagePreActivateFunction();
    void SearchPageInitFunction();
    void SearchPageNextPageButtonThrobOverride();
    void SearchPageUnloadFn();

    // Authored.
    Ref<NarrationElement> m_NarrationElementSearchCandle;
    Ref<NarrationElement> m_NarrationElementSearchPants;
    Ref<NarrationElement> m_NarrationElementSearchPotionBottle;
    Ref<NarrationElement> m_NarrationElementSearchSpellBook;
    Ref<NarrationElement> m_NarrationElementSearchWand;
    Ref<NarrationContainer> m_NormalNarrationContainer;
    Ref<NarrationContainer> m_InitialNarrationContainer;
};

} // namespace pb
