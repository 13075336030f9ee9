/*
 * Passes the wish to throb to the animator found in Awake and reads it back from there, keeping no
 * copy of its own.
 */
#include "book/NextPageButton.h"
#include "platform/anim/Animator.h"
#include "platform/data/Reflect.h"

namespace pb {

void NextPageButton::Reflect(TypeBuilder<NextPageButton>& t) {
    t.Describe("The next-page button's throb")
        .Method("SetThrob", &NextPageButton::SetThrob, "Throbs (true) or rests (false)");
}
PB_REGISTER_TYPE(NextPageButton)

void NextPageButton::Awake() { m_Animator = GetComponent<Animator>(); }

void NextPageButton::SetThrob(bool bWantThrob) {
    Animator* a = m_Animator.Get();
    // On an inactive button the request is dropped, not kept for later, so it must be made again
    // once the button is active.
    if (a && GetGameObject()->IsActiveSelf()) a->SetBool("bThrob", bWantThrob);
}

bool NextPageButton::IsThrobbing() const {
    Animator* a = m_Animator.Get();
    return a && a->GetBool("bThrob");
}

} // namespace pb
