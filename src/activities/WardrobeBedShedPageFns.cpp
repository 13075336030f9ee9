/*
 * Passes the page's init hook on to the WardrobeBedShed instance, reached through g_Inst because
 * the two live in different scenes; with no instance the call does nothing.
 */
#include "activities/WardrobeBedShedPageFns.h"
#include "activities/WardrobeBedShed.h"
#include "platform/data/Reflect.h"

namespace pb {

void WardrobeBedShedPageFns::Reflect(TypeBuilder<WardrobeBedShedPageFns>& t) {
    t.Describe("The wardrobe, bed and shed page's hook target (in its scene)")
        .Method("WardrobePageInitFunction", &WardrobeBedShedPageFns::WardrobePageInitFunction, "The init hook");
}
PB_REGISTER_TYPE(WardrobeBedShedPageFns)

void WardrobeBedShedPageFns::WardrobePageInitFunction() {
    if (WardrobeBedShed* w = WardrobeBedShed::g_Inst.Get()) w->Reset();
}

} // namespace pb
