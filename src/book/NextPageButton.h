#pragma once
#include "platform/core/Behaviour.h"

namespace pb {

class Animator;

// The next-page button's throb: the bool "bThrob" of its animator.
class NextPageButton : public Behaviour {
public:
    static void Reflect(TypeBuilder<NextPageButton>& t);
    void Awake() override;
    void SetThrob(bool bWantThrob);
    bool IsThrobbing() const;

    // Runtime state.
    Ref<Animator> m_Animator;
};

} // namespace pb
