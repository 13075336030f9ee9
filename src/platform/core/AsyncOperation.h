#pragma once
#include <memory>

namespace pb {

struct AsyncOpState {
    bool done = false;
    bool failed = false;
    bool retryable = false; // failed for a passing reason (a download): asking again may succeed
};

// Result of an operation that completes over later frames (a scene load, an
// unload, an asset release). Copies share the same state; a routine can
// co_await it.
class AsyncOperation {
public:
    AsyncOperation() = default;
    explicit AsyncOperation(std::shared_ptr<AsyncOpState> s) : m_State(std::move(s)) {}
    static AsyncOperation Make() { return AsyncOperation(std::make_shared<AsyncOpState>()); }

    bool IsValid() const { return m_State != nullptr; }
    bool IsDone() const { return m_State && m_State->done; }
    bool HasFailed() const { return m_State && m_State->failed; }
    bool IsRetryable() const { return m_State && m_State->failed && m_State->retryable; }
    void Complete(bool bFailed = false, bool bRetryable = false) const {
        if (!m_State) return;
        m_State->failed = bFailed;
        m_State->retryable = bFailed && bRetryable;
        m_State->done = true;
    }
    const std::shared_ptr<AsyncOpState>& State() const { return m_State; }

private:
    std::shared_ptr<AsyncOpState> m_State;
};

} // namespace pb
