// The render tests' allocation counter, built into this test executable too.
#include "render/AllocationCounter.cpp"
