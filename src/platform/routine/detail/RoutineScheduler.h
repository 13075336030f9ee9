#pragma once
// Internal implementation header: book code includes the public headers of
// platform/routine/ instead (see src/platform/README.md).
#include "platform/routine/Routine.h"
#include <string>
#include <string_view>
#include <vector>

namespace pb {

class Behaviour;

// Owns every running routine. Frame-loop side: ResumeFrame after the updates
// (frame waits, elapsed second waits, finished operations), ResumeEndOfFrame
// after the late updates.
class RoutineScheduler {
public:
    static RoutineScheduler& Get();

    void Start(Behaviour* owner, std::string_view name, Routine routine);
    void Stop(const Behaviour* owner, std::string_view name);
    void StopAll(const Behaviour* owner);
    int Count(const Behaviour* owner, std::string_view name) const;

    void ResumeFrame();
    void ResumeEndOfFrame();
    // Drops finished records; between frames.
    void Compact();
    void Reset();
    uint64_t EndOfFrameEpoch() const { return m_EofEpoch; }

private:
    struct Record {
        Routine::Handle handle;
        const Behaviour* owner = nullptr;
        std::string name;
        bool running = false;
        bool cancelled = false;
        bool dead = false;
    };
    void Step(size_t index);
    void Kill(Record& r);
    // Stop and StopAll: the owner's routines of one name, or all of them.
    void StopMatching(const Behaviour* owner, const std::string_view* name);
    bool Ready(const Record& r, bool endOfFrame) const;

    std::vector<Record> m_Records;
    uint64_t m_EofEpoch = 0;
    bool m_bNeedsCompact = false;
};

} // namespace pb
