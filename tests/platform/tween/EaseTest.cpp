/*
 * Pins the easing curves in two ways: known values at chosen times, and the ends every curve must
 * share. The checks only call `evaluateEase`, so they need no engine.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

namespace rut {
namespace {

TEST(tweenEase, KnownValuesHalfway) {
    struct Case {
        Ease ease;
        float atHalf;
    };
    // An In curve and its Out partner mirror each other, so their halves add up to 1: 0.2928932 +
    // 0.7071068 for sine, -0.0876975 + 1.0876975 for back. Each InOut curve crosses 0.5.
    const Case cases[] = {
        {Ease::Linear, 0.5f},          {Ease::InSine, 0.2928932f},  {Ease::OutSine, 0.7071068f},
        {Ease::InOutSine, 0.5f},       {Ease::InQuad, 0.25f},       {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},       {Ease::InCubic, 0.125f},     {Ease::OutCubic, 0.875f},
        {Ease::InQuart, 0.0625f},      {Ease::OutQuart, 0.9375f},   {Ease::InQuint, 0.03125f},
        {Ease::OutQuint, 0.96875f},    {Ease::InExpo, 0.03125f},    {Ease::OutExpo, 0.96875f},
        {Ease::InCirc, 0.1339746f},    {Ease::OutCirc, 0.8660254f}, {Ease::InBack, -0.0876975f},
        {Ease::OutBack, 1.0876975f},   {Ease::InOutBack, 0.5f},     {Ease::InElastic, -0.015625f},
        {Ease::OutElastic, 1.015625f}, {Ease::InBounce, 0.234375f}, {Ease::OutBounce, 0.765625f},
        {Ease::InOutBounce, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(evaluateEase(c.ease, 0.5f), c.atHalf, 1e-5f) << static_cast<int>(c.ease);
}

TEST(tweenEase, OutBounceLandsOnItsArcs) {
    struct Case {
        float t, value;
    };
    const Case cases[] = {{0.25f, 0.47265625f}, {1 / 2.75f, 1}, {0.75f, 0.97265625f}, {0.9f, 0.988125f}};
    for (const auto& c : cases) EXPECT_NEAR(evaluateEase(Ease::OutBounce, c.t), c.value, 1e-5f) << c.t;
}

TEST(tweenEase, EveryEaseStartsAtZeroEndsAtOneAndClampsTime) {
    // The loop takes its cases from the enum's own name table, so a newly named ease is checked
    // here without an edit, while the halfway table above needs a new row.
    for (const auto& [ease, name] : enumNames(Ease{})) {
        EXPECT_FLOAT_EQ(evaluateEase(ease, 0), 0) << name;
        EXPECT_FLOAT_EQ(evaluateEase(ease, 1), 1) << name;
        EXPECT_FLOAT_EQ(evaluateEase(ease, -0.5f), 0) << name;
        EXPECT_FLOAT_EQ(evaluateEase(ease, 2), 1) << name;
    }
}

}  // namespace
}  // namespace rut
