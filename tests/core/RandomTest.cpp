// The seedable random numbers: ranges as the book relies on them, and repeats.
#include "platform/math/Random.h"
#include <gtest/gtest.h>
#include <vector>

namespace pb {
namespace {

// Draws 10000 integers and floats from one seeded generator to check their bounds, then seeds it
// again to compare sequences; Seed resets the state that later draws share.
TEST(RandomTest, IntegersAreHalfOpenFloatsClosedAndASeedRepeats) {
    Random::Seed(7);
    // Bounds alone would pass if Range(0, 3) gave 1 every time; these flags demand that 0 and 2
    // both turn up.
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 10000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3) << "the upper end is never drawn";
        sawLow = sawLow || v == 0;
        sawHigh = sawHigh || v == 2;
        float f = Random::Range(0.95f, 1.05f);
        ASSERT_GE(f, 0.95f);
        ASSERT_LE(f, 1.05f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its start";
    std::vector<uint32_t> a, b;
    Random::Seed(42);
    for (int i = 0; i < 8; ++i) a.push_back(Random::NextU32());
    Random::Seed(42);
    for (int i = 0; i < 8; ++i) b.push_back(Random::NextU32());
    EXPECT_EQ(a, b);
    Random::Seed(43);
    EXPECT_NE(Random::NextU32(), a[0]);
}

} // namespace
} // namespace pb
