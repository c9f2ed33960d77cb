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

    // Euler angles in degrees, each in [0, 360). Pitch comes back in [-90, 90] (wrapped), so inputs
    // with pitch beyond that return an equivalent triple. At gimbal lock roll is folded into yaw.
    Vector3 eulerAngles() const {
        // Near gimbal lock the yaw and roll terms are tiny differences of products; in float they are
        // mostly rounding noise, in double they stay accurate to within a hair of the pole.
        const double qx = x, qy = y, qz = z, qw = w;
        const double n = qx * qx + qy * qy + qz * qz + qw * qw;
        if (n < 1e-24) return Vector3::zero();
        const double s = 2.0 / n;
        // Rotation matrix terms for q = yaw(y) * pitch(x) * roll(z): m12 = -sin(pitch),
        // (m02, m22) = cos(pitch) * (sin, cos)(yaw), (m10, m11) = cos(pitch) * (sin, cos)(roll).
        const double m00 = 1.0 - s * (qy * qy + qz * qz);
        const double m02 = s * (qx * qz + qw * qy);
        const double m10 = s * (qx * qy + qw * qz);
        const double m11 = 1.0 - s * (qx * qx + qz * qz);
        const double m12 = s * (qy * qz - qw * qx);
        const double m20 = s * (qx * qz - qw * qy);
        const double m22 = 1.0 - s * (qx * qx + qy * qy);
        const double cosPitch = std::hypot(m10, m11);
        double pitch, yaw, roll;
        if (cosPitch < 1e-6) {
            // Yaw and roll turn about the same axis; this close to the pole, dropping roll moves a
            // rotated vector by about 1e-6 at most.
            pitch = m12 < 0.0 ? kHalfPi : -kHalfPi;
            yaw = std::atan2(-m20, m00);
            roll = 0.0;
        } else {
            pitch = std::atan2(-m12, cosPitch);
            yaw = std::atan2(m02, m22);
            roll = std::atan2(m10, m11);
        }
        return {wrapDegrees(pitch), wrapDegrees(yaw), wrapDegrees(roll)};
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
        // acos of the dot product cannot resolve angles below about a tenth of a degree in float;
        // the relative rotation's vector part keeps them.
        const Quaternion d = a.conjugate() * b;
        const float v = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        return 2.0f * std::atan2(v, std::fabs(d.w)) * Mathf::Rad2Deg;
    }

    // The rotation whose forward is `forward` and whose up is as close to `up` as it can be.
    static Quaternion lookRotation(const Vector3& forward, const Vector3& up = Vector3::up()) {
        Vector3 f = forward.normalized();
        if (f.sqrMagnitude() < 1e-10f) return identity();
        // Only up's direction matters; a short up must not read as parallel to forward.
        const float upLen = up.magnitude();
        const Vector3 upDir = upLen > 0.0f ? up / upLen : Vector3::zero();
        Vector3 r = Vector3::cross(upDir, f);
        if (r.sqrMagnitude() < 1e-10f) {
            // Forward parallel to up: pick any right that is perpendicular.
            r = Vector3::cross(std::fabs(f.x) < 0.9f ? Vector3::right() : Vector3::forward(), f);
            r = Vector3::cross(f, r);
            if (r.sqrMagnitude() < 1e-10f) r = Vector3::right();
        }
        r /= r.magnitude();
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
        // The rotation by twice the angle from a to the halfway vector h is the one from a to b. For
        // nearly opposite vectors h is a tiny sum whose direction float rounding of a and b would
        // swamp, so the work is done in double.
        const double fl =
            std::sqrt(static_cast<double>(from.x) * from.x + static_cast<double>(from.y) * from.y +
                      static_cast<double>(from.z) * from.z);
        const double tl = std::sqrt(static_cast<double>(to.x) * to.x + static_cast<double>(to.y) * to.y +
                                    static_cast<double>(to.z) * to.z);
        if (fl < 1e-5 || tl < 1e-5) return identity();
        const double ax = from.x / fl, ay = from.y / fl, az = from.z / fl;
        double hx = ax + to.x / tl, hy = ay + to.y / tl, hz = az + to.z / tl;
        const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
        if (hl < 1e-12) {
            // Opposite: half a turn about any axis perpendicular to from.
            const Vector3 a = from / static_cast<float>(fl);
            Vector3 axis = Vector3::cross(Vector3::right(), a);
            if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::cross(Vector3::up(), a);
            return angleAxis(180.0f, axis);
        }
        hx /= hl;
        hy /= hl;
        hz /= hl;
        return Quaternion{static_cast<float>(ay * hz - az * hy), static_cast<float>(az * hx - ax * hz),
                          static_cast<float>(ax * hy - ay * hx),
                          static_cast<float>(ax * hx + ay * hy + az * hz)}
            .normalized();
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

private:
    static constexpr double kHalfPi = 1.57079632679489661923;
    static float wrapDegrees(double radians) {
        double d = std::fmod(radians * (180.0 / 3.14159265358979323846), 360.0);
        if (d < 0.0) d += 360.0;
        const float f = static_cast<float>(d);
        // Rounding to float can reach 360 itself; -0 also folds to 0.
        return f >= 360.0f || f == 0.0f ? 0.0f : f;
    }
};

}  // namespace rut
