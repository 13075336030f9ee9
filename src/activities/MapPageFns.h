#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class NarrationContainer;

// The map page's part in its own scene: the alternative narrations with their
// texts, and the page's hooks, each handed on to Map.
class MapPageFns : public Behaviour {
public:
    static inline Ref<MapPageFns> g_Inst;
    static void Reflect(TypeBuilder<MapPageFns>& t);
    void Awake() override;
    void OnDestroy() override;

    void InitFn();
    void PostPageTurnFn();
    void UnloadFn();

    // Authored.
    Ref<NarrationContainer> m_NarrationElements;
};

} // namespace pb
