#pragma once
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace rut {

class Rigidbody;
namespace detail {
struct ColliderState;
struct ShapeData;
}  // namespace detail

// How two colliders' values mix where they touch; the higher-ranked mode of the two wins.
enum class PhysicsMaterialCombine { Average, Minimum, Multiply, Maximum };
std::span<const std::pair<PhysicsMaterialCombine, const char*>> enumNames(PhysicsMaterialCombine);

struct PhysicsMaterial {
    RUT_RECORD(PhysicsMaterial)
    bool operator==(const PhysicsMaterial&) const = default;
    float friction = 0.6f;
    float bounciness = 0;
    PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
    PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;        // from the other collider toward this one
    float separation = 0;  // negative while the two overlap
    float impulse = 0;     // along the normal, this step
};

// A touch between two colliders, as one side sees it.
struct Contact {
    Ref<Collider> thisCollider;
    Ref<Collider> collider;            // the other one
    Ref<Rigidbody> rigidbody;          // the other one's body; empty for a static collider
    std::vector<ContactPoint> points;  // empty when the touch has ended
    Vector3 relativeVelocity;  // the other's velocity relative to this one at the contact, before the step
    Vector3 impulse;           // what the step's contact pushed onto this side, summed over the points
};

// A shape taking part in physics. Under a Rigidbody it joins that body's shape; with none above it
// it is static. A trigger only reports overlaps. The object's layer is the collider's layer, and
// the object's scale scales the shape.
class Collider : public Component {
    RUT_COMPONENT(Collider)
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    const PhysicsMaterial& material() const { return material_; }
    void setMaterial(const PhysicsMaterial& m);

    // The body this collider is part of, or null for a static one.
    Rigidbody* attachedRigidbody() const;
    // Unique for the process; contact pairs are tracked by it.
    uint64_t id() const { return id_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Builds the Bullet shape for the given scale (internal to the physics layer).
    virtual void buildShape(detail::ShapeData& out, const Vector3& scale) const = 0;

protected:
    // Rebuilds the shape before the next step or query.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorld::Impl;
    void unregister();

    bool isTrigger_ = false;
    PhysicsMaterial material_;
    uint64_t id_;
    PhysicsWorld* world_ = nullptr;
    detail::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
    RUT_COMPONENT(BoxCollider)
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    const Vector3& size() const { return size_; }
    void setSize(const Vector3& s);
    void buildShape(detail::ShapeData& out, const Vector3& scale) const override;

private:
    Vector3 center_;
    Vector3 size_ = Vector3::one();
};

class SphereCollider : public Collider {
    RUT_COMPONENT(SphereCollider)
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);
    void buildShape(detail::ShapeData& out, const Vector3& scale) const override;

private:
    Vector3 center_;
    float radius_ = 0.5f;
};

enum class CapsuleDirection { X, Y, Z };
std::span<const std::pair<CapsuleDirection, const char*>> enumNames(CapsuleDirection);

// Height is end to end, caps included.
class CapsuleCollider : public Collider {
    RUT_COMPONENT(CapsuleCollider)
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    CapsuleDirection direction() const { return direction_; }
    void setDirection(CapsuleDirection d);
    void buildShape(detail::ShapeData& out, const Vector3& scale) const override;

private:
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2;
    CapsuleDirection direction_ = CapsuleDirection::Y;
};

// A triangle mesh in the object's local space. Static meshes collide as triangles; a mesh on a body
// (or marked convex) collides as the convex hull of its vertices.
class MeshCollider : public Collider {
    RUT_COMPONENT(MeshCollider)
public:
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int32_t>& triangles() const { return triangles_; }
    // Three indices per triangle.
    void setMesh(std::vector<Vector3> vertices, std::vector<int32_t> triangles);
    bool convex() const { return convex_; }
    void setConvex(bool on);
    void buildShape(detail::ShapeData& out, const Vector3& scale) const override;

private:
    std::vector<Vector3> vertices_;
    std::vector<int32_t> triangles_;
    bool convex_ = false;
};

// A heightfield: columns x rows heights (row by row, x varying fastest), spread over size.x by
// size.y (z) from the object's origin, each height multiplied by heightScale. Always static.
class TerrainCollider : public Collider {
    RUT_COMPONENT(TerrainCollider)
public:
    const std::vector<float>& heights() const { return heights_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    void setHeights(std::vector<float> heights, int columns, int rows);
    const Vector2& size() const { return size_; }
    void setSize(const Vector2& s);
    float heightScale() const { return heightScale_; }
    void setHeightScale(float s);
    // The surface height at a local x/z point, or 0 outside the field.
    float heightAt(float localX, float localZ) const;
    void buildShape(detail::ShapeData& out, const Vector3& scale) const override;

private:
    std::vector<float> heights_;
    int columns_ = 0;
    int rows_ = 0;
    Vector2 size_{1, 1};
    float heightScale_ = 1;
};

}  // namespace rut
