#include "narration/NarrationContainer.h"
#include "platform/data/Reflect.h"

namespace pb {

void NarrationContainer::Reflect(TypeBuilder<NarrationContainer>& t) {
    t.Field("m_Elements", &NarrationContainer::m_Elements);
}
PB_REGISTER_TYPE(NarrationContainer)

} // namespace pb
