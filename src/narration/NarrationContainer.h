#pragma once
#include "narration/NarrationElement.h"
#include "platform/core/Ref.h"
#include <vector>

namespace pb {

// The elements of a page's narration in reading order. An empty entry still
// counts in the length.
class NarrationContainer : public Behaviour {
public:
    static void Reflect(TypeBuilder<NarrationContainer>& t);
    int Count() const { return static_cast<int>(m_Elements.size()); }
    NarrationElement* At(int i) const {
        return i >= 0 && i < Count() ? m_Elements[static_cast<size_t>(i)].Get() : nullptr;
    }

    // Authored.
    std::vector<Ref<NarrationElement>> m_Elements;
};

} // namespace pb
