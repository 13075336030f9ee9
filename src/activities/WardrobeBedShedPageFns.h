#pragma once
#include "platform/core/Behaviour.h"

namespace pb {

// The searching page's own hook target: its scene comes and goes, the
// figures' controller stays in the main scene.
class WardrobeBedShedPageFns : public Behaviour {
public:
    static void Reflect(TypeBuilder<WardrobeBedShedPageFns>& t);
    void WardrobePageInitFunction();
};

} // namespace pb
