#include "platform/ui/DropShadow.h"

#include "platform/data/Reflect.h"

namespace pb {

void DropShadow::Reflect(TypeBuilder<DropShadow>& t) {
    t.Field("m_EffectDistance", &DropShadow::m_EffectDistance)
        .Field("m_EffectColor", &DropShadow::m_EffectColor)
        .Field("m_bUseGraphicAlpha", &DropShadow::m_bUseGraphicAlpha);
}

PB_REGISTER_TYPE(DropShadow)

} // namespace pb
