/*
 * Three-float vector arithmetic for positions, directions and scales, computed by value. The
 * compound operators change the vector in place and return it, while the other arithmetic returns
 * a new one. Length, normalizing, distance, angle and projection build on the dot product and
 * squared length, and near-zero vectors get a fixed answer instead of a division by zero.
 * Interpolation and angles take their clamping and degree conversion from Mathf.
 */
#pragma once
#include <cmath>

#include "platform/core/Mathf.h"

namespace rut {

// y is up, z is forward, x is right.
struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Compares the components exactly, with no tolerance, so results that differ by rounding are
    // unequal.
    constexpr bool operator==(const Vector3& o) const = default;

    // There is no range check: an index other than 0 or 1 gives z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        // At or below a length of 1e-5 the direction is mostly rounding noise, so the result is
        // zero rather than a unit vector. Callers must expect that.
        return m > 1e-5f ? *this / m : zero();
    }

    static float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 cross(const Vector3& a, const Vector3& b) {
        // With a = right and b = up only the last term survives, 1 * 1 - 0 * 0, which gives
        // forward (0, 0, 1). Swapping the arguments flips the sign.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static Vector3 lerp(const Vector3& a, const Vector3& b, float t) {
        t = Mathf::clamp01(t);
        return a + (b - a) * t;
    }
    static Vector3 lerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
    static Vector3 moveTowards(const Vector3& cur, const Vector3& target, float maxDelta) {
        Vector3 d = target - cur;
        float m = d.magnitude();
        // Returning target itself avoids overshoot and ends exactly on it. From 0 to 10 along x
        // with maxDelta 3 the result is 3. The zero test guards the division below when maxDelta
        // is negative.
        if (m <= maxDelta || m == 0.0f) return target;
        return cur + d / m * maxDelta;
    }
    // Unsigned angle in degrees.
    static float angle(const Vector3& a, const Vector3& b) {
        float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the cosine of parallel vectors slightly past 1, where acos gives NaN,
        // hence the clamp.
        return std::acos(Mathf::clamp(dot(a, b) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    static Vector3 project(const Vector3& v, const Vector3& onNormal) {
        float s = dot(onNormal, onNormal);
        // Dividing by the squared length means onNormal need not be a unit vector: v (3, 4, 0) on
        // (0, 2, 0) gives 8 / 4 * 2, so (0, 4, 0).
        return s < 1e-15f ? zero() : onNormal * (dot(v, onNormal) / s);
    }
    static Vector3 projectOnPlane(const Vector3& v, const Vector3& n) { return v - project(v, n); }
    static Vector3 min(const Vector3& a, const Vector3& b) {
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
    }
    static Vector3 max(const Vector3& a, const Vector3& b) {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
    }
};

inline constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

}  // namespace rut
