#pragma once
#include "book/TheBook.h"
#include "activities/DragClothes.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include <array>

namespace pb {

class AudioSource;
class NarrationElement;
class Page;

// The dress-up page's flow: the page's narration chosen by mode, the answer
// to each garment the reader puts on, and in read-only the book dressing the
// hero by itself, step by step with the text button or in time with the
// page's narration.
class DressUpController : public Behaviour {
public:
    using CLOTHING_ITEM = DragClothes::CLOTHING_ITEM;
    PB_ENUM_CLASS(STATE, INTRO, HAT, ROBE, BOOTS, OUTRO)
    static constexpr float RIGHT_BOOT_DELAY = 0.75f;

    static inline Ref<DressUpController> g_Inst;
    static void Reflect(TypeBuilder<DressUpController>& t);
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void DressUpPageInitFunction();
    void SetupPage(Page* xPage);
    void DressUpPageUnload();
    void ItemHasBeenPlacedCorrectly(CLOTHING_ITEM eItem);
    void PlayDressUpSound();
    void UpdateAutomatedDressing();
    void OnClickNextTextButton();
    bool AreAllClothesInCorrectPos() const;
    void NextPageButtonThrobOverride();

    // Authored.
    AudioClipRef m_NormalNarration;
    AudioClipRef m_Narration_01_Intro;
    AudioClipRef m_Narration_02_Hat;
    AudioClipRef m_Narration_03_Robe;
    AudioClipRef m_Narration_04_Boots;
    AudioClipRef m_Narration_05_Outro;
    std::array<Ref<DragClothes>, DragClothes::NUM_ITEMS> m_aItems;
    Ref<NarrationElement> m_NarrationElementHat;
    Ref<NarrationElement> m_NarrationElementRobe;
    Ref<NarrationElement> m_NarrationElementBoots;
    Ref<NarrationElement> m_NarrationElementOutro;
    Ref<AudioSource> m_DressUpAudioSource;
    TheBook::PAGE_ID m_DressUpPage = TheBook::PAGE_ID::_PAGE_COUNT_; // the page this activity is on

    // Runtime state.
    STATE m_eState = STATE::INTRO;
    float m_fNoVoiceAnimTimer = 0;

private:
    DragClothes* Item(CLOTHING_ITEM eItem) const { return m_aItems[static_cast<size_t>(eItem)].Get(); }
    bool IsPlaced(CLOTHING_ITEM eItem) const;
};

} // namespace pb
