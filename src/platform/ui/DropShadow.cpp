/*
 * Ties the shadow's three authored fields to their names and registers the type; it draws nothing
 * itself, since Graphic::Draw reads the values.
 */
#include "platform/ui/DropShadow.h"

#include "platform/data/Reflect.h"

namespace pb {

void DropShadow::Reflect(TypeBuilder<DropShadow>& t) {
    t.Describe("A shadow behind a graphic")
        .Field("m_EffectDistance", &DropShadow::m_EffectDistance, "The shadow's offset")
        .Field("m_EffectColor", &DropShadow::m_EffectColor, "The shadow's colour")
        .Field("m_bUseGraphicAlpha", &DropShadow::m_bUseGraphicAlpha, "Fades with the graphic");
}

PB_REGISTER_TYPE(DropShadow)

} // namespace pb
