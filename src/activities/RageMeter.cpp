/*
 * Moves the left edge of a bar each frame to show the book's rage value.
 */
#include "activities/RageMeter.h"
#include "book/TheBook.h"
#include "platform/data/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/ui/RectTransform.h"

namespace pb {

void RageMeter::Reflect(TypeBuilder<RageMeter>& t) {
    t.Describe("The stamping page's rage meter")
        .Field("m_TheBar", &RageMeter::m_TheBar, "The bar that grows with the hero's rage");
}
PB_REGISTER_TYPE(RageMeter)

void RageMeter::Update() {
    RectTransform* bar = m_TheBar.Get();
    TheBook* book = TheBook::g_Inst.Get();
    if (!bar || !book) return;
    const Vec2 offset = bar->OffsetMin();
    // Clamping keeps the edge within its range: rage 0 gives 51.737, 0.5 gives 49.168, and 1 or
    // more gives 46.599. The vertical offset is written back unchanged.
    bar->SetOffsetMin({BAR_LEFT_AT_CALM - BAR_GROWTH * Mathf::Clamp01(book->m_fTobbinRageUnit), offset.y});
}

} // namespace pb
