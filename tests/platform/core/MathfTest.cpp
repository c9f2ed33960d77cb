/*
 * Runs tables of inputs through the scalar helpers for angles, wrapping and conversion to integer.
 * The rows concentrate on the places where such functions tend to slip: range ends, negative
 * input, the 0/360 seam and values too large for the result type. Angle results that may differ by
 * whole turns are compared through deltaAngle, which has its own test first.
 */
#include "platform/core/Mathf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace rut {
namespace {

struct Case2 {
    float a, b, expected;
};

// The range is open at -180 and closed at 180, so a half turn comes out as +180 from either side:
// 0 to -180 gives 180. From 0 to 190 the short way is back, -170.
TEST(coreMathf, DeltaAngleIsShortestSignedDifference) {
    const Case2 cases[] = {
        {0, 90, 90},    {90, 0, -90},   {350, 10, 20}, {10, 350, -20},     {0, 180, 180},
        {0, -180, 180}, {180, 0, 180},  {0, 540, 180}, {-30, 30, 60},      {720, 10, 10},
        {0, -190, 170}, {0, 190, -170}, {45, 45, 0},   {-1e-5f, 0, 1e-5f}, {0, 360, 0},
    };
    for (const auto& c : cases) {
        const float d = Mathf::deltaAngle(c.a, c.b);
        EXPECT_NEAR(d, c.expected, 1e-4f) << c.a << " -> " << c.b;
        EXPECT_GT(d, -180.0f);
        EXPECT_LE(d, 180.0f);
    }
}

// The row -1e-5 mod 360 is the delicate one. Adding 360 rounds to 360 itself in float, which the
// strict upper bound forbids, so the answer has to be about 0.
TEST(coreMathf, RepeatWrapsIntoHalfOpenRange) {
    const Case2 cases[] = {
        {0, 3, 0},        {1, 3, 1},      {3, 3, 0},       {4.5f, 3, 1.5f},  {-1, 3, 2},    {-3, 3, 0},
        {-4.5f, 3, 1.5f}, {370, 360, 10}, {-10, 360, 350}, {-1e-5f, 360, 0}, {720, 360, 0},
    };
    for (const auto& c : cases) {
        const float r = Mathf::repeat(c.a, c.b);
        EXPECT_GE(r, 0.0f) << c.a << " mod " << c.b;
        EXPECT_LT(r, c.b) << c.a << " mod " << c.b;
        EXPECT_NEAR(r, c.expected, 1e-4f) << c.a << " mod " << c.b;
    }
}

// The period is twice the length. With length 2, 6.5 wraps to 2.5 and reflects to 1.5, and -1
// wraps to 3 and reflects to 1.
TEST(coreMathf, PingPongBouncesBetweenZeroAndLength) {
    const Case2 cases[] = {
        {0, 2, 0}, {0.5f, 2, 0.5f}, {2, 2, 2},  {3, 2, 1},       {4, 2, 0},
        {5, 2, 1}, {-1, 2, 1},      {-3, 2, 1}, {6.5f, 2, 1.5f},
    };
    for (const auto& c : cases) EXPECT_NEAR(Mathf::pingPong(c.a, c.b), c.expected, 1e-5f) << c.a;
}

TEST(coreMathf, MoveTowardsAngleTakesShortWayAndStops) {
    struct Case {
        float current, target, maxDelta, expected;
    };
    const Case cases[] = {
        {0, 90, 10, 10},   {0, -90, 10, -10}, {350, 10, 5, 355}, {10, 350, 5, 5}, {0, 5, 10, 5},
        {350, 10, 30, 10}, {0, 180, 30, 30},  {0, 90, 0, 0},     {90, 90, 5, 90},
    };
    for (const auto& c : cases) {
        // Compared modulo a full turn, so 355 and -5 both pass. From 350 to 10 only 20 degrees
        // remain, so a step of 30 stops on the target.
        EXPECT_NEAR(Mathf::deltaAngle(Mathf::moveTowardsAngle(c.current, c.target, c.maxDelta), c.expected),
                    0, 1e-4f)
            << c.current << " -> " << c.target << " by " << c.maxDelta;
    }
}

TEST(coreMathf, LerpAngleInterpolatesAcrossWrap) {
    EXPECT_NEAR(Mathf::deltaAngle(Mathf::lerpAngle(350, 10, 0.5f), 0), 0, 1e-4f);
    EXPECT_NEAR(Mathf::deltaAngle(Mathf::lerpAngle(10, 350, 0.25f), 5), 0, 1e-4f);
    // The factor is clamped to 1; unclamped, 2 would give 180.
    EXPECT_NEAR(Mathf::deltaAngle(Mathf::lerpAngle(0, 90, 2.0f), 90), 0, 1e-4f);
}

// Converting an out-of-range float or NaN with a plain cast is undefined in C++, so the function
// must settle these cases itself: large values and infinities go to the nearest limit and NaN to
// 0.
TEST(coreMathf, TruncToIntTruncatesTowardZeroAndSaturates) {
    struct Case {
        float v;
        int32_t expected;
    };
    constexpr auto kMax = std::numeric_limits<int32_t>::max();
    constexpr auto kMin = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {0.0f, 0},
        {2.9f, 2},
        {-2.9f, -2},
        {1e9f, 1000000000},
        {3e9f, kMax},
        {-3e9f, kMin},
        {std::numeric_limits<float>::infinity(), kMax},
        {-std::numeric_limits<float>::infinity(), kMin},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Mathf::truncToInt(c.v), c.expected) << c.v;
}

}  // namespace
}  // namespace rut
