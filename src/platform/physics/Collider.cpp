/*
 * Keeps the settings of the collider components and turns them into Bullet shapes. onEnable
 * registers a collider with the current PhysicsWorld, and state_ is null while it is not
 * registered. Setters store their value and, for geometry, call shapeChanged, which just marks the
 * work as due; the shape itself comes from the buildShape overrides. Those fill a ShapeData with
 * the shape, its offset and, for the solid kinds, a volume, all with the given scale already
 * applied. ShapeData also owns the arrays that mesh and terrain shapes point into.
 */
#include "platform/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/SceneObject.h"

namespace rut {

using namespace detail;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kMinExtent = 1e-4f;

// Ids start at 1, and the atomic keeps them distinct when colliders are constructed on several
// threads.
uint64_t nextColliderId() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

Vector3 absolute(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Zero, negative and NaN values all give the fallback, as none of them is greater than 0.
float positive(float v, float fallback) { return v > 0 ? v : fallback; }

// The centre keeps the sign of the scale, though the extents drop it: a centre of 1 under a scale
// of -2 moves to -2.
btTransform shifted(const Vector3& center, const Vector3& scale) {
    return btTransform(btQuaternion::getIdentity(), toBt(Vector3::scale(center, scale)));
}

const std::pair<PhysicsMaterialCombine, const char*> kCombines[] = {
    {PhysicsMaterialCombine::Average, "average"},
    {PhysicsMaterialCombine::Minimum, "minimum"},
    {PhysicsMaterialCombine::Multiply, "multiply"},
    {PhysicsMaterialCombine::Maximum, "maximum"}};
const std::pair<CapsuleDirection, const char*> kDirections[] = {
    {CapsuleDirection::X, "x"}, {CapsuleDirection::Y, "y"}, {CapsuleDirection::Z, "z"}};

}  // namespace

std::span<const std::pair<PhysicsMaterialCombine, const char*>> enumNames(PhysicsMaterialCombine) {
    return kCombines;
}
std::span<const std::pair<CapsuleDirection, const char*>> enumNames(CapsuleDirection) { return kDirections; }

void PhysicsMaterial::reflect(TypeBuilder<PhysicsMaterial>& t) {
    t.field("friction", &PhysicsMaterial::friction)
        .field("bounciness", &PhysicsMaterial::bounciness)
        .field("frictionCombine", &PhysicsMaterial::frictionCombine)
        .field("bounceCombine", &PhysicsMaterial::bounceCombine);
}

// ---------------------------------------------------------------------------------------------
// Collider

void Collider::reflect(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger_).field("material", &Collider::material_);
}

Collider::Collider() : id_(nextColliderId()) {}

Collider::~Collider() { unregister(); }

// With no current world the collider stays unregistered, and setters then only store their values
// for a later enable.
void Collider::onEnable() {
    if (state_) return;
    if (PhysicsWorld* w = PhysicsWorld::current()) {
        // Later calls go to world_ rather than to current(), so the collider leaves the same world
        // it was added to.
        world_ = w;
        w->impl().addCollider(*this);
    }
}

void Collider::onDisable() { unregister(); }
void Collider::onDestroy() { unregister(); }

// Reached from onDisable, onDestroy and the destructor, possibly one after another; clearing both
// pointers turns the later calls into no-ops.
void Collider::unregister() {
    if (state_ && world_) world_->impl().removeCollider(*state_);
    state_ = nullptr;
    world_ = nullptr;
}

void Collider::shapeChanged() {
    if (!state_) return;
    // Clearing shapeBuilt asks for a new shape on top of the new attachment. Nothing is built
    // here, so several setters in a row just repeat the marks.
    state_->shapeBuilt = false;
    world_->impl().markAttach(*state_);
}

void Collider::setIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    // Only the attachment is marked; shapeBuilt stays as it is because the geometry has not
    // changed.
    if (state_) world_->impl().markAttach(*state_);
}

void Collider::setMaterial(const PhysicsMaterial& m) {
    if (material_ == m) return;
    material_ = m;
    // Contacts pick the new values up as points are refreshed; the objects' own values follow now.
    if (!state_) return;
    if (state_->object) {
        state_->object->setFriction(m.friction);
        state_->object->setRestitution(m.bounciness);
    }
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!state_) return nullptr;
    // Attachment changes are merely marked by the setters, so they are flushed before the body is
    // read. state_ is tested again afterwards instead of being taken as unchanged.
    world_->impl().flush();
    return state_ && state_->body ? state_->body->rb : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Box, sphere, capsule

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
    t.base<Collider>().field("center", &BoxCollider::center_).field("size", &BoxCollider::size_);
}

void BoxCollider::setCenter(const Vector3& c) {
    if (center_ == c) return;
    center_ = c;
    shapeChanged();
}

void BoxCollider::setSize(const Vector3& s) {
    if (size_ == s) return;
    size_ = s;
    shapeChanged();
}

void BoxCollider::buildShape(ShapeData& out, const Vector3& scale) const {
    // Half extents, as Bullet wants them. Size (2, -1, 0) under scale (1, 2, 1) gives (1, 1, 0),
    // and the floor below lifts the last to 0.0001, so a flat box still has some volume.
    const Vector3 s = Vector3::scale(absolute(size_), absolute(scale)) * 0.5f;
    const btVector3 half(std::max(s.x, kMinExtent), std::max(s.y, kMinExtent), std::max(s.z, kMinExtent));
    auto box = std::make_unique<btBoxShape>(half);
    // Bullet keeps the margin inside the box; small boxes need a smaller one.
    box->setMargin(std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()})));
    out.offset = shifted(center_, scale);
    out.volume = 8 * half.x() * half.y() * half.z();
    out.shape = std::move(box);
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    t.base<Collider>().field("center", &SphereCollider::center_).field("radius", &SphereCollider::radius_);
}

void SphereCollider::setCenter(const Vector3& c) {
    if (center_ == c) return;
    center_ = c;
    shapeChanged();
}

void SphereCollider::setRadius(float r) {
    if (radius_ == r) return;
    radius_ = r;
    shapeChanged();
}

void SphereCollider::buildShape(ShapeData& out, const Vector3& scale) const {
    const Vector3 s = absolute(scale);
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 under scale (1, 3, 2) gives
    // 1.5. A negative radius counts as 0 and ends at the floor.
    const float r = std::max(positive(radius_, 0) * std::max({s.x, s.y, s.z}), kMinExtent);
    out.offset = shifted(center_, scale);
    out.volume = 4.0f / 3.0f * kPi * r * r * r;
    out.shape = std::make_unique<btSphereShape>(r);
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    t.base<Collider>()
        .field("center", &CapsuleCollider::center_)
        .field("radius", &CapsuleCollider::radius_)
        .field("height", &CapsuleCollider::height_)
        .field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::setCenter(const Vector3& c) {
    if (center_ == c) return;
    center_ = c;
    shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
    if (radius_ == r) return;
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    if (height_ == h) return;
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(CapsuleDirection d) {
    if (direction_ == d) return;
    direction_ = d;
    shapeChanged();
}

void CapsuleCollider::buildShape(ShapeData& out, const Vector3& scale) const {
    const Vector3 s = absolute(scale);
    // Used as a vector index, so the enum values have to be 0, 1 and 2 for X, Y and Z.
    const int axis = static_cast<int>(direction_);
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float r = std::max(positive(radius_, 0) * across, kMinExtent);
    // height_ runs from tip to tip, while Bullet takes just the straight part between the caps.
    // Along Y with radius 0.5, height 2 and scale (1, 3, 2), r is 0.5 * 2 = 1 and straight is 2 *
    // 3 - 2 = 4. A height shorter than both caps gives 0, which leaves a sphere.
    const float straight = std::max(positive(height_, 0) * s[axis] - 2 * r, 0.0f);
    out.offset = shifted(center_, scale);
    out.volume = kPi * r * r * straight + 4.0f / 3.0f * kPi * r * r * r;
    switch (direction_) {
        case CapsuleDirection::X:
            out.shape = std::make_unique<btCapsuleShapeX>(r, straight);
            break;
        case CapsuleDirection::Y:
            out.shape = std::make_unique<btCapsuleShape>(r, straight);
            break;
        case CapsuleDirection::Z:
            out.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Mesh

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
    t.base<Collider>()
        .field("vertices", &MeshCollider::vertices_)
        .field("triangles", &MeshCollider::triangles_)
        .field("convex", &MeshCollider::convex_);
}

// Rebuilds without comparing, unlike the single-value setters. Indices are not checked here;
// buildShape skips the bad ones.
void MeshCollider::setMesh(std::vector<Vector3> vertices, std::vector<int32_t> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    shapeChanged();
}

void MeshCollider::setConvex(bool on) {
    if (convex_ == on) return;
    convex_ = on;
    shapeChanged();
}

void MeshCollider::buildShape(ShapeData& out, const Vector3& scale) const {
    // out.shape stays unset here, as it does below when no triangle is usable.
    if (vertices_.empty()) return;
    // A collider that belongs to a body gets a hull even when convex_ is off, because Bullet's
    // triangle mesh shape is meant for static geometry only.
    if (convex_ || out.forBody) {
        auto hull = std::make_unique<btConvexHullShape>();
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (const Vector3& v : vertices_) {
            const btVector3 p = toBt(Vector3::scale(v, scale));
            // false puts off the bounds update, which would otherwise run for each point;
            // recalcLocalAabb does it once at the end, after the margin is set, since the bounds
            // include it.
            hull->addPoint(p, false);
            lo.setMin(p);
            hi.setMax(p);
        }
        // Bullet puts a hull's margin outside it; keep the surface where the mesh is.
        hull->setMargin(0.005f);
        hull->recalcLocalAabb();
        const btVector3 e = hi - lo;
        // The volume is that of the bounding box, not of the hull: a tetrahedron on the origin and
        // the three unit points counts as 1. The floor keeps a flat mesh above zero.
        out.volume = std::max(e.x(), kMinExtent) * std::max(e.y(), kMinExtent) * std::max(e.z(), kMinExtent);
        out.shape = std::move(hull);
        return;
    }
    const int vertexCount = static_cast<int>(vertices_.size());
    // Leftover indices that make no full triangle are ignored, so 7 indices give two triangles.
    // Triangles with an index out of range are dropped, as Bullet would read past the vertex
    // array.
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const int32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        out.indices.insert(out.indices.end(), {a, b, c});
    }
    if (out.indices.empty()) {
        Log::warning("MeshCollider on '" + object().name + "' has no usable triangles");
        return;
    }
    out.vertices.reserve(vertices_.size() * 3);
    for (const Vector3& v : vertices_) {
        const Vector3 p = Vector3::scale(v, scale);
        out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
    }
    // Bullet keeps these pointers and copies nothing, so out.indices and out.vertices must stay
    // alive and unresized as long as the shape, and so must out.mesh. Strides are in bytes.
    out.mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(out.indices.size() / 3), out.indices.data(), static_cast<int>(3 * sizeof(int)),
        vertexCount, out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
    out.staticOnly = true;
}

// ---------------------------------------------------------------------------------------------
// Terrain

void TerrainCollider::reflect(TypeBuilder<TerrainCollider>& t) {
    t.base<Collider>()
        .field("heights", &TerrainCollider::heights_)
        .field("columns", &TerrainCollider::columns_)
        .field("rows", &TerrainCollider::rows_)
        .field("size", &TerrainCollider::size_)
        .field("heightScale", &TerrainCollider::heightScale_);
}

// Heights lie row by row, columns values to a row. A count that does not match is stored all the
// same; heightAt then returns 0 and buildShape makes no shape.
void TerrainCollider::setHeights(std::vector<float> heights, int columns, int rows) {
    heights_ = std::move(heights);
    columns_ = columns;
    rows_ = rows;
    shapeChanged();
}

void TerrainCollider::setSize(const Vector2& s) {
    if (size_ == s) return;
    size_ = s;
    shapeChanged();
}

void TerrainCollider::setHeightScale(float s) {
    if (heightScale_ == s) return;
    heightScale_ = s;
    shapeChanged();
}

float TerrainCollider::heightAt(float localX, float localZ) const {
    if (columns_ < 2 || rows_ < 2 ||
        heights_.size() != static_cast<size_t>(columns_) * static_cast<size_t>(rows_))
        return 0;
    // From local units to grid steps: with 3 columns over a size of 10, localX 7.5 becomes 1.5,
    // which is halfway between columns 1 and 2.
    const float fx = localX / size_.x * static_cast<float>(columns_ - 1);
    const float fz = localZ / size_.y * static_cast<float>(rows_ - 1);
    // Written as negated comparisons so that NaN, such as 0 / 0 from a zero size, also returns 0.
    if (!(fx >= 0) || !(fz >= 0) || fx > static_cast<float>(columns_ - 1) ||
        fz > static_cast<float>(rows_ - 1))
        return 0;
    // Held to the last cell so that x0 + 1 and z0 + 1 exist: on the far edge of 3 columns fx is 2,
    // x0 is 1 and tx is 1.
    const int x0 = std::min(static_cast<int>(fx), columns_ - 2),
              z0 = std::min(static_cast<int>(fz), rows_ - 2);
    const float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
    const auto h = [&](int x, int z) { return heights_[static_cast<size_t>(z * columns_ + x)]; };
    const float near = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx;
    const float far = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx;
    // Blends all four corners of the cell, while Bullet's shape splits it into two triangles, so
    // the two surfaces can differ slightly inside a cell.
    return (near + (far - near) * tz) * heightScale_;
}

void TerrainCollider::buildShape(ShapeData& out, const Vector3& scale) const {
    // Set before the size check, so it holds even when no shape is made.
    out.staticOnly = true;
    if (columns_ < 2 || rows_ < 2 ||
        heights_.size() != static_cast<size_t>(columns_) * static_cast<size_t>(rows_)) {
        Log::warning("TerrainCollider on '" + object().name +
                     "' needs columns x rows heights (at least 2 x 2)");
        return;
    }
    // Bullet reads the heights through a pointer to this array, so it has to live and keep its
    // size as long as the shape.
    out.heights.resize(heights_.size());
    std::transform(heights_.begin(), heights_.end(), out.heights.begin(),
                   [&](float h) { return h * heightScale_; });
    const auto [lo, hi] = std::minmax_element(out.heights.begin(), out.heights.end());
    // Keeps the range from being empty: a field flat at 0 spans 0 to 0.0001.
    const float minH = *lo, maxH = std::max(*hi, *lo + kMinExtent);
    const Vector3 s = absolute(scale);
    auto field = std::make_unique<btHeightfieldTerrainShape>(columns_, rows_, out.heights.data(), minH, maxH,
                                                             1, false);
    // Bullet's grid has a spacing of 1, so size 10 over 3 columns needs a factor of 5.
    // heightScale_ is already in the heights, which leaves y just the object's scale.
    field->setLocalScaling(btVector3(size_.x / static_cast<float>(columns_ - 1) * s.x, s.y,
                                     size_.y / static_cast<float>(rows_ - 1) * s.z));
    field->setUseDiamondSubdivision(true);
    // Precomputes height bounds for ray casts from the array, so the heights must be final by now.
    field->buildAccelerator();
    // Bullet centres a heightfield on its bounds; ours starts at the object's origin.
    out.offset =
        btTransform(btQuaternion::getIdentity(),
                    btVector3(size_.x * s.x * 0.5f, (minH + maxH) * 0.5f * s.y, size_.y * s.z * 0.5f));
    out.shape = std::move(field);
}

}  // namespace rut
