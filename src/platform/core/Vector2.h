/*
 * A plain pair of floats with component-wise arithmetic and length helpers. Operators return new
 * values, apart from the compound assignments, which change the vector in place.
 */
#pragma once
#include <cmath>

namespace rut {

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact comparison of both components with no tolerance, so results that differ only by
    // rounding are unequal.
    constexpr bool operator==(const Vector2& o) const = default;

    // Avoids the square root; enough for comparing lengths, provided the other side is squared
    // too.
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        // (3, 4) has length 5 and gives (0.6, 0.8). Lengths of 1e-5 or less give zero instead of a
        // division by almost nothing, so the result is not always of unit length.
        return m > 1e-5f ? *this / m : zero();
    }
    static float dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
    static Vector2 scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
};

inline constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

}  // namespace rut
