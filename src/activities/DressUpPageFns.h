#pragma once
#include "platform/core/Behaviour.h"

namespace pb {

// The dress-up page's hook lists, bound in its scene, forwarded to the book's
// one dress-up controller, which lives in the main scene.
class DressUpPageFns : public Behaviour {
public:
    static void Reflect(TypeBuilder<DressUpPageFns>& t);

    void DressUpPageInitFunction();
    void DressUpPageOverrideShowTextButton();
    void DressUpPageOnClickNextTextButton();
    void DressUpPageNextPageButtonThrobOverride();
    void DressUpPageUnloadFn();
};

} // namespace pb
