/*
 * Connects the hooks of the four stamping pages to their heroes. The four classes differ only in
 * the hero they pass to the base constructor; the shared base methods ask the book for that hero's
 * controller on each call and do nothing if the book or the hero is absent.
 */
#include "activities/StampPageFns.h"
#include "activities/TobbinAnim.h"
#include "platform/data/Reflect.h"

namespace pb {

// The template's body is in this source file, so only the Reflect functions below can instantiate
// it; a page class defined elsewhere would not link against it.
template <class T> void StampPageFns::ReflectHooks(TypeBuilder<T>& t) {
    t.Method("InitFn", &StampPageFns::InitFn, "The page's init hook: the hero calm")
        .Method("OnClickNextPage", &StampPageFns::OnClickNextPage, "The next-page override: the hero's finish")
        .Method("OverrideNextButtonThrob", &StampPageFns::OverrideNextButtonThrob,
                "The throb override: the next-page button throbs");
}

void StampFarmerPageFns::Reflect(TypeBuilder<StampFarmerPageFns>& t) {
    t.Describe("The first stamping page's hook targets, for its hero (m_TobbinContainerOnStampFarmerPage)");
    ReflectHooks(t);
}
void StampFloristPageFns::Reflect(TypeBuilder<StampFloristPageFns>& t) {
    t.Describe("The second stamping page's hook targets, for its hero");
    ReflectHooks(t);
}
void StampShopPageFns::Reflect(TypeBuilder<StampShopPageFns>& t) {
    t.Describe("The third stamping page's hook targets, for its hero");
    ReflectHooks(t);
}
void StampFrustratedPageFns::Reflect(TypeBuilder<StampFrustratedPageFns>& t) {
    t.Describe("The fourth stamping page's hook targets, for its hero");
    ReflectHooks(t);
}
// Each concrete class is registered on its own; a new page needs its own Reflect and its own line
// here.
PB_REGISTER_TYPE(StampFarmerPageFns)
PB_REGISTER_TYPE(StampFloristPageFns)
PB_REGISTER_TYPE(StampShopPageFns)
PB_REGISTER_TYPE(StampFrustratedPageFns)

void StampPageFns::InitFn() {
    TheBook* book = TheBook::g_Inst.Get();
    if (TobbinAnim* hero = book ? book->GetTobbinAnimScript(m_eHero) : nullptr) hero->ResetPage();
}

void StampPageFns::OnClickNextPage() {
    TheBook* book = TheBook::g_Inst.Get();
    if (TobbinAnim* hero = book ? book->GetTobbinAnimScript(m_eHero) : nullptr) hero->OnClickNextPage();
}

// The one hook that does not use m_eHero: the book decides on the throb without being told the
// page.
void StampPageFns::OverrideNextButtonThrob() {
    if (TheBook* book = TheBook::g_Inst.Get()) book->StampingScreenNextButtonThrobOverride();
}

} // namespace pb
