/*
 * Prints the broken invariant to stderr and flushes it before aborting, because abort need not
 * flush streams.
 */
#include "platform/core/Assert.h"
#include <cstdio>
#include <cstdlib>

namespace pb {

void AssertFailed(const char* file, int line, const char* condition, const char* why) {
    std::fprintf(stderr, "%s:%d: engine invariant broken: %s (%s)\n", file, line, why, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace pb
