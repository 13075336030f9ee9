/*
 * Makes a passage's clip, words and word times available for authoring, and registers the clip
 * with ReadingSpeed on waking.
 */
#include "narration/NarrationElement.h"
#include "narration/ReadingSpeed.h"
#include "platform/data/Reflect.h"

namespace pb {

void NarrationElement::Reflect(TypeBuilder<NarrationElement>& t) {
    // The three fields depend on each other: the times are positions in this clip for these words,
    // so changing the words calls for a new clip and new times.
    t.Describe("One narrated passage: its clip, its words and the word start times")
        .Field("m_TheSample", &NarrationElement::m_TheSample,
               "The passage's clip (narration/NAME.ogg; the narration tool makes it from the words)")
        .Field("m_TheText", &NarrationElement::m_TheText, "The words, as shown; single spaces between them")
        .Field("m_WordStartTimes", &NarrationElement::m_WordStartTimes,
               "When each word starts in the clip, in seconds (the narration tool fills them in)");
}
PB_REGISTER_TYPE(NarrationElement)

// Stretched for the reading speed while its page is still loading.
void NarrationElement::Awake() { ReadingSpeed::Register(m_TheSample); }

} // namespace pb
