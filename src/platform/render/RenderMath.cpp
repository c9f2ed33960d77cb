/*
 * Supplies the renderer's matrix, hashing and culling arithmetic. The planes that frustum takes
 * from a view-projection matrix are what sphereVisible tests bounding spheres against.
 */
#include "platform/render/RenderMath.h"

#include <algorithm>
#include <cstring>

namespace rut {

Matrix4 worldMatrix(const Transform& t) {
    Matrix4 m = Matrix4::trs(t.localPosition(), t.localRotation(), t.localScale());
    // Each ancestor is multiplied on the left, ending with the root, so the local transform
    // applies first.
    for (const Transform* p = t.parent(); p; p = p->parent())
        m = Matrix4::trs(p->localPosition(), p->localRotation(), p->localScale()) * m;
    return m;
}

std::array<float, 9> normalMatrix(const Matrix4& model) {
    const Matrix4 it = model.inverse().transposed();
    return {it.at(0, 0), it.at(1, 0), it.at(2, 0), it.at(0, 1), it.at(1, 1),
            it.at(2, 1), it.at(0, 2), it.at(1, 2), it.at(2, 2)};
}

uint64_t hashBytes(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        // Multiplication carries changes only upward, so the high bits are folded back into the
        // low ones.
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

Frustum frustum(const Matrix4& vp) {
    Frustum out;
    const auto row = [&](int r) {
        return std::array<float, 4>{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)};
    };
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A point is inside when -w <= x <= w, and likewise for y and z, so each plane is the last row
    // plus or minus another.
    const std::array<std::array<float, 4>, 6> planes = {
        {{r3[0] + r0[0], r3[1] + r0[1], r3[2] + r0[2], r3[3] + r0[3]},
         {r3[0] - r0[0], r3[1] - r0[1], r3[2] - r0[2], r3[3] - r0[3]},
         {r3[0] + r1[0], r3[1] + r1[1], r3[2] + r1[2], r3[3] + r1[3]},
         {r3[0] - r1[0], r3[1] - r1[1], r3[2] - r1[2], r3[3] - r1[3]},
         {r3[0] + r2[0], r3[1] + r2[1], r3[2] + r2[2], r3[3] + r2[3]},
         {r3[0] - r2[0], r3[1] - r2[1], r3[2] - r2[2], r3[3] - r2[3]}}};
    for (size_t i = 0; i < 6; ++i) {
        const Vector3 n{planes[i][0], planes[i][1], planes[i][2]};
        // Unit normals make plane distances comparable with a radius; the floor avoids dividing by
        // zero.
        const float len = std::max(1e-12f, n.magnitude());
        out[i] = {n / len, planes[i][3] / len};
    }
    return out;
}

bool sphereVisible(const Frustum& f, const Vector3& c, float r) {
    // Rejects only spheres wholly behind one plane, so some just outside a corner still pass.
    for (const Plane& p : f)
        if (Vector3::dot(p.n, c) + p.d < -r) return false;
    return true;
}

}  // namespace rut
