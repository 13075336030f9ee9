#pragma once
#include <cstdint>

namespace pb {

// Seedable generator shared by the whole program (one thread). Headless runs
// seed it from --seed so that they repeat exactly.
class Random {
public:
    static void Seed(uint64_t seed);
    // Integer in [lo, hi); lo when the range is empty.
    static int Range(int lo, int hi);
    // Float in [lo, hi], both ends reachable.
    static float Range(float lo, float hi);
    // Float in [0, 1].
    static float Value();
    // Float in [0, 1).
    static float Value01Exclusive();
    static uint32_t NextU32();
};

} // namespace pb
