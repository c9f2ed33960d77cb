#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/fx/Matrix4.h"
#include "platform/scene/Transform.h"

namespace rut {

Matrix4 worldMatrix(const Transform& t);
// The inverse transpose of the upper 3 x 3, column-major, for normals under non-uniform scale.
std::array<float, 9> normalMatrix(const Matrix4& model);

// Cheap content hashes for meshes rebuilt when their source data changes.
uint64_t hashBytes(uint64_t h, const void* data, size_t n);
template <class T>
uint64_t hashValue(uint64_t h, const T& v) {
    return hashBytes(h, &v, sizeof v);
}

struct Plane {
    Vector3 n;
    float d;
};
using Frustum = std::array<Plane, 6>;

// The six planes of the view volume (inward normals), from the view-projection matrix.
Frustum frustum(const Matrix4& vp);
bool sphereVisible(const Frustum& f, const Vector3& c, float r);

}  // namespace rut
