#include "book/BookKeys.h"
#include "book/MyCanvas.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/GrownUpCheck.h"
#include "platform/app/Application.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"

namespace pb {

void BookKeys::Reflect(TypeBuilder<BookKeys>& t) {
    t.Describe("The book's keys: arrows, space and page keys turn, Home goes to the title, Escape closes")
        .Field("m_CloseHint", &BookKeys::m_CloseHint,
               "What the title page shows when Escape is pressed once elsewhere");
}
PB_REGISTER_TYPE(BookKeys)

namespace {

bool AnyDown(std::initializer_list<Key> keys) {
    for (Key k : keys)
        if (Input::GetKeyDown(k)) return true;
    return false;
}

} // namespace

// Through the button itself, so that the key obeys everything the button
// obeys: hidden, not interactable, or covered by the input blocker.
void BookKeys::PressButton(const Ref<GameObject>& button) {
    GameObject* go = button.Get();
    if (!go || !go->IsActiveInHierarchy()) return;
    if (const MyCanvas* c = MyCanvas::g_Inst.Get(); c && c->IsInputBlocked()) return;
    if (Button* b = go->GetComponent<Button>()) b->Press();
}

// The book's container is shown again in the frame the jigsaw is left, and
// by a key the jigsaw answers: that press is not the book's.
void BookKeys::OnEnable() { m_uEnabledFrame = Time::FrameCount(); }

void BookKeys::Update() {
    if (IsCloseHintShown() && Time::GetTime() - m_fHintShownAt > SECOND_PRESS_WINDOW) ShowHint(false);
    if (Time::FrameCount() == m_uEnabledFrame) return;
    TheBook* book = TheBook::g_Inst.Get();
    // While a turn waits for its page, the book answers no key at all.
    if (!book || book->m_eTurningState != TheBook::TURNING_STATE::IDLE) return;
    // The grown-up check answers only its own buttons; back is its way out.
    if (GrownUpCheck* check = GrownUpCheck::g_Inst.Get(); check && check->IsAsking()) {
        if (Input::BackPressed()) check->Close();
        return;
    }
    if (Input::BackPressed()) {
        OnBack();
        return;
    }
    if (AnyDown({Key::Right, Key::Space, Key::PageDown}))
        PressButton(book->m_NextPageButton);
    else if (AnyDown({Key::Left, Key::Backspace, Key::PageUp}))
        PressButton(book->m_PrevPageButton);
    else if (Input::GetKeyDown(Key::Home))
        PressButton(book->m_HomeButton);
}

void BookKeys::OnBack() {
    const TheBook* book = TheBook::g_Inst.Get();
    const Page* page = book ? book->GetCurrPage() : nullptr;
    const bool onTitle = page && page == book->m_TitlePage.Get();
    if (onTitle || IsCloseHintShown()) {
        Application::Quit();
        return;
    }
    ShowHint(true);
}

void BookKeys::ShowHint(bool bShow) {
    m_fHintShownAt = bShow ? Time::GetTime() : -1.0f;
    if (GameObject* hint = m_CloseHint.Get()) hint->SetActive(bShow);
}

} // namespace pb
