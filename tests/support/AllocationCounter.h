#pragma once
// Counts heap allocations made by C++ code and by SDL (and its add-on
// libraries, which allocate through SDL_malloc) while a scope is open, to show
// that a steady frame allocates nothing.
#include <cstddef>

namespace pb::test {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    size_t Count() const;
};

} // namespace pb::test
