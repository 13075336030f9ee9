/*
 * Swaps the book and the jigsaw by activating one container and deactivating the other, and
 * carries what each needs across the swap. Start looks up the book and the puzzle generator under
 * their containers and leaves the book showing. Going to the jigsaw, the narration is interrupted,
 * the page's picture is handed to the generator and the background, and a puzzle is made and
 * started. Coming back, music and narration are restored first and the puzzle is then destroyed,
 * so ExitJigsaw relies on what StartJigsaw left in the book and in the JigsawController.
 */
#include "jigsaw/AppManager.h"

#include "book/Page.h"
#include "book/TheBook.h"
#include "jigsaw/JigsawController.h"
#include "jigsaw/PuzzleController.h"
#include "jigsaw/PuzzleGenerator_Runtime.h"
#include "narration/Music.h"
#include "platform/app/Application.h"
#include "platform/core/SceneManager.h"
#include "platform/data/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace pb {

void AppManager::Reflect(TypeBuilder<AppManager>& t) {
    t.Describe("Switches between the book and the jigsaw")
        .Field("m_TheBookContainer", &AppManager::m_TheBookContainer, "The book's objects, hidden during the jigsaw")
        .Field("m_JigsawContainer", &AppManager::m_JigsawContainer, "The jigsaw's objects, shown during the jigsaw")
        .Field("m_JigsawCamera", &AppManager::m_JigsawCamera, "The jigsaw's camera")
        .Field("m_JigsawBackgroundRenderer", &AppManager::m_JigsawBackgroundRenderer, "The jigsaw's background")
        .Method("StartJigsaw", &AppManager::StartJigsaw, "Cuts the current page's picture into a jigsaw (at rest only)")
        .Method("ExitJigsaw", &AppManager::ExitJigsaw, "Back to the book on the same page");
}
PB_REGISTER_TYPE(AppManager)

void AppManager::Awake() {
    BindInstance(g_Inst, this);
    Application::SetTargetFrameRate(TARGET_FRAME_RATE);
}

void AppManager::OnDestroy() { ReleaseInstance(g_Inst, this); }

// Both containers are set explicitly, so it does not matter which one was left active in the
// scene.
void AppManager::Start() {
    if (GameObject* jigsaw = m_JigsawContainer.Get())
        m_PuzzleGeneratorRuntime = jigsaw->GetComponentInChildren<PuzzleGenerator_Runtime>(true);
    if (GameObject* book = m_TheBookContainer.Get()) {
        m_TheBook = book->GetComponentInChildren<TheBook>(true);
        book->SetActive(true);
    }
    if (GameObject* jigsaw = m_JigsawContainer.Get()) jigsaw->SetActive(false);
}

void AppManager::StartJigsaw() {
    TheBook* book = m_TheBook.Get();
    if (!book || book->m_eCurrAnimState != TheBook::ANIM_STATE::IDLE) return;
    if (Music* music = Music::g_Inst.Get()) music->PlayThemeTune();
    // Before the container is hidden: hiding the book stops the source, and there would be no
    // playing clip left to remember.
    book->InterruptNarration();
    if (GameObject* c = m_TheBookContainer.Get()) c->SetActive(false);
    if (GameObject* c = m_JigsawContainer.Get()) c->SetActive(true);

    PuzzleGenerator_Runtime* generator = m_PuzzleGeneratorRuntime.Get();
    // Set before CreatePuzzle is called below.
    if (generator) generator->m_TheJigsawImage = book->GetImageFromCurrPageTexture2DForJigsaw();
    if (SpriteRenderer* bg = m_JigsawBackgroundRenderer.Get()) bg->SetSprite(book->GetImageFromCurrPageSpriteForJigsaw());

    // Woken by the container's activation above.
    JigsawController* jigsaw = JigsawController::g_Inst.Get();
    if (!jigsaw) return;
    jigsaw->puzzle = generator ? generator->CreatePuzzle() : nullptr;
    jigsaw->StartPuzzle();
}

void AppManager::ExitJigsaw() {
    // Back to the page as it was: its own theme tune, if it has one, goes on.
    TheBook* book = m_TheBook.Get();
    const Page* page = book ? book->GetCurrPage() : nullptr;
    if (Music* music = Music::g_Inst.Get()) {
        // Without a book or a current page the tune is stopped as well.
        if (page && page->m_bPlayThemeTune) music->PlayThemeTune();
        else music->StopThemeTune();
    }
    if (GameObject* c = m_JigsawContainer.Get()) c->SetActive(false);
    if (GameObject* c = m_TheBookContainer.Get()) c->SetActive(true);
    // Only once the book's container is active again, as the narration restarts on the book's own
    // source.
    if (book) book->ResumeInterruptedNarration();

    JigsawController* jigsaw = JigsawController::g_Inst.Get();
    if (PuzzleController* p = jigsaw ? jigsaw->puzzle.Get() : nullptr) {
        // The picture belongs to the screen, not to the puzzle that is going.
        SpriteRenderer* bg = m_JigsawBackgroundRenderer.Get();
        GameObject* container = m_JigsawContainer.Get();
        // Done before the Destroy below, which would take the background along if it were still a
        // child of the puzzle.
        if (bg && container) bg->GetTransform().SetParent(&container->GetTransform(), true);
        p->Shutdown();
        Destroy(p->GetGameObject());
        jigsaw->puzzle = nullptr;
    }
    // Last, when the controller no longer refers to the puzzle.
    SceneManager::UnloadUnusedAssets();
}

} // namespace pb
