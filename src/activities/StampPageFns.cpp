#include "activities/StampPageFns.h"
#include "activities/TobbinAnim.h"
#include "platform/data/Reflect.h"

namespace pb {

template <class T> void StampPageFns::ReflectHooks(TypeBuilder<T>& t) {
    t.Method("InitFn", &StampPageFns::InitFn)
        .Method("OnClickNextPage", &StampPageFns::OnClickNextPage)
        .Method("OverrideNextButtonThrob", &StampPageFns::OverrideNextButtonThrob);
}

void StampFarmerPageFns::Reflect(TypeBuilder<StampFarmerPageFns>& t) { ReflectHooks(t); }
void StampFloristPageFns::Reflect(TypeBuilder<StampFloristPageFns>& t) { ReflectHooks(t); }
void StampShopPageFns::Reflect(TypeBuilder<StampShopPageFns>& t) { ReflectHooks(t); }
void StampFrustratedPageFns::Reflect(TypeBuilder<StampFrustratedPageFns>& t) { ReflectHooks(t); }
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

void StampPageFns::OverrideNextButtonThrob() {
    if (TheBook* book = TheBook::g_Inst.Get()) book->StampingScreenNextButtonThrobOverride();
}

} // namespace pb
