/*
 * Connects the map page's scene to Map: the three hooks are passed on, and do nothing while Map
 * has no instance. Traffic also runs the other way, since Map::InitPage reads m_NarrationElements
 * through g_Inst. Awake therefore has to bind the instance before InitFn runs, or no element is
 * chosen.
 */
#include "activities/MapPageFns.h"
#include "activities/Map.h"
#include "narration/NarrationContainer.h"
#include "platform/data/Reflect.h"

namespace pb {

void MapPageFns::Reflect(TypeBuilder<MapPageFns>& t) {
    t.Describe("The map page's hook targets (in its scene), forwarding to Map")
        .Field("m_NarrationElements", &MapPageFns::m_NarrationElements,
               "The map's passages by the number of places visited")
        .Method("InitFn", &MapPageFns::InitFn, "The init hook")
        .Method("PostPageTurnFn", &MapPageFns::PostPageTurnFn, "The post-turn hook")
        .Method("UnloadFn", &MapPageFns::UnloadFn, "The unload hook");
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
