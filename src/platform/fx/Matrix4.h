/*
 * Builds, combines and applies the matrices that carry points from an object's space to the world,
 * the view and clip space. A product applies its right-hand side first, so a point takes
 * projection * view * model from right to left. multiplyPoint() then does the division by w that a
 * perspective matrix needs, and inverse() leads back from clip space.
 */
#pragma once
#include <array>
#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace rut {

// A 4 x 4 transform, column-major (m[column * 4 + row]) so it goes to the GPU as it is. Points are
// columns: p' = M * p. The world is left-handed (x right, y up, z forward) and so is view space:
// the camera looks down +z.
struct Matrix4 {
    // Starts as the identity, which the factories build on: translation() writes three cells,
    // m[12] to m[14], and leaves the others.
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 identity() { return {}; }

    // Row 0, column 3 is m[3 * 4 + 0], that is m[12]. Both indexes must be 0 to 3.
    float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
    // Points into this matrix, so it is good only while the matrix lives.
    const float* data() const { return m.data(); }

    Matrix4 operator*(const Matrix4& b) const {
        // Collected in a separate matrix because every cell needs the old values of both sides;
        // this keeps a = a * b correct.
        Matrix4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(row, k) * b.at(k, c);
                r.at(row, c) = s;
            }
        return r;
    }

    static Matrix4 translation(const Vector3& t) {
        Matrix4 r;
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    static Matrix4 scaling(const Vector3& s) {
        Matrix4 r;
        r.at(0, 0) = s.x;
        r.at(1, 1) = s.y;
        r.at(2, 2) = s.z;
        return r;
    }
    static Matrix4 rotation(const Quaternion& q) {
        Matrix4 r;
        // The columns of a rotation matrix are the turned axes, since multiplying (1, 0, 0) picks
        // out column 0.
        const Vector3 cx = q * Vector3::right(), cy = q * Vector3::up(), cz = q * Vector3::forward();
        for (int i = 0; i < 3; ++i) {
            r.at(i, 0) = cx[i];
            r.at(i, 1) = cy[i];
            r.at(i, 2) = cz[i];
        }
        return r;
    }
    // Scale, then rotate, then translate.
    static Matrix4 trs(const Vector3& t, const Quaternion& q, const Vector3& s) {
        // Equals translation(t) * rotation(q) * scaling(s) without the two products: a scale on
        // the right multiplies whole columns, so column 0 takes s.x.
        Matrix4 r = rotation(q);
        for (int i = 0; i < 3; ++i) {
            r.at(i, 0) *= s.x;
            r.at(i, 1) *= s.y;
            r.at(i, 2) *= s.z;
        }
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }

    // Depth maps near..far to -1..1, as GL clip space expects.
    static Matrix4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
        // The cotangent of half the angle: 90 degrees gives 1, and a narrower angle gives more,
        // which enlarges the picture. The angle and aspect must not be 0, nor nearZ equal to farZ.
        const float f = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
        Matrix4 r;
        // The identity's 1 in the last cell would be added to w, which has to be the view depth
        // alone.
        r.m.fill(0);
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        // Near 1 and far 3 give 2 and -3 for these two cells. Depth 1 becomes (2 - 3) / 1 = -1 and
        // depth 3 becomes (6 - 3) / 3 = 1.
        r.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
        r.at(2, 3) = -2.0f * farZ * nearZ / (farZ - nearZ);
        // Copies view z into w, so that the later division shrinks things with distance.
        r.at(3, 2) = 1;
        return r;
    }
    // The last row stays as in the identity, so w is 1 and size does not depend on depth. A
    // halfHeight of 5 takes y = 5 to 1.
    static Matrix4 orthographic(float halfHeight, float aspect, float nearZ, float farZ) {
        Matrix4 r;
        r.at(0, 0) = 1.0f / (halfHeight * aspect);
        r.at(1, 1) = 1.0f / halfHeight;
        // Linear in z, unlike perspective(): near 1 and far 3 give 1 and -2, taking depth 1 to -1
        // and depth 3 to 1.
        r.at(2, 2) = 2.0f / (farZ - nearZ);
        r.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
        return r;
    }

    Vector3 multiplyPoint(const Vector3& p) const {
        const float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
        Vector3 r{at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                  at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                  at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
        // With w at 1 there is nothing to divide, and with w at 0 the coordinates come back
        // undivided. A negative w, from behind a perspective camera, turns the signs of x and y.
        return w != 0.0f && w != 1.0f ? r / w : r;
    }
    // Leaves out the translation column and the w row, as a direction has no position. Scale still
    // changes its length.
    Vector3 multiplyVector(const Vector3& v) const {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
                at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
    }
    // The clip-space w of a point: its depth in front of a perspective camera.
    float clipW(const Vector3& p) const {
        // The same w that multiplyPoint() divides by. Its sign tells a point behind a perspective
        // camera from one in front, which the divided result no longer shows.
        return at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    }

    // General inverse by cofactors; a singular matrix gives the identity.
    Matrix4 inverse() const {
        const auto& a = m;
        // Collects the adjugate, the transposed cofactors; dividing it by the determinant gives
        // the inverse.
        std::array<float, 16> inv{};
        inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                 a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
        inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                 a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
        inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                 a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
        inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                  a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
        inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
                 a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
        inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
                 a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
        inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
                 a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
        inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
                  a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
        inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
                 a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
        inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
                 a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
        inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
                  a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
        inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
                  a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
        inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
                 a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
        inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
                 a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
        inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
                  a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
        inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
                  a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
        // Reuses the cofactors: the adjugate's first row times this matrix's first column is the
        // determinant.
        const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
        // The limit is low enough for small scales to pass: a uniform scale of 0.001 has a
        // determinant of 1e-9 and is still inverted.
        if (std::fabs(det) < 1e-30f) return identity();
        Matrix4 r;
        for (size_t i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
        return r;
    }
    // For a pure rotation this is also the inverse, at far less cost than inverse().
    Matrix4 transposed() const {
        Matrix4 r;
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c) r.at(row, c) = at(c, row);
        return r;
    }
};

}  // namespace rut
