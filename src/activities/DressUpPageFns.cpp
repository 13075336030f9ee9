/*
 * Passes the dress-up page's hooks on to other objects and keeps no state of its own. Four of the
 * five methods look up the one DressUpController at the moment of the call and run its matching
 * method; the show-text-button hook goes to TheBook instead, with a condition worked out here.
 * Each method does nothing when the instance it needs is absent.
 */
#include "activities/DressUpPageFns.h"
#include "activities/DressUpController.h"
#include "book/TheBook.h"
#include "platform/data/Reflect.h"

namespace pb {

void DressUpPageFns::Reflect(TypeBuilder<DressUpPageFns>& t) {
    t.Describe("The dress-up page's hook targets (in its scene), forwarding to DressUpController")
        .Method("DressUpPageInitFunction", &DressUpPageFns::DressUpPageInitFunction, "The init hook")
        .Method("DressUpPageOverrideShowTextButton", &DressUpPageFns::DressUpPageOverrideShowTextButton,
                "The show-text-button override")
        .Method("DressUpPageOnClickNextTextButton", &DressUpPageFns::DressUpPageOnClickNextTextButton,
                "The next-text-button override")
        .Method("DressUpPageNextPageButtonThrobOverride", &DressUpPageFns::DressUpPageNextPageButtonThrobOverride,
                "The next-page throb override")
        .Method("DressUpPageUnloadFn", &DressUpPageFns::DressUpPageUnloadFn, "The unload hook");
}
PB_REGISTER_TYPE(DressUpPageFns)

void DressUpPageFns::DressUpPageInitFunction() {
    if (DressUpController* c = DressUpController::g_Inst.Get()) c->DressUpPageInitFunction();
}

// Passes true only when the book is read-only and the words are on. In the other cases it passes
// false rather than skipping the call, so the button is told its state each time.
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
