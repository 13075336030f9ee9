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

void Page::Reflect(TypeBuilder<Page>& t) {
    t.Field("m_ThisPageID", &Page::m_ThisPageID)
        .Field("m_PageImage", &Page::m_PageImage)
        .Field("m_JigsawImage", &Page::m_JigsawImage)
        .Field("m_eCanvasType", &Page::m_eCanvasType)
        .Field("m_eJigsawButtonPos", &Page::m_eJigsawButtonPos)
        .Field("m_NextPageButtonNoText", &Page::m_NextPageButtonNoText)
        .Field("m_PrevPageButtonNoText", &Page::m_PrevPageButtonNoText)
        .Field("m_NextPageButtonWithText", &Page::m_NextPageButtonWithText)
        .Field("m_PrevPageButtonWithText", &Page::m_PrevPageButtonWithText)
        .Field("m_bShowHomeButton", &Page::m_bShowHomeButton)
        .Field("m_PrevPage", &Page::m_PrevPage)
        .Field("m_NextPage", &Page::m_NextPage)
        .Field("m_bBehaviourChangesAccordingToMode", &Page::m_bBehaviourChangesAccordingToMode)
        .Field("m_aPrevPages", &Page::m_aPrevPages)
        .Field("m_aNextPages", &Page::m_aNextPages)
        .Field("m_bPlayThemeTune", &Page::m_bPlayThemeTune)
        .Field("m_Narration", &Page::m_Narration)
        .Field("m_NarrationContainer", &Page::m_NarrationContainer)
        .Field("m_Hint", &Page::m_Hint)
        .Field("m_aPageSounds", &Page::m_aPageSounds)
        .Field("m_PreActivateFunction", &Page::m_PreActivateFunction)
        .Field("m_InitFunction", &Page::m_InitFunction)
        .Field("m_PostPageTurnFunction", &Page::m_PostPageTurnFunction)
        .Field("m_OverrideShowTextButton", &Page::m_OverrideShowTextButton)
        .Field("m_OverrideOnClickTextButton", &Page::m_OverrideOnClickTextButton)
        .Field("m_OverrideNextPageButton", &Page::m_OverrideNextPageButton)
        .Field("m_OverrideNextButtonThrob", &Page::m_OverrideNextButtonThrob)
        .Field("m_UnloadPageFn", &Page::m_UnloadPageFn)
        .Field("m_bResetVisited", &Page::m_bResetVisited)
        .Field("m_bHaveVisitedFarm", &Page::m_bHaveVisitedFarm)
        .Field("m_bHaveVisitedFlorist", &Page::m_bHaveVisitedFlorist)
        .Field("m_bHaveVisitedShop", &Page::m_bHaveVisitedShop)
        .Method("SetCanUnload", &Page::SetCanUnload)
        .Method("Unload", &Page::Unload);
}
PB_REGISTER_TYPE(Page)

// The whole-page clip is stretched for the reading speed while the page loads.
void Page::Awake() { ReadingSpeed::Register(m_Narration); }

void Page::Start() {
    TheBook* book = TheBook::g_Inst.Get();
    m_StampingTobbinSprite = book ? book->GetTobbinContainerForPage(m_ThisPageID) : nullptr;
    GameObject* hero = m_StampingTobbinSprite.Get();
    m_StampingAnimScript = hero ? hero->GetComponent<TobbinAnim>() : nullptr;
}

TobbinAnim* Page::GetTobbinAnimScript() const { return m_StampingAnimScript.Get(); }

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

void Page::DeInitPage() {
    if (GameObject* hero = m_StampingTobbinSprite.Get()) {
        hero->SetActive(false);
        if (TobbinAnim* anim = m_StampingAnimScript.Get()) anim->EnableStamping(false);
    }
}

void Page::InitTextBox() {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    GameObject* box = book->m_TheTextBox.Get();
    if (!box) return;
    auto it = book->m_aPageTextBoxes.find(m_ThisPageID);
    RectTransform* slot = it == book->m_aPageTextBoxes.end() ? nullptr : it->second.Get();
    if (book->m_bWantText && slot) {
        box->SetActive(true);
        slot->Sync(); // the slots are never shown, so nothing else lays them out
        box->GetTransform().SetLocalPosition(slot->GetTransform().LocalPosition());
        if (RectTransform* rt = box->GetComponent<RectTransform>()) rt->SetSizeDelta(slot->SizeDelta());
        // Large words make the box taller than its slot.
        if (TextBoxLayout* layout = box->GetComponent<TextBoxLayout>()) layout->PlaceForPage(*slot, *this);
    } else {
        box->SetActive(false);
    }
}

GameObject* Page::GetCanvas() const {
    TheBook* book = TheBook::g_Inst.Get();
    const size_t i = static_cast<size_t>(m_eCanvasType);
    return book && i < book->m_aTheCanvases.size() ? book->m_aTheCanvases[i].Get() : nullptr;
}

bool Page::PlaySoundUnderCursor(Vec2 unitPos) {
    for (auto& ref : m_aPageSounds) {
        PageSoundEffect* sound = ref.Get();
        if (!sound || !IsCursorInsidePageSound(unitPos, *sound)) continue;
        if (sound->CanPlaySound()) {
            PlaySound(sound->m_Sound, sound->m_bAllowPitchVar);
            sound->SoundPlayed();
        }
        return true;
    }
    return false;
}

bool Page::IsCursorInsidePageSound(Vec2 unitPos, const PageSoundEffect& s) const {
    const float x = s.m_TextureSize.x * unitPos.x;
    if (x < s.m_TopLeftTextureCoords.x || x > s.m_BottomRightTextureCoords.x) return false;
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
    Destroy(go, (clip ? clip->Length() : 0.0f) + 0.5f);
}

TheBook::PAGE_ID Page::GetNextPageID() const {
    TheBook* book = TheBook::g_Inst.Get();
    if (m_bBehaviourChangesAccordingToMode) {
        int mode = book ? static_cast<int>(book->m_eMode) : static_cast<int>(TheBook::BOOK_MODE::READ_ONLY);
        PAGE_ID next = m_aNextPages[static_cast<size_t>(mode) % m_aNextPages.size()];
        if (next != PAGE_ID::_PAGE_COUNT_) return next;
    } else {
        if (m_NextPage != PAGE_ID::_PAGE_COUNT_) return m_NextPage;
        if (!m_bHaveVisitedFarm && !m_bHaveVisitedFlorist && !m_bHaveVisitedShop) return PAGE_ID::_PAGE_COUNT_;
    }
    return book ? book->GetMapOrFrustratedPageID() : PAGE_ID::_PAGE_COUNT_;
}

TheBook::PAGE_ID Page::GetPrevPageID() const {
    if (!m_bBehaviourChangesAccordingToMode) return m_PrevPage;
    TheBook* book = TheBook::g_Inst.Get();
    int mode = book ? static_cast<int>(book->m_eMode) : static_cast<int>(TheBook::BOOK_MODE::READ_ONLY);
    PAGE_ID prev = m_aPrevPages[static_cast<size_t>(mode) % m_aPrevPages.size()];
    return prev == PAGE_ID::_PAGE_COUNT_ ? m_PrevPage : prev;
}

Page* Page::GetNextPage() const {
    MySceneManager* reg = MySceneManager::g_Inst.Get();
    return reg ? reg->GetPage(GetNextPageID()) : nullptr;
}

Page* Page::GetPrevPage() const {
    MySceneManager* reg = MySceneManager::g_Inst.Get();
    return reg ? reg->GetPage(GetPrevPageID()) : nullptr;
}

bool Page::OverrideTurnToNextPage() {
    if (!m_OverrideNextPageButton.HasBoundCall()) return false;
    m_OverrideNextPageButton.Invoke();
    return true;
}

} // namespace pb
