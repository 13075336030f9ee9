/*
 * Decides on each frame which of three figures should be out and triggers them, taking its cues
 * from TheBook according to whether voice and words are wanted. Nothing is decided while a page
 * turn is under way. A cue that turns false again calls nothing, so Reset has to run before the
 * page can play afresh.
 */
#include "activities/WardrobeBedShed.h"
#include "activities/AnimateTobbinTransform.h"
#include "book/TheBook.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"

namespace pb {

void WardrobeBedShed::Reflect(TypeBuilder<WardrobeBedShed>& t) {
    t.Describe("The wardrobe, bed and shed page: the three figures peep out as the page is read")
        .Field("m_WardrobeTobbin", &WardrobeBedShed::m_WardrobeTobbin, "The figure in the wardrobe")
        .Field("m_BedTobbin", &WardrobeBedShed::m_BedTobbin, "The figure in the bed")
        .Field("m_ShedTobbin", &WardrobeBedShed::m_ShedTobbin, "The figure in the shed")
        .Method("Reset", &WardrobeBedShed::Reset, "All three hidden again")
        .Method("GoToEndPosAll", &WardrobeBedShed::GoToEndPosAll, "All three out at once");
}
PB_REGISTER_TYPE(WardrobeBedShed)

void WardrobeBedShed::Awake() { BindInstance(g_Inst, this); }

void WardrobeBedShed::OnDestroy() { ReleaseInstance(g_Inst, this); }

void WardrobeBedShed::Reset() {
    for (const auto* f : {&m_WardrobeTobbin, &m_BedTobbin, &m_ShedTobbin})
        if (AnimateTobbinTransform* t = f->Get()) t->Reset();
    m_fVoiceOffAnimTimer = 0.0f;
}

void WardrobeBedShed::GoToEndPosAll() {
    for (const auto* f : {&m_WardrobeTobbin, &m_BedTobbin, &m_ShedTobbin})
        if (AnimateTobbinTransform* t = f->Get()) t->GoToEndPos();
}

void WardrobeBedShed::Update() {
    const TheBook* book = TheBook::g_Inst.Get();
    // The turn has begun on the frame its request is served, one frame before
    // the animator reports it.
    if (!book || book->IsTurningPage() || book->m_bTurningForward || book->m_bTurningBackward) return;
    const int i = book->GetCurrentNarrationElementIndexInContainer();
    const float p = book->GetNarrationSamplePlayPosition();
    bool wardrobe = true, bed, shed;
    if (book->m_bWantVoice && book->m_bWantText) {
        bed = i >= 1;
        // The third passage, index 2, also needs a play position of at least 0.5; a later index is
        // enough by itself.
        shed = i >= 3 || (i == 2 && p >= SHED_INTO_THIRD_PASSAGE);
    } else if (book->m_bWantVoice) {
        // A negative position holds even the wardrobe figure back. At 2.0 the wardrobe and bed are
        // due, but the shed waits for 3.3.
        wardrobe = p >= 0.0f;
        bed = p >= BED_IN_PAGE_CLIP;
        shed = p >= SHED_IN_PAGE_CLIP;
    } else if (book->m_bWantText) {
        bed = i >= 1;
        shed = i >= 2;
    } else {
        // Counts only in this mode and outside page turns, and goes on from where it stood until
        // Reset clears it.
        m_fVoiceOffAnimTimer += Time::DeltaTime();
        bed = m_fVoiceOffAnimTimer > BED_WITHOUT_NARRATION;
        shed = m_fVoiceOffAnimTimer > SHED_WITHOUT_NARRATION;
    }
    // Trigger is called on every frame its cue holds, not just the first, so it has to accept
    // repeated calls.
    if (AnimateTobbinTransform* t = m_WardrobeTobbin.Get(); t && wardrobe) t->Trigger();
    if (AnimateTobbinTransform* t = m_BedTobbin.Get(); t && bed) t->Trigger();
    if (AnimateTobbinTransform* t = m_ShedTobbin.Get(); t && shed) t->Trigger();
}

} // namespace pb
