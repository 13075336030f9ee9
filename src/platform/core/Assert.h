#pragma once
// Invariants of the engine's own code, checked in debug and sanitizer builds:
//
//   PB_ASSERT(index < m_Records.size(), "routine index out of range");
//
// A failed one names the file, the line, the condition and the reason, then
// aborts, so a test or a debugger stops at the fault rather than at whatever it
// corrupts later. Release builds compile the check away. Only for programmer
// errors: anything content can cause is reported (ContentErrors, the log) and
// the book goes on.

namespace pb {
[[noreturn]] void AssertFailed(const char* file, int line, const char* condition, const char* why);
} // namespace pb

#ifdef NDEBUG
#define PB_ASSERT(condition, why) ((void)0)
#else
#define PB_ASSERT(condition, why) ((condition) ? (void)0 : ::pb::AssertFailed(__FILE__, __LINE__, #condition, why))
#endif
