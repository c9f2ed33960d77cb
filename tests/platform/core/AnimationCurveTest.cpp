/*
 * Samples keyframe curves at chosen times and compares the results with values worked out by hand.
 * The curves come from the factory functions, from key lists or from keys added one at a time, and
 * most comparisons go through expectSamples. Between keys the expected shape is a cubic set by the
 * end values and slopes. Outside the keys it depends on the two wrap modes, which are set on the
 * finished curve before it is evaluated.
 */
#include "platform/core/AnimationCurve.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <vector>

namespace rut {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Sample {
    float time, value;
};

void expectSamples(const AnimationCurve& curve, std::initializer_list<Sample> samples) {
    for (const auto& s : samples) EXPECT_NEAR(curve.evaluate(s.time), s.value, 1e-4f) << "t=" << s.time;
}

TEST(coreAnimationCurve, LinearIsStraightAndClampsOutside) {
    const AnimationCurve c = AnimationCurve::linear(1, 2, 5, 10);
    expectSamples(c, {{1, 2}, {2, 4}, {3, 6}, {4.5f, 9}, {5, 10}, {0, 2}, {-100, 2}, {6, 10}, {1e6f, 10}});
}

// Keys read as time, value, slope in, slope out. The first segment leaves 0 with slope 3 and
// reaches 2 with slope -2 after 2 units: at u = 2 the cubic gives 6 - 2 - 2 = 2 and its slope is 3
// - 2 - 3 = -2.
TEST(coreAnimationCurve, HermiteSegmentsMatchClosedFormCubics) {
    // Cubics solved by hand from each segment's end values and slopes.
    const auto first = [](float t) {
        const float u = t - 1;
        return 3 * u - 0.5f * u * u - 0.25f * u * u * u;
    };
    const auto second = [](float t) {
        const float u = t - 3;
        return 2 + u - 8 * u * u + 5 * u * u * u;
    };
    const AnimationCurve c({{1, 0, 0, 3}, {3, 2, -2, 1}, {4, 0, 0, 0}});
    // The steps are powers of two, so t stays exact and the loop really lands on the closing key.
    for (float t = 1; t <= 3; t += 0.125f) EXPECT_NEAR(c.evaluate(t), first(t), 1e-4f) << "t=" << t;
    for (float t = 3; t <= 4; t += 0.0625f) EXPECT_NEAR(c.evaluate(t), second(t), 1e-4f) << "t=" << t;

    const AnimationCurve single({{0, 1, 0, 2}, {2, 5, -1, 0}});
    for (float t = 0; t <= 2; t += 0.25f)
        EXPECT_NEAR(single.evaluate(t), 1 + 2 * t + 1.5f * t * t - 0.75f * t * t * t, 1e-4f) << "t=" << t;
}

TEST(coreAnimationCurve, EaseInOutIsSmoothStep) {
    const AnimationCurve c = AnimationCurve::easeInOut(0, 10, 2, 20);
    for (float t = 0; t <= 2; t += 0.25f) {
        const float s = t / 2;
        EXPECT_NEAR(c.evaluate(t), 10 + 10 * (3 * s * s - 2 * s * s * s), 1e-4f) << "t=" << t;
    }
}

TEST(coreAnimationCurve, DegenerateCurves) {
    EXPECT_EQ(AnimationCurve().evaluate(3), 0.0f);
    AnimationCurve one;
    one.addKey(2, 7);
    // One key spans no time, so looping has no period to wrap by; the key's value must still come
    // back.
    one.postWrap = CurveWrap::Loop;
    expectSamples(one, {{-5, 7}, {2, 7}, {9, 7}});
    expectSamples(AnimationCurve::constant(0, 4, 3), {{-1, 3}, {2, 3}, {5, 3}});
}

// Wrapping works on the offset from the first key, with a span of 2 and a slope of 4. For Loop,
// time 0.5 is offset -0.5, which wraps to 1.5 and gives 6. For PingPong, time 3.5 is offset 2.5,
// which reflects to 1.5 and also gives 6. The mixed rows show that each side follows its own mode.
TEST(coreAnimationCurve, WrapModesOutsideTheKeys) {
    struct Case {
        CurveWrap pre, post;
        std::vector<Sample> samples;
    };
    // The base curve runs 0 -> 8 over times 1 -> 3.
    const Case cases[] = {
        {CurveWrap::Clamp, CurveWrap::Clamp, {{0, 0}, {-7, 0}, {4, 8}, {30, 8}}},
        {CurveWrap::Loop, CurveWrap::Loop, {{3.5f, 2}, {4, 4}, {5.5f, 2}, {0.5f, 6}, {-1, 0}, {-1.5f, 6}}},
        {CurveWrap::PingPong,
         CurveWrap::PingPong,
         {{3.5f, 6}, {4, 4}, {5, 0}, {5.5f, 2}, {7, 8}, {0.5f, 2}, {0, 4}, {-1, 8}}},
        {CurveWrap::Clamp, CurveWrap::Loop, {{0, 0}, {4, 4}}},
        {CurveWrap::PingPong, CurveWrap::Clamp, {{0, 4}, {4, 8}}},
    };
    for (const auto& c : cases) {
        AnimationCurve curve = AnimationCurve::linear(1, 0, 3, 8);
        curve.preWrap = c.pre;
        curve.postWrap = c.post;
        for (const auto& s : c.samples) {
            EXPECT_NEAR(curve.evaluate(s.time), s.value, 1e-4f)
                << "t=" << s.time << " pre=" << static_cast<int>(c.pre)
                << " post=" << static_cast<int>(c.post);
        }
    }
}

TEST(coreAnimationCurve, KeysAddedOutOfOrderAreSorted) {
    AnimationCurve c;
    EXPECT_EQ(c.addKey(2, 20), 0);
    // The returned index is the place after sorting, so time 0 goes in front of the existing key
    // and also reports 0.
    EXPECT_EQ(c.addKey(0, 0), 0);
    EXPECT_EQ(c.addKey(1, 10), 1);
    EXPECT_EQ(c.addKey(Keyframe{3, 30}), 3);
    ASSERT_EQ(c.length(), 4);
    for (int i = 0; i < c.length(); ++i) EXPECT_EQ(c.keys[i].time, static_cast<float>(i));
    expectSamples(c, {{0, 0}, {1, 10}, {2, 20}, {3, 30}});

    const AnimationCurve fromVector({{2, 20}, {0, 0}, {1, 10}});
    ASSERT_EQ(fromVector.length(), 3);
    expectSamples(fromVector, {{0, 0}, {1, 10}, {2, 20}});
}

TEST(coreAnimationCurve, InfiniteTangentHoldsThenSteps) {
    const AnimationCurve out({{0, 1, 0, kInf}, {1, 5, 0, 0}, {2, 0, 0, 0}});
    expectSamples(out, {{0, 1}, {0.5f, 1}, {0.999f, 1}, {1, 5}});
    // The infinite slope affects just the segment it borders; the next one has finite slopes and
    // blends from 5 down to 0.
    EXPECT_GT(out.evaluate(1.5f), 0.0f);
    EXPECT_LT(out.evaluate(1.5f), 5.0f);
    // An infinite incoming slope on the right-hand key holds the segment too, and its sign does
    // not matter.
    const AnimationCurve in({{0, 1, 0, 0}, {1, 5, -kInf, 0}});
    expectSamples(in, {{0.5f, 1}, {1, 5}});
}

}  // namespace
}  // namespace rut
