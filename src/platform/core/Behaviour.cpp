/*
 * Passes enabling to the World and named routines to the RoutineScheduler, with the behaviour
 * itself as part of the key.
 */
#include "Behaviour.h"
#include "platform/core/detail/World.h"
#include "platform/routine/detail/RoutineScheduler.h"

namespace pb {

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool bEnabled) {
    // With no owner yet, just the flag is stored; the World gets the behaviour when
    // AttachComponent sets one.
    if (!m_Owner) {
        m_bEnabled = bEnabled;
        return;
    }
    World::Get().SetEnabled(this, bEnabled);
}

void Behaviour::StartRoutine(std::string_view name, Routine routine) {
    if (m_bDestroying || !m_Owner || !m_Owner->IsActiveInHierarchy()) return;
    RoutineScheduler::Get().Start(this, name, std::move(routine));
}

void Behaviour::StopRoutines(std::string_view name) { RoutineScheduler::Get().Stop(this, name); }
int Behaviour::RunningRoutineCount(std::string_view name) const { return RoutineScheduler::Get().Count(this, name); }

} // namespace pb
