#include "jigsaw/AppManager.h"
#include "book/TheBook.h"
#include "platform/app/Application.h"
#include "platform/data/Reflect.h"

namespace pb {

void AppManager::Reflect(TypeBuilder<AppManager>& t) {
    t.Field("m_TheBookContainer", &AppManager::m_TheBookContainer)
        .Field("m_JigsawContainer", &AppManager::m_JigsawContainer);
}
PB_REGISTER_TYPE(AppManager)

void AppManager::Awake() {
    g_Inst = this;
    Application::SetTargetFrameRate(TARGET_FRAME_RATE);
}

void AppManager::OnDestroy() {
    if (g_Inst.Get() == this) g_Inst.Reset();
}

void AppManager::Start() {
    if (GameObject* book = m_TheBookContainer.Get()) {
        m_TheBook = book->GetComponentInChildren<TheBook>(true);
        book->SetActive(true);
    }
    if (GameObject* jigsaw = m_JigsawContainer.Get()) jigsaw->SetActive(false);
}

} // namespace pb
