/*
 * Produces the program's random numbers from one state word that moves on with each draw and an
 * increment set by seeding. Integers and floats alike draw through NextU32, so they share a single
 * sequence.
 */
#include "Random.h"

namespace pb {
namespace {
uint64_t g_state = 0x853c49e6748fea9bULL;
uint64_t g_inc = 0xda3e39cb94b95bdbULL;
} // namespace

// PCG32 (O'Neill): small, fast, good enough statistics, fully deterministic.
uint32_t Random::NextU32() {
    uint64_t old = g_state;
    g_state = old * 6364136223846793005ULL + g_inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // With rot 0 the mask turns a shift by 32, which is undefined, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

void Random::Seed(uint64_t seed) {
    g_state = 0;
    g_inc = (seed << 1u) | 1u;
    NextU32();
    g_state += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
}

int Random::Range(int lo, int hi) {
    // Returns before drawing, so the sequence does not advance.
    if (hi <= lo) return lo;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
    return lo + static_cast<int>(NextU32() % span);
}

float Random::Value() { return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1); }
float Random::Value01Exclusive() { return static_cast<float>(NextU32() >> 8) / static_cast<float>(1u << 24); }
float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

} // namespace pb
