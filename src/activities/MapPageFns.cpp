#include "activities/MapPageFns.h"
#include "activities/Map.h"
#include "narration/NarrationContainer.h"
#include "platform/data/Reflect.h"

namespace pb {

void MapPageFns::Reflect(TypeBuilder<MapPageFns>& t) {
    t.Field("m_NarrationElements", &MapPageFns::m_NarrationElements)
        .Method("InitFn", &MapPageFns::InitFn)
        .Method("PostPageTurnFn", &MapPageFns::PostPageTurnFn)
        .Method("UnloadFn", &MapPageFns::UnloadFn);
}
PB_REGISTER_TYPE(MapPageFns)

void MapPageFns::Awake() { BindInstance(g_Inst, this); }

void MapPageFns::OnDestroy() { ReleaseInstance(g_Inst, this); }

void MapPageFns::InitFn() {
    if (Map* m = Map::g_Inst.Get()) m->InitPage();
}

void MapPageFns::PostPageTurnFn() {
    if (Map* m = Map::g_Inst.Get()) m->StartPageAfterPageTurn();
}

void MapPageFns::UnloadFn() {
    if (Map* m = Map::g_Inst.Get()) m->UnloadPage();
}

} // namespace pb
