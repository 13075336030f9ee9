#include "support/AllocationCounter.h"

#include <SDL.h>

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> g_Counting{0};
std::atomic<size_t> g_Allocations{0};

// PB_ALLOC_TRACE=N prints the call stacks of the first N counted allocations
// to stderr (resolve them with addr2line), to find what a failing test caught.
int TraceBudget() {
    static const int budget = [] {
        const char* v = std::getenv("PB_ALLOC_TRACE");
        return v ? std::atoi(v) : 0;
    }();
    return budget;
}

void Trace(size_t index) {
    thread_local bool inside = false;
    if (inside || static_cast<int>(index) >= TraceBudget()) return;
    inside = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    const char header[] = "--- counted allocation\n";
    [[maybe_unused]] auto w = write(2, header, sizeof header - 1);
    backtrace_symbols_fd(frames, n, 2);
    inside = false;
}

void Note() {
    if (g_Counting.load(std::memory_order_relaxed) > 0) Trace(g_Allocations.fetch_add(1, std::memory_order_relaxed));
}

void* CountedMalloc(size_t n) {
    Note();
    return std::malloc(n);
}
void* CountedCalloc(size_t n, size_t size) {
    Note();
    return std::calloc(n, size);
}
void* CountedRealloc(void* p, size_t n) {
    Note();
    return std::realloc(p, n);
}
void CountedFree(void* p) { std::free(p); }

// SDL's memory functions can be swapped at any time here because both sets
// end in the same malloc and free.
struct InstallSdlHooks {
    InstallSdlHooks() { SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, CountedFree); }
} g_InstallSdlHooks;

// Every plain, array and nothrow form is replaced, so that whatever the
// standard library picks, allocation and release meet in malloc and free.
void* Allocate(size_t n) {
    Note();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    Note();
    return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    Note();
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace pb::test {

AllocationCounter::AllocationCounter() {
    g_Allocations = 0;
    ++g_Counting;
}
AllocationCounter::~AllocationCounter() { --g_Counting; }
size_t AllocationCounter::Count() const { return g_Allocations.load(); }

} // namespace pb::test
