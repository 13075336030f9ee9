/*
 * Switches the page canvases off, blocks and unblocks the reader's input, and sets the activity
 * backgrounds. HideAll only clears: nothing here switches a canvas on, so that is done through the
 * public references. The blocker object's own active flag is the one record of blocked input:
 * DisableInput and EnableInput write it and IsInputBlocked reads it. Awake binds g_Inst, through
 * which the keys and the state dump reach this object.
 */
#include "book/MyCanvas.h"
#include "platform/data/Reflect.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UIImage.h"

namespace pb {

void MyCanvas::Reflect(TypeBuilder<MyCanvas>& t) {
    t.Describe("The set of canvases: which one is shown, and the input blocker during turns")
        .Field("m_BasicImage", &MyCanvas::m_BasicImage, "The canvas of a basic page")
        .Field("m_MainMenu", &MyCanvas::m_MainMenu, "The title page's canvas with the menu")
        .Field("m_Credits", &MyCanvas::m_Credits, "The credits canvas")
        .Field("m_Map", &MyCanvas::m_Map, "The map's canvas")
        .Field("m_SearchScreen", &MyCanvas::m_SearchScreen, "The search's canvas")
        .Field("m_DressUpScreen", &MyCanvas::m_DressUpScreen, "The dress-up canvas")
        .Field("m_WardrobeBedShedScreen", &MyCanvas::m_WardrobeBedShedScreen, "The wardrobe, bed and shed canvas")
        .Field("m_InputBlocker", &MyCanvas::m_InputBlocker, "The object that swallows touches while input is blocked")
        .Field("m_DressUpScreenBackgroudImage", &MyCanvas::m_DressUpScreenBackgroudImage,
               "The dress-up canvas's background image")
        .Field("m_SearchScreenBackgroudImage", &MyCanvas::m_SearchScreenBackgroudImage,
               "The search canvas's background image")
        .Field("m_MapScreenBackgroudImage", &MyCanvas::m_MapScreenBackgroudImage, "The map canvas's background image")
        .Method("HideAll", &MyCanvas::HideAll, "Switches every canvas off")
        .Method("DisableInput", &MyCanvas::DisableInput, "Blocks the reader's touches")
        .Method("EnableInput", &MyCanvas::EnableInput, "Lets the reader's touches through again");
}
PB_REGISTER_TYPE(MyCanvas)

void MyCanvas::Awake() {
    BindInstance(g_Inst, this);
    // Input starts unblocked, even if the blocker was authored as active.
    if (GameObject* b = m_InputBlocker.Get()) b->SetActive(false);
}

void MyCanvas::OnDestroy() { ReleaseInstance(g_Inst, this); }

void MyCanvas::HideAll() {
    // Goes through pointers to the members, so no reference is copied, and skips unset ones. The
    // blocker is not in the list: blocked input stays blocked. A new canvas must be added here
    // too, or it stays on show.
    for (auto* c : {&m_BasicImage, &m_MainMenu, &m_Map, &m_SearchScreen, &m_DressUpScreen, &m_WardrobeBedShedScreen,
                    &m_Credits})
        if (GameObject* go = c->Get()) go->SetActive(false);
}

// Calls are not counted: two of these and one EnableInput leave the input open. Without a blocker
// object this does nothing and IsInputBlocked stays false.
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

// Without an image the sprite is simply let go, here and in the two setters below.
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
