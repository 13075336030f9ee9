/*
 * Keeps coroutines in a list of records and resumes them when the wait stored in their promise is
 * over. A co_await goes through an await_transform, which writes down what is awaited and from
 * when; Ready later reads that back in the two resume passes, and Step runs the routine to its
 * next suspension. Kill frees a coroutine frame but leaves its record marked dead, so indices stay
 * valid until Compact removes it between frames.
 */
#include "platform/routine/detail/RoutineScheduler.h"
#include "platform/core/Assert.h"
#include "platform/core/Time.h"

namespace pb {

// A waited time counts as reached when it is within this of the target, so
// that 0.05 s of 1/60 s frames resumes on the third frame, not the fourth.
static constexpr double kTimeEpsilon = 1e-6;

coro::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    wait = Wait::Seconds;
    seconds = w.seconds;
    waitStart = Time::TimeAsDouble();
    frameStarted = Time::FrameCount();
    return {};
}

coro::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = Wait::NextFrame;
    frameStarted = Time::FrameCount();
    return {};
}

coro::suspend_always Routine::promise_type::await_transform(EndOfFrame) {
    wait = Wait::EndOfFrame;
    eofEpoch = RoutineScheduler::Get().EndOfFrameEpoch();
    return {};
}

// An operation that is invalid or already done does not suspend the routine: it runs on within the
// same step.
Routine::promise_type::AsyncAwaiter Routine::promise_type::await_transform(const AsyncOperation& o) {
    if (!o.IsValid() || o.IsDone()) return {true};
    wait = Wait::Async;
    op = o;
    frameStarted = Time::FrameCount();
    return {false};
}

RoutineScheduler& RoutineScheduler::Get() {
    static RoutineScheduler s;
    return s;
}

// Takes the handle out of the Routine, whose destructor would otherwise destroy the frame. The
// first step runs before Start returns.
void RoutineScheduler::Start(Behaviour* owner, std::string_view name, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    m_Records.push_back(Record{h, owner, std::string(name)});
    Step(m_Records.size() - 1);
}

void RoutineScheduler::Kill(Record& r) {
    if (r.dead) return;
    r.dead = true;
    m_bNeedsCompact = true;
    if (r.handle) {
        // The record is dead and its handle cleared before the frame goes, so a local's destructor
        // that stops the same routine cannot destroy it twice.
        Routine::Handle h = r.handle;
        r.handle = {};
        h.destroy();
    }
}

void RoutineScheduler::Step(size_t index) {
    PB_ASSERT(index < m_Records.size(), "routine index out of range");
    Routine::Handle h = m_Records[index].handle;
    m_Records[index].running = true;
    // With the wait at None, Ready answers false until the routine awaits something again.
    h.promise().wait = Routine::Wait::None;
    h.promise().op = AsyncOperation();
    h.resume();
    // The vector may have grown while the routine ran: index again.
    Record& r = m_Records[index];
    r.running = false;
    if (r.cancelled || h.done()) Kill(r);
}

bool RoutineScheduler::Ready(const Record& r, bool endOfFrame) const {
    if (r.dead || r.running || !r.handle) return false;
    const auto& p = r.handle.promise();
    // An awaiting routine notes the current epoch and the pass raises it first. Noted at 4, it
    // resumes in pass 5; awaiting again there it notes 5, and 5 < 5 holds it until pass 6.
    if (endOfFrame) return p.wait == Routine::Wait::EndOfFrame && p.eofEpoch < m_EofEpoch;
    switch (p.wait) {
    case Routine::Wait::NextFrame:
        return Time::FrameCount() > p.frameStarted;
    case Routine::Wait::Seconds:
        // The frame test makes even a wait of 0 seconds last until a later frame.
        return Time::FrameCount() > p.frameStarted &&
               Time::TimeAsDouble() - p.waitStart + kTimeEpsilon >= static_cast<double>(p.seconds);
    case Routine::Wait::Async:
        return p.op.IsDone();
    default:
        return false;
    }
}

void RoutineScheduler::ResumeFrame() {
    // Routines started during this pass have already run their first step.
    const size_t n = m_Records.size();
    for (size_t i = 0; i < n; ++i)
        if (Ready(m_Records[i], false)) Step(i);
}

void RoutineScheduler::ResumeEndOfFrame() {
    ++m_EofEpoch;
    const size_t n = m_Records.size();
    for (size_t i = 0; i < n; ++i)
        if (Ready(m_Records[i], true)) Step(i);
}

void RoutineScheduler::Stop(const Behaviour* owner, std::string_view name) { StopMatching(owner, &name); }

void RoutineScheduler::StopAll(const Behaviour* owner) { StopMatching(owner, nullptr); }

void RoutineScheduler::StopMatching(const Behaviour* owner, const std::string_view* name) {
    for (auto& r : m_Records) {
        if (r.dead || r.owner != owner || (name && r.name != *name)) continue;
        // A routine on the stack (it stopped itself or its owner) cannot be
        // destroyed under its own feet: it ends when it next yields.
        if (r.running) r.cancelled = true;
        else Kill(r);
    }
}

int RoutineScheduler::Count(const Behaviour* owner, std::string_view name) const {
    int n = 0;
    // A routine cancelled while running counts as gone, though its frame lives until it next
    // suspends.
    for (auto& r : m_Records)
        if (!r.dead && !r.cancelled && r.owner == owner && r.name == name) ++n;
    return n;
}

// Slides live records down in their order. It moves indices, so it must not run inside a step or a
// resume pass.
void RoutineScheduler::Compact() {
    if (!m_bNeedsCompact) return;
    size_t w = 0;
    for (size_t i = 0; i < m_Records.size(); ++i) {
        if (m_Records[i].dead) continue;
        if (w != i) m_Records[w] = std::move(m_Records[i]);
        ++w;
    }
    m_Records.resize(w);
    m_bNeedsCompact = false;
}

void RoutineScheduler::Reset() {
    for (auto& r : m_Records) Kill(r);
    m_Records.clear();
    m_EofEpoch = 0;
    m_bNeedsCompact = false;
}

} // namespace pb
