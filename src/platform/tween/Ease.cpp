/*
 * Turns linear progress into eased progress with a formula for the chosen curve; nothing is kept
 * between calls. evaluateEase() clamps its input and then picks the curve. A family is built on
 * one base curve: the out form is the in form turned about the centre, 1 - in(1 - t), and inOut()
 * joins two half-size copies for the in-out form. Bounce goes the other way, with outBounce() as
 * the base and the in form derived from it.
 */
#include "platform/tween/Ease.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Mathf.h"

namespace rut {
namespace {

// With 1.70158 the in curve dips to about -0.1, near t = 0.42, before it rises; a larger constant
// dips further.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 0.3f;

// Four parabolic arcs of the same curvature, n = d * d, which makes neighbouring arcs meet at
// height 1. The first gets there at t = 1 / 2.75, about 0.364; the second has its low point of
// 0.75 at 1.5 / d and is back at 0.25 + 0.75 = 1 when t = 2 / d. Changing n or d alone breaks the
// joins.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float inElastic(float t) {
    // The formula below gives about -0.0005 at 0, so both ends are returned outright.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    const float s = kElasticPeriod / 4.0f;
    return -std::exp2(10.0f * (t - 1.0f)) * std::sin((t - 1.0f - s) * (2.0f * Mathf::PI) / kElasticPeriod);
}

// The in-out form of an ease: the in half, then the out half mirrored.
template <class In>
float inOut(float t, In in) {
    // With a square, t = 0.25 gives 0.25 * 0.5 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875. The
    // halves meet at 0.5 only because in(1) is 1.
    return t < 0.5f ? in(2.0f * t) * 0.5f : 1.0f - in(2.0f - 2.0f * t) * 0.5f;
}

float power(float t, int n) {
    float r = 1.0f;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

}  // namespace

float evaluateEase(Ease ease, float t) {
    t = Mathf::clamp01(t);
    const auto inPow = [](int n) { return [n](float x) { return power(x, n); }; };
    const auto outPow = [](float x, int n) { return 1.0f - power(1.0f - x, n); };
    const auto inSine = [](float x) { return 1.0f - std::cos(x * Mathf::PI * 0.5f); };
    // Exact at 0 so a tween that has not moved yet sits at its start value.
    const auto inExpo = [](float x) { return x <= 0.0f ? 0.0f : std::exp2(10.0f * (x - 1.0f)); };
    // max() keeps the argument of sqrt() from going below zero, where the result would be NaN.
    const auto inCirc = [](float x) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - x * x)); };
    const auto inBack = [](float x) { return x * x * ((kBack + 1.0f) * x - kBack); };
    const auto inBounce = [](float x) { return 1.0f - outBounce(1.0f - x); };
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return inSine(t);
        case Ease::OutSine:
            return std::sin(t * Mathf::PI * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(t * Mathf::PI));
        case Ease::InQuad:
            return power(t, 2);
        case Ease::OutQuad:
            return outPow(t, 2);
        case Ease::InOutQuad:
            return inOut(t, inPow(2));
        case Ease::InCubic:
            return power(t, 3);
        case Ease::OutCubic:
            return outPow(t, 3);
        case Ease::InOutCubic:
            return inOut(t, inPow(3));
        case Ease::InQuart:
            return power(t, 4);
        case Ease::OutQuart:
            return outPow(t, 4);
        case Ease::InOutQuart:
            return inOut(t, inPow(4));
        case Ease::InQuint:
            return power(t, 5);
        case Ease::OutQuint:
            return outPow(t, 5);
        case Ease::InOutQuint:
            return inOut(t, inPow(5));
        case Ease::InExpo:
            return inExpo(t);
        case Ease::OutExpo:
            // At t = 1 this uses the exact 0 of inExpo, so the curve ends on exactly 1.
            return 1.0f - inExpo(1.0f - t);
        case Ease::InOutExpo:
            return inOut(t, inExpo);
        case Ease::InCirc:
            return inCirc(t);
        case Ease::OutCirc:
            return 1.0f - inCirc(1.0f - t);
        case Ease::InOutCirc:
            return inOut(t, inCirc);
        case Ease::InBack:
            return inBack(t);
        case Ease::OutBack:
            return 1.0f - inBack(1.0f - t);
        case Ease::InOutBack: {
            // Back's in-out form overshoots by its own, larger constant.
            const auto in = [](float x) { return x * x * ((kBackInOut + 1.0f) * x - kBackInOut); };
            return inOut(t, in);
        }
        case Ease::InElastic:
            return inElastic(t);
        case Ease::OutElastic:
            return 1.0f - inElastic(1.0f - t);
        case Ease::InOutElastic:
            return inOut(t, inElastic);
        case Ease::InBounce:
            return inBounce(t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            return inOut(t, inBounce);
    }
    // Reached only by a value outside the enumerators, which then runs linearly.
    return t;
}

namespace {
// A new ease needs a row here as well as a case in evaluateEase().
const std::pair<Ease, const char*> kEaseNames[] = {
    {Ease::Linear, "linear"},           {Ease::InSine, "inSine"},
    {Ease::OutSine, "outSine"},         {Ease::InOutSine, "inOutSine"},
    {Ease::InQuad, "inQuad"},           {Ease::OutQuad, "outQuad"},
    {Ease::InOutQuad, "inOutQuad"},     {Ease::InCubic, "inCubic"},
    {Ease::OutCubic, "outCubic"},       {Ease::InOutCubic, "inOutCubic"},
    {Ease::InQuart, "inQuart"},         {Ease::OutQuart, "outQuart"},
    {Ease::InOutQuart, "inOutQuart"},   {Ease::InQuint, "inQuint"},
    {Ease::OutQuint, "outQuint"},       {Ease::InOutQuint, "inOutQuint"},
    {Ease::InExpo, "inExpo"},           {Ease::OutExpo, "outExpo"},
    {Ease::InOutExpo, "inOutExpo"},     {Ease::InCirc, "inCirc"},
    {Ease::OutCirc, "outCirc"},         {Ease::InOutCirc, "inOutCirc"},
    {Ease::InBack, "inBack"},           {Ease::OutBack, "outBack"},
    {Ease::InOutBack, "inOutBack"},     {Ease::InElastic, "inElastic"},
    {Ease::OutElastic, "outElastic"},   {Ease::InOutElastic, "inOutElastic"},
    {Ease::InBounce, "inBounce"},       {Ease::OutBounce, "outBounce"},
    {Ease::InOutBounce, "inOutBounce"},
};
}  // namespace

// The argument only selects the overload by its type. The span views a static table, so it stays
// valid after the call.
std::span<const std::pair<Ease, const char*>> enumNames(Ease) { return kEaseNames; }

}  // namespace rut
