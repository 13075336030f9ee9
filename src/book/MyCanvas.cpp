#include "book/MyCanvas.h"
#include "platform/data/Reflect.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UIImage.h"

namespace pb {

void MyCanvas::Reflect(TypeBuilder<MyCanvas>& t) {
    t.Field("m_BasicImage", &MyCanvas::m_BasicImage)
        .Field("m_MainMenu", &MyCanvas::m_MainMenu)
        .Field("m_Credits", &MyCanvas::m_Credits)
        .Field("m_Map", &MyCanvas::m_Map)
        .Field("m_SearchScreen", &MyCanvas::m_SearchScreen)
        .Field("m_DressUpScreen", &MyCanvas::m_DressUpScreen)
        .Field("m_WardrobeBedShedScreen", &MyCanvas::m_WardrobeBedShedScreen)
        .Field("m_InputBlocker", &MyCanvas::m_InputBlocker)
        .Field("m_DressUpScreenBackgroudImage", &MyCanvas::m_DressUpScreenBackgroudImage)
        .Field("m_SearchScreenBackgroudImage", &MyCanvas::m_SearchScreenBackgroudImage)
        .Field("m_MapScreenBackgroudImage", &MyCanvas::m_MapScreenBackgroudImage)
        .Method("HideAll", &MyCanvas::HideAll)
        .Method("DisableInput", &MyCanvas::DisableInput)
        .Method("EnableInput", &MyCanvas::EnableInput);
}
PB_REGISTER_TYPE(MyCanvas)

void MyCanvas::Awake() {
    g_Inst = this;
    if (GameObject* b = m_InputBlocker.Get()) b->SetActive(false);
}

void MyCanvas::OnDestroy() {
    if (g_Inst.Get() == this) g_Inst.Reset();
}

void MyCanvas::HideAll() {
    for (auto* c : {&m_BasicImage, &m_MainMenu, &m_Map, &m_SearchScreen, &m_DressUpScreen, &m_WardrobeBedShedScreen,
                    &m_Credits})
        if (GameObject* go = c->Get()) go->SetActive(false);
}

void MyCanvas::DisableInput() {
    if (GameObject* b = m_InputBlocker.Get()) b->SetActive(true);
}

void MyCanvas::EnableInput() {
    if (GameObject* b = m_InputBlocker.Get()) b->SetActive(false);
}

bool MyCanvas::IsInputBlocked() const {
    GameObject* b = m_InputBlocker.Get();
    return b && b->IsActiveSelf();
}

void MyCanvas::SetDressUpScreenBackground(std::shared_ptr<Sprite> s) {
    if (UIImage* i = m_DressUpScreenBackgroudImage.Get()) i->SetSprite(std::move(s));
}
void MyCanvas::SetSearchScreenBackground(std::shared_ptr<Sprite> s) {
    if (UIImage* i = m_SearchScreenBackgroudImage.Get()) i->SetSprite(std::move(s));
}
void MyCanvas::SetMapScreenBackground(std::shared_ptr<Sprite> s) {
    if (UIImage* i = m_MapScreenBackgroudImage.Get()) i->SetSprite(std::move(s));
}

} // namespace pb
