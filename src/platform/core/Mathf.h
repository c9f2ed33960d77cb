#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rut {

// Scalar helpers with the engine's conventions: angles in degrees, 32-bit floats.
struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Epsilon = 1.17549435e-38f;

    static float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
    static float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
    static float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }
    static float moveTowards(float cur, float target, float maxDelta) {
        if (std::fabs(target - cur) <= maxDelta) return target;
        return cur + (target > cur ? maxDelta : -maxDelta);
    }
    // Wraps t into [0, length).
    static float repeat(float t, float length) {
        const float r = t - std::floor(t / length) * length;
        // Just below a multiple of length the subtraction rounds onto length itself (or below 0).
        return r >= length ? 0.0f : std::max(r, 0.0f);
    }
    static float pingPong(float t, float length) {
        t = repeat(t, length * 2.0f);
        return length - std::fabs(t - length);
    }
    // Shortest signed difference between two angles in degrees, in (-180, 180].
    static float deltaAngle(float current, float target) {
        float d = repeat(target - current, 360.0f);
        if (d > 180.0f) d -= 360.0f;
        return d;
    }
    static float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }
    static float moveTowardsAngle(float cur, float target, float maxDelta) {
        float d = deltaAngle(cur, target);
        if (-maxDelta < d && d < maxDelta) return target;
        return moveTowards(cur, cur + d, maxDelta);
    }
    static float smoothStep(float from, float to, float t) {
        t = clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    static bool approximately(float a, float b) {
        return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
    static float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    // Money and rewards are computed in floats and truncated toward zero.
    // Out-of-range values saturate and NaN gives 0; a plain cast would be undefined for those.
    static int32_t truncToInt(float v) {
        if (std::isnan(v)) return 0;
        if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
        if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(v);
    }
    // Balances and counters stop at the ends of the 32-bit range rather than wrapping.
    static int32_t saturate(int64_t v) {
        if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(v);
    }
    static int32_t addSat(int32_t a, int64_t b) {
        // b beyond ±2^62 cannot occur from 32-bit inputs; clamp it so the sum cannot overflow.
        b = b > (int64_t{1} << 62) ? (int64_t{1} << 62) : (b < -(int64_t{1} << 62) ? -(int64_t{1} << 62) : b);
        return saturate(int64_t{a} + b);
    }
};

}  // namespace rut
