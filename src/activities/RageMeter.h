#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class RectTransform;

// The rage bar of a stamping page: it grows to the left from a fixed right
// edge as the hero's rage rises.
class RageMeter : public Behaviour {
public:
    static constexpr float BAR_LEFT_AT_CALM = 51.737f;
    static constexpr float BAR_GROWTH = 5.138f;

    static void Reflect(TypeBuilder<RageMeter>& t);
    void Update() override;

    // Authored.
    Ref<RectTransform> m_TheBar;
};

} // namespace pb
