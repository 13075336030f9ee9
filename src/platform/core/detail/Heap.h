#pragma once
// Internal implementation header: how the C library's allocator is set up.
//
//   Heap::KeepLargeBlocksApart(); // once, as the engine starts
#include <cstddef>

namespace pb::Heap {

// A block this large or larger gets a mapping of its own.
constexpr size_t LARGE_BLOCK_BYTES = size_t{1} << 20;

// Pictures and decoded clips are megabytes each and come and go with every
// page. glibc raises its mapping threshold to the size of each large block
// freed, after which such blocks come from the heap and leave holes there
// that it keeps: over a long read the resident size wandered by tens of
// megabytes while the memory in use stayed flat. A fixed threshold keeps each
// large block in a mapping of its own, given back to the system when freed.
// Elsewhere (another C library, the web build) nothing changes.
void KeepLargeBlocksApart();

// Gives the system back the free pages the allocator holds on to, in every
// thread's arena: the worker decodes a page's pictures and clips in its own
// arena, whose freed small blocks otherwise stay resident. Costs a walk of
// the heap (a millisecond or two), so it is for a page's change, not a frame.
void GiveBackFreePages();

} // namespace pb::Heap
