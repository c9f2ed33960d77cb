/*
 * Checks the shared random generator through its static calls: seeding replays a sequence, one
 * fixed seed gives fixed numbers, and ranges keep to their bounds. The generator has one state for
 * all callers and each draw moves it on, so a test that depends on particular numbers calls
 * initState first and then draws in a fixed order.
 */
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace rut {
namespace {

// Mixes the three kinds of draw so that one comparison covers them; the result holds 3 * n floats,
// 150 for n = 50. Integers this small convert to float exactly, so the cast hides no difference.
std::vector<float> draw(int n) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(Random::value());
        out.push_back(static_cast<float>(Random::range(-1000, 1000)));
        out.push_back(Random::range(-5.0f, 5.0f));
    }
    return out;
}

TEST(coreRandom, InitStateMakesSequencesRepeat) {
    Random::initState(1234);
    const auto first = draw(50);
    Random::initState(1234);
    EXPECT_EQ(draw(50), first);
    Random::initState(1235);
    EXPECT_NE(draw(50), first);
}

// Replays and seeded worlds depend on these staying the same on every build and toolchain.
TEST(coreRandom, SeededSequenceIsPinned) {
    Random::initState(2024);
    const int ints[] = {974, 969, 181, 714};
    for (const int expected : ints) EXPECT_EQ(Random::range(0, 1000), expected);
    EXPECT_FLOAT_EQ(Random::value(), 0.00619430048f);
    EXPECT_FLOAT_EQ(Random::range(-10.0f, 10.0f), -7.19586945f);
}

TEST(coreRandom, IntRangeIsHalfOpenAndCoversEveryValue) {
    struct Case {
        int lo, hi;
    };
    // The count check subtracts lo from hi as ints, so the cases at the limits stay two wide:
    // INT_MAX - (INT_MAX - 2) = 2.
    const Case cases[] = {{0, 3}, {-3, 0}, {5, 6}, {-2, 2}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 2}};
    Random::initState(7);
    for (const auto& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 500; ++i) {
            const int v = Random::range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo)) << c.lo << ".." << c.hi;
    }
    for (int i = 0; i < 1000; ++i) {
        // This span is 2^32 - 1 wide, more than an int can hold.
        const int v = Random::range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(coreRandom, EmptyRangesReturnTheMinimum) {
    EXPECT_EQ(Random::range(4, 4), 4);
    // With the bounds reversed the first argument comes back, not the smaller one.
    EXPECT_EQ(Random::range(9, 2), 9);
    EXPECT_EQ(Random::range(2.5f, 2.5f), 2.5f);
}

TEST(coreRandom, FloatRangeStaysInsideInclusiveBounds) {
    Random::initState(99);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const float v = Random::range(-2.0f, 3.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 3.0f);
        const float u = Random::value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    for (int i = 0; i < 100; ++i) {
        // The width, 6e38, is above the largest float, about 3.4e38, so computing hi - lo in float
        // would give infinity and fail these bounds.
        const float v = Random::range(-3e38f, 3e38f);
        ASSERT_GE(v, -3e38f);
        ASSERT_LE(v, 3e38f);
    }
    // Draws spread across the whole interval rather than clustering.
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

}  // namespace
}  // namespace rut
