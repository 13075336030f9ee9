#pragma once
// The one place that knows where the coroutine library lives: libc++ 13 (web
// builds) still ships it under <experimental/coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
namespace pb::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace pb::coro
#else
#include <experimental/coroutine>
namespace pb::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace pb::coro
#endif
