#pragma once
#include "Coro.h"
#include "platform/core/AsyncOperation.h"
#include <cstdint>
#include <exception>
#include <utility>

namespace pb {

// Awaitables of a timed routine.
struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
};
struct NextFrame {};
struct EndOfFrame {};

// A timed routine: a coroutine started on a behaviour with StartRoutine and
// resumed by the frame loop.
//   Routine CorFade() { for (...) { step(); co_await WaitSeconds(0.05f); } }
class Routine {
public:
    enum class Wait : uint8_t { None, NextFrame, Seconds, EndOfFrame, Async };

    struct promise_type {
        Wait wait = Wait::None;
        double waitStart = 0.0;
        float seconds = 0.0f;
        uint64_t frameStarted = 0;
        uint64_t eofEpoch = 0;
        AsyncOperation op;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        // Kept suspended at the end so that the scheduler, not the coroutine,
        // destroys the frame.
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        coro::suspend_always await_transform(WaitSeconds w);
        coro::suspend_always await_transform(NextFrame);
        coro::suspend_always await_transform(EndOfFrame);
        struct AsyncAwaiter {
            bool ready;
            bool await_ready() const noexcept { return ready; }
            void await_suspend(coro::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        AsyncAwaiter await_transform(const AsyncOperation& op);
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : m_Handle(std::exchange(o.m_Handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_Handle) m_Handle.destroy();
            m_Handle = std::exchange(o.m_Handle, {});
        }
        return *this;
    }
    ~Routine() {
        if (m_Handle) m_Handle.destroy();
    }
    Handle Release() { return std::exchange(m_Handle, {}); }

private:
    explicit Routine(Handle h) : m_Handle(h) {}
    Handle m_Handle;
};

} // namespace pb
