#pragma once
#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/core/Vector3.h"

namespace rut {

// Rotations. Euler angles are degrees, applied about z, then x, then y (so yaw is outermost);
// positive yaw turns forward (+z) toward right (+x).
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    static Quaternion angleAxis(float degrees, const Vector3& axis) {
        Vector3 n = axis.normalized();
        float h = degrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }

    static Quaternion euler(float ex, float ey, float ez) {
        return angleAxis(ey, Vector3::up()) * angleAxis(ex, Vector3::right()) *
               angleAxis(ez, Vector3::forward());
    }
    static Quaternion euler(const Vector3& e) { return euler(e.x, e.y, e.z); }

    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const {
        Quaternion q = normalized();
        // Rotation matrix terms for the z-x-y order.
        float sinX = 2.0f * (q.w * q.x - q.y * q.z);
        sinX = Mathf::clamp(sinX, -1.0f, 1.0f);
        float ex, ey, ez;
        if (std::fabs(sinX) > 0.99999f) {
            // Gimbal lock: fold roll into yaw.
            ex = std::asin(sinX);
            ey = std::atan2(2.0f * (q.w * q.y - q.x * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
            ez = 0.0f;
            if (sinX < 0) ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        } else {
            ex = std::asin(sinX);
            ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
            ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
        }
        auto wrap = [](float rad) {
            float d = Mathf::repeat(rad * Mathf::Rad2Deg, 360.0f);
            return d >= 360.0f ? 0.0f : d;
        };
        return {wrap(ex), wrap(ey), wrap(ez)};
    }

    constexpr Quaternion operator*(const Quaternion& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }

    Vector3 operator*(const Vector3& v) const {
        // v' = v + 2w(q x v) + 2 q x (q x v)
        Vector3 q{x, y, z};
        Vector3 t = Vector3::cross(q, v) * 2.0f;
        return v + t * w + Vector3::cross(q, t);
    }

    constexpr bool operator==(const Quaternion& o) const = default;

    static float dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    Quaternion normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        if (m < 1e-12f) return identity();
        return {x / m, y / m, z / m, w / m};
    }
    Quaternion conjugate() const { return {-x, -y, -z, w}; }
    static Quaternion inverse(const Quaternion& q) {
        float n = dot(q, q);
        if (n < 1e-12f) return identity();
        return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
    }

    // Angle in degrees between two rotations.
    static float angle(const Quaternion& a, const Quaternion& b) {
        float d = std::fabs(dot(a.normalized(), b.normalized()));
        d = Mathf::clamp(d, 0.0f, 1.0f);
        return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
    }

    // The rotation whose forward is `forward` and whose up is as close to `up` as it can be.
    static Quaternion lookRotation(const Vector3& forward, const Vector3& up = Vector3::up()) {
        Vector3 f = forward.normalized();
        if (f.sqrMagnitude() < 1e-10f) return identity();
        Vector3 r = Vector3::cross(up, f);
        if (r.sqrMagnitude() < 1e-10f) {
            // Forward parallel to up: pick any right that is perpendicular.
            r = Vector3::cross(std::fabs(f.x) < 0.9f ? Vector3::right() : Vector3::forward(), f);
            r = Vector3::cross(f, r);
            if (r.sqrMagnitude() < 1e-10f) r = Vector3::right();
        }
        r = r.normalized();
        Vector3 u = Vector3::cross(f, r);
        // Columns r, u, f form the rotation matrix.
        float m00 = r.x, m01 = u.x, m02 = f.x;
        float m10 = r.y, m11 = u.y, m12 = f.y;
        float m20 = r.z, m21 = u.z, m22 = f.z;
        float trace = m00 + m11 + m22;
        Quaternion q;
        if (trace > 0.0f) {
            float s = std::sqrt(trace + 1.0f) * 2.0f;
            q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
        } else if (m00 > m11 && m00 > m22) {
            float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
            q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
        } else if (m11 > m22) {
            float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
            q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
        } else {
            float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
            q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
        }
        return q.normalized();
    }

    static Quaternion fromToRotation(const Vector3& from, const Vector3& to) {
        Vector3 a = from.normalized(), b = to.normalized();
        float d = Vector3::dot(a, b);
        if (d > 0.999999f) return identity();
        if (d < -0.999999f) {
            Vector3 axis = Vector3::cross(Vector3::right(), a);
            if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::cross(Vector3::up(), a);
            return angleAxis(180.0f, axis);
        }
        Vector3 c = Vector3::cross(a, b);
        return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
    }

    static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t) {
        return slerpUnclamped(a, b, Mathf::clamp01(t));
    }
    static Quaternion slerpUnclamped(const Quaternion& a, Quaternion b, float t) {
        float d = dot(a, b);
        if (d < 0.0f) {
            b = {-b.x, -b.y, -b.z, -b.w};
            d = -d;
        }
        if (d > 0.9995f) {
            return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                              a.w + (b.w - a.w) * t}
                .normalized();
        }
        float th = std::acos(d);
        float s = std::sin(th);
        float wa = std::sin((1.0f - t) * th) / s, wb = std::sin(t * th) / s;
        return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    }
    static Quaternion lerp(const Quaternion& a, const Quaternion& b, float t) { return slerp(a, b, t); }

    static Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
        float a = angle(from, to);
        if (a == 0.0f) return to;
        return slerpUnclamped(from, to, std::fmin(1.0f, maxDegrees / a));
    }
};

}  // namespace rut
