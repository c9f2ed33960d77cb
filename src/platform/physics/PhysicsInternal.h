#pragma once
// The Bullet side of the physics layer, shared by its sources. Game code never includes this.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"

namespace rut {
class Scene;
}

namespace rut::detail {

inline btVector3 toBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 toRut(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion toRut(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
// Data files write component fields directly; settings are read through this, NaN included.
inline float atLeast(float v, float lo) { return v >= lo ? v : lo; }
inline constexpr float kMinMass = 1e-7f;

// A transform's world placement without its scale: the frame Bullet sees.
inline btTransform poseOf(const Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

// What a Bullet collision object of ours stands for (its user index).
enum class ObjectKind : int { Foreign = 0, Body = 1, Static = 2, Trigger = 3 };

struct BodyState;
struct JointState;

// A collider's Bullet shape and the data it points into. The data comes first so the shape, which
// refers to it, goes first.
struct ShapeData {
    std::vector<btScalar> vertices;  // x, y, z per vertex
    std::vector<int> indices;
    std::vector<float> heights;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btCollisionShape> shape;
    btTransform offset = btTransform::getIdentity();  // the shape in the collider object's frame
    float volume = 0;
    bool forBody = false;     // asked for: the shape joins a moving body
    bool staticOnly = false;  // heightfields and triangle meshes cannot move
};

struct ColliderState {
    Collider* collider = nullptr;
    size_t slot = 0;       // place in the world's list
    bool leaving = false;  // its scene is unloading: out of Bullet, never back in
    ShapeData data;
    bool shapeBuilt = false;
    bool builtForBody = false;
    Vector3 builtScale;
    BodyState* body = nullptr;                  // the body this joins, or a trigger follows
    std::unique_ptr<btCollisionObject> object;  // its own object: a static collider or a trigger
    bool objectInWorld = false;
    btTransform localPose = btTransform::getIdentity();  // shape in the body object's frame
    int childIndex = 0;
    uint64_t stamp = 0;
    int layer = 0;
    uint32_t collidesWith = ~0u;  // the layer matrix row of its layer
    bool trigger = false;
    bool attachDirty = true;
};

struct BodyState {
    Rigidbody* rb = nullptr;
    size_t slot = 0;       // place in the world's list
    bool leaving = false;  // its scene is unloading: out of Bullet, never back in
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCompoundShape> empty;  // the shape of a body without colliders
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderState*> colliders;  // solid ones, in compound order
    std::vector<ColliderState*> triggers;
    std::vector<JointState*> joints;
    // Bullet's body frame (centre of mass, principal axes) in the object's frame.
    btTransform localFrame = btTransform::getIdentity();
    btVector3 unitInertia{1, 1, 1};  // principal moments per unit of mass
    bool inWorld = false;
    bool rebuild = true;
    uint64_t stamp = 0;
    Vector3 builtScale{1, 1, 1};
    uint32_t layers = 0;
    uint32_t collidesWith = 0;
    int depth = 0;
    bool nested = false;       // under another body: written back even asleep, as its parent moves it
    btVector3 force{0, 0, 0};  // world, through the centre of mass, this step
    btVector3 torque{0, 0, 0};
    std::optional<btTransform> moveTarget;  // object pose a kinematic body moves to this step
    size_t group = ~size_t{0};              // index into the world's groups
    bool wasActive = false;
    bool kinematic = false;  // as last given to Bullet; read without touching the body
    btVector3 preVelocity{0, 0, 0}, preAngular{0, 0, 0}, preCenter{0, 0, 0};
};

struct JointState {
    Joint* joint = nullptr;
    size_t slot = 0;  // place in the world's list
    std::unique_ptr<btTypedConstraint> constraint;
    BodyState* self = nullptr;
    BodyState* other = nullptr;
    bool framed = false;
    btTransform frameSelf = btTransform::getIdentity();   // joint frame in this object's frame
    btTransform frameOther = btTransform::getIdentity();  // in the connected object's frame, or world
    bool dirty = true;
};

// A 6-axis joint whose locks are Bullet's and whose limits, drives and motor are ours: limits stop a
// joint where it would cross them within the step (however fast it comes), drives are implicit
// spring-dampers (stable at any stiffness) with a force cap, and the motor can spin freely.
// Body A is the connected body, B the joint's own; positions are B's relative to A in A's frame.
class DriveConstraint : public btGeneric6DofSpring2Constraint {
public:
    struct Limit {
        bool enabled = false;
        float lo = 0, hi = 0, bounce = 0;
    };
    struct Drive {
        bool enabled = false;
        float spring = 0, damper = 0, maxForce = 0;
        float target = 0, targetVelocity = 0;
    };
    struct Motor {
        bool enabled = false;
        float targetVelocity = 0, maxForce = 0;
        bool freeSpin = false;
    };
    // Linear x, y, z, then the turn about x.
    std::array<Limit, 4> limits;
    std::array<Drive, 4> drives;
    Motor motor;  // about x

    DriveConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB);
    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;

    // Axes 0-2 linear, 3-5 angular; limits in metres or radians (the turn about x in our sense,
    // positive by the right hand). The two other turns take symmetric limits only.
    void setMotion(int axis, ConfigurableJointMotion m, float lo = 0, float hi = 0, float bounce = 0);

    // The turn of B about the frame's x axis relative to A, radians in (-pi, pi].
    btScalar twist() const;
    btScalar twistVelocity() const;
    btVector3 offset() const;

private:
    int baseRows_ = 0;
};

// Keeps two anchors within [minDistance, maxDistance] with an implicit spring-damper along the line.
class DistanceSpringConstraint : public btTypedConstraint {
public:
    float spring = 0, damper = 0, minDistance = 0, maxDistance = 0;

    DistanceSpringConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA,
                             const btVector3& pivotB);
    void setPivots(const btVector3& pivotA, const btVector3& pivotB) {
        pivotA_ = pivotA;
        pivotB_ = pivotB;
    }
    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }
    btScalar distance() const;

private:
    btVector3 pivotA_, pivotB_;
    btVector3 lastDirection_{0, 1, 0};
};

// The implicit spring-damper impulse along one row: what v' = v + (-k(x + h v') - c(v' - vt)) h / m
// asks of a body pair with effective mass m. Positive pushes x up.
btScalar springImpulse(btScalar m, btScalar h, btScalar k, btScalar c, btScalar x, btScalar v, btScalar vt);

// The Bullet side of our objects, shared by the world's sources.
inline constexpr uint64_t kDetached = ~uint64_t{0};

inline const ColliderState* colliderOfShape(const btCollisionShape* s) {
    return s ? static_cast<const ColliderState*>(s->getUserPointer()) : nullptr;
}

inline ObjectKind kindOf(const btCollisionObject* o) { return static_cast<ObjectKind>(o->getUserIndex()); }

struct ObjectInfo {
    bool ours = false;
    bool trigger = false;
    bool dynamic = false;
    const BodyState* body = nullptr;
    uint32_t layers = 0;
    uint32_t collidesWith = 0;
};

inline ObjectInfo infoOf(const btCollisionObject* o) {
    ObjectInfo i;
    switch (kindOf(o)) {
        case ObjectKind::Body: {
            const auto* b = static_cast<const BodyState*>(o->getUserPointer());
            i.ours = true;
            i.body = b;
            i.dynamic = !o->isStaticOrKinematicObject();
            i.layers = b->layers;
            i.collidesWith = b->collidesWith;
            break;
        }
        case ObjectKind::Static:
        case ObjectKind::Trigger: {
            const auto* c = static_cast<const ColliderState*>(o->getUserPointer());
            i.ours = true;
            i.trigger = c->trigger;
            i.body = c->body;
            i.layers = 1u << c->layer;
            i.collidesWith = c->collidesWith;
            break;
        }
        case ObjectKind::Foreign:
            break;
    }
    return i;
}

inline btTransform bodyObjectPose(const BodyState& b) {
    return b.body->getWorldTransform() * b.localFrame.inverse();
}

// The collider of ours a Bullet object (and compound child index) stands for.
inline ColliderState* stateOf(const btCollisionObject* o, int index) {
    switch (kindOf(o)) {
        case ObjectKind::Body: {
            auto* b = static_cast<BodyState*>(o->getUserPointer());
            if (b->colliders.empty()) return nullptr;
            if (!b->compound) return b->colliders[0];
            if (index < 0 || static_cast<size_t>(index) >= b->colliders.size()) return nullptr;
            return b->colliders[static_cast<size_t>(index)];
        }
        case ObjectKind::Static:
        case ObjectKind::Trigger:
            return static_cast<ColliderState*>(o->getUserPointer());
        case ObjectKind::Foreign:
            break;
    }
    return nullptr;
}

}  // namespace rut::detail

namespace rut {

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    // Bullet, in the order it must be built (and torn down in reverse).
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::array<uint32_t, 32> matrix;  // bit b of row a: a collides with b
    btVector3 gravity{0, -9.81f, 0};
    float contactOffset = 0.01f;
    int jointIterations = 0;  // 0: the world's count

    std::vector<std::unique_ptr<detail::BodyState>> bodies;
    std::vector<std::unique_ptr<detail::ColliderState>> colliders;
    std::vector<std::unique_ptr<detail::JointState>> joints;
    std::vector<detail::BodyState*> writeOrder;  // parents before children
    // Bodies and colliders under one root transform.
    struct Group {
        Transform* root = nullptr;
        Ref<SceneObject> rootObject;  // reads empty once the root is gone
        uint64_t seen = 0;            // the root's tree stamp at the last sync
        bool quiet = false;           // at the last sync nothing in it was awake or pending
        bool skipped = false;         // the sync of this step passed it over
        bool written = false;         // the step wrote a body of it back
        std::vector<detail::BodyState*> bodies;
        std::vector<detail::ColliderState*> colliders;
    };
    std::vector<Group> groups;
    bool groupsDirty = true;
    bool dirty = false;
    bool orderDirty = false;
    bool matrixDirty = false;

    // Contact tracking across steps, pairs sorted by collider ids.
    struct Pair {
        uint64_t a = 0, b = 0;
        Ref<Collider> ca, cb;
        bool trigger = false;
        bool asleep = false;
        const std::vector<ContactPoint>* points = nullptr;
        size_t firstPoint = 0, pointCount = 0;
        Vector3 relativeVelocity;  // b's relative to a's
        Vector3 impulseOnA;
    };
    struct RawPoint {
        uint64_t a = 0, b = 0;
        detail::ColliderState* sa = nullptr;
        detail::ColliderState* sb = nullptr;
        bool trigger = false, asleep = false;
        ContactPoint point;  // normal toward a
    };
    std::vector<Pair> pairs, previousPairs;  // of awake manifolds
    std::vector<RawPoint> rawPoints;
    std::vector<ContactPoint> points;  // normals toward a
    uint64_t sleepSignature = 0;
    size_t sleepCount = 0;
    bool memoStale = true;  // the world's make-up changed: read every manifold again
    std::vector<Pair> sleepPairs, previousSleepPairs;  // of manifolds whose objects both sleep
    std::vector<RawPoint> sleepRaw;
    std::vector<ContactPoint> sleepPoints;
    bool sleepPairsChanged = false;
    std::vector<Pair> mergedNow, mergedWas;
    std::vector<Ref<Component>> deliveryScratch;
    Contact deliveryContact;  // reused: notices never nest
    bool dispatching = false;

    detail::BodyState& addBody(Rigidbody& rb);
    void removeBody(detail::BodyState& b);
    detail::ColliderState& addCollider(Collider& c);
    void removeCollider(detail::ColliderState& c);
    detail::JointState& addJoint(Joint& j);
    void removeJoint(detail::JointState& j);
    // Everything of an unloading scene out of Bullet at once; the components then leave one by
    // one as their objects go, with nothing left for Bullet to do.
    void removeScene(const Scene& s);

    void markRebuild(detail::BodyState& b);
    // A new centre of mass, the shape as it is: no trip out of the world, joints kept.
    void moveCenterOfMass(detail::BodyState& b);
    void markAttach(detail::ColliderState& c);
    void markJoint(detail::JointState& j, bool reframe);
    void releaseConstraint(detail::JointState& j);
    void applyBodySettings(detail::BodyState& b);

    void flush();
    void stir(detail::BodyState& b) {
        if (b.group < groups.size()) groups[b.group].quiet = false;
    }
    void sync();
    void step(float dt);

    bool raycast(const btVector3& from, const btVector3& to, uint32_t mask, bool hitTriggers,
                 RaycastHit& hit);
    std::vector<RaycastHit> raycastAll(const btVector3& from, const btVector3& to, uint32_t mask,
                                       bool hitTriggers);

    void refreshLayers();
    // Gives a joint the world's joint iterations.
    void applyIterations(btTypedConstraint& c) const;

private:
    void attach(detail::ColliderState& c);
    void detach(detail::ColliderState& c);
    void rebuildBody(detail::BodyState& b);
    btTransform massFrame(detail::BodyState& b) const;
    bool wantsCompound(const detail::BodyState& b, const btTransform& frame) const;
    void refreshJointFrames(detail::JointState& j);
    void buildObject(detail::ColliderState& c);
    void buildJoint(detail::JointState& j);
    void ensureShape(detail::ColliderState& c, bool forBody);
    detail::BodyState* ownerOf(const detail::ColliderState& c) const;
    uint64_t pathStamp(const detail::ColliderState& c) const;
    btTransform shapePose(const detail::ColliderState& c) const;
    void updateBodyLayers(detail::BodyState& b);
    void refreshProxy(btCollisionObject& o);
    void syncBody(detail::BodyState& b);
    void syncCollider(detail::ColliderState& c);
    void regroup();
    void integrate(float dt);
    void writeBack();
    void collectContacts();
    void addManifoldPoints(const btPersistentManifold& m, bool asleep, std::vector<RawPoint>& out) const;
    void buildPairs(std::vector<RawPoint>& raws, std::vector<Pair>& out,
                    std::vector<ContactPoint>& store) const;
    void dispatchContacts();
    void deliver(const Ref<Collider>& self, const Ref<Collider>& other, const Pair* pair, bool selfIsA,
                 int phase);
};

}  // namespace rut
