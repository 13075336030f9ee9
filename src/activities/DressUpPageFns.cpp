#include "activities/DressUpPageFns.h"
#include "activities/DressUpController.h"
#include "book/TheBook.h"
#include "platform/data/Reflect.h"

namespace pb {

void DressUpPageFns::Reflect(TypeBuilder<DressUpPageFns>& t) {
    t.Method("DressUpPageInitFunction", &DressUpPageFns::DressUpPageInitFunction)
        .Method("DressUpPageOverrideShowTextButton", &DressUpPageFns::DressUpPageOverrideShowTextButton)
        .Method("DressUpPageOnClickNextTextButton", &DressUpPageFns::DressUpPageOnClickNextTextButton)
        .Method("DressUpPageNextPageButtonThrobOverride", &DressUpPageFns::DressUpPageNextPageButtonThrobOverride)
        .Method("DressUpPageUnloadFn", &DressUpPageFns::DressUpPageUnloadFn);
}
PB_REGISTER_TYPE(DressUpPageFns)

void DressUpPageFns::DressUpPageInitFunction() {
    if (DressUpController* c = DressUpController::g_Inst.Get()) c->DressUpPageInitFunction();
}

void DressUpPageFns::DressUpPageOverrideShowTextButton() {
    // In read-and-play the reader dresses the hero instead of stepping through text.
    if (TheBook* book = TheBook::g_Inst.Get()) book->ShowTextButton(book->IsReadOnly() && book->m_bWantText);
}

void DressUpPageFns::DressUpPageOnClickNextTextButton() {
    if (DressUpController* c = DressUpController::g_Inst.Get()) c->OnClickNextTextButton();
}

void DressUpPageFns::DressUpPageNextPageButtonThrobOverride() {
    if (DressUpController* c = DressUpController::g_Inst.Get()) c->NextPageButtonThrobOverride();
}

void DressUpPageFns::DressUpPageUnloadFn() {
    if (DressUpController* c = DressUpController::g_Inst.Get()) c->DressUpPageUnload();
}

} // namespace pb
