#include "activities/WardrobeBedShedPageFns.h"
#include "activities/WardrobeBedShed.h"
#include "platform/data/Reflect.h"

namespace pb {

void WardrobeBedShedPageFns::Reflect(TypeBuilder<WardrobeBedShedPageFns>& t) {
    t.Method("WardrobePageInitFunction", &WardrobeBedShedPageFns::WardrobePageInitFunction);
}
PB_REGISTER_TYPE(WardrobeBedShedPageFns)

void WardrobeBedShedPageFns::WardrobePageInitFunction() {
    if (WardrobeBedShed* w = WardrobeBedShed::g_Inst.Get()) w->Reset();
}

} // namespace pb
