#pragma once
#include <cstdint>

namespace pb::sfx {

// The noise of every recipe comes from here, so that a recipe renders to the
// same bytes on every run and every machine (the standard distributions are
// free to differ between libraries).
class Rng {
public:
    explicit Rng(uint64_t seed = 1);
    uint64_t NextU64();
    // Uniform in [0, 1).
    double Unit();
    // Uniform in [-1, 1).
    double Signed() { return 2.0 * Unit() - 1.0; }
    // A seed for a part of a recipe, derived from the recipe's seed and the
    // part's numbers, so that adding a layer does not change the others.
    static uint64_t Mix(uint64_t seed, uint64_t a, uint64_t b = 0);

private:
    uint64_t m_State;
};

} // namespace pb::sfx
