/*
 * Makes a page's list of passages available for authoring; the list's order is the reading order.
 */
#include "narration/NarrationContainer.h"
#include "platform/data/Reflect.h"

namespace pb {

void NarrationContainer::Reflect(TypeBuilder<NarrationContainer>& t) {
    t.Describe("A page's passages in reading order")
        .Field("m_Elements", &NarrationContainer::m_Elements,
               "The passages (NarrationElement objects), in reading order");
}
PB_REGISTER_TYPE(NarrationContainer)

} // namespace pb
