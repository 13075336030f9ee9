#include "narration/NarrationElement.h"
#include "narration/ReadingSpeed.h"
#include "platform/data/Reflect.h"

namespace pb {

void NarrationElement::Reflect(TypeBuilder<NarrationElement>& t) {
    t.Field("m_TheSample", &NarrationElement::m_TheSample)
        .Field("m_TheText", &NarrationElement::m_TheText)
        .Field("m_WordStartTimes", &NarrationElement::m_WordStartTimes);
}
PB_REGISTER_TYPE(NarrationElement)

// Stretched for the reading speed while its page is still loading.
void NarrationElement::Awake() { ReadingSpeed::Register(m_TheSample); }

} // namespace pb
