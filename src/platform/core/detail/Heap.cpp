/*
 * Adjusts glibc's malloc through its own tuning calls; with any other C library both functions do
 * nothing.
 */
#include "platform/core/detail/Heap.h"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pb::Heap {

void KeepLargeBlocksApart() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(LARGE_BLOCK_BYTES));
#endif
}

void GiveBackFreePages() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace pb::Heap
