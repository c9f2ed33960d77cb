/*
 * Runs a Bullet world for the scene: it turns rigid bodies, colliders and joints into Bullet
 * objects, steps them, writes the poses back to the transforms and reports contacts, triggers and
 * ray hits. Changes are mostly just marked dirty, and flush() later builds them in the order
 * colliders, bodies, joints. A step runs sync(), integrate(), Bullet's solver and writeBack(),
 * then collectContacts() and dispatchContacts(). User pointers on Bullet's objects and shapes lead
 * back to the collider and body states, and change stamps tell which transforms moved since they
 * were last read.
 */
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/TriggerDispatcher.h"
#include "platform/scene/SceneObject.h"

namespace rut {

using namespace detail;

namespace {

// What pathStamp() returns when the collider no longer sits below its body. It is the largest
// uint64_t, so it does not pass for an ordinary stamp.
constexpr uint64_t kDetached = ~uint64_t{0};
// Rays longer than this gain nothing but float trouble.
constexpr float kMaxRayLength = 1e5f;

// Relies on ensureShape() having stored the ColliderState in the shape's user pointer. Shapes
// without one, such as a body's compound, give null.
const ColliderState* colliderOfShape(const btCollisionShape* s) {
    return s ? static_cast<const ColliderState*>(s->getUserPointer()) : nullptr;
}

ObjectKind kindOf(const btCollisionObject* o) {
    return static_cast<ObjectKind>(o->getUserIndex());
}

// The layer matrix between the colliders inside compound bodies, which the broadphase sees as one.
bool childPairCollides(const btCollisionShape* a, const btCollisionShape* b) {
    // Both sides must agree. With layers 3 and 5, bit 5 of the first collider's mask and bit 3 of
    // the second's have to be set. A shape without a collider is let through, since there is no
    // layer to test.
    const ColliderState* ca = colliderOfShape(a);
    const ColliderState* cb = colliderOfShape(b);
    if (!ca || !cb) return true;
    return ((ca->collidesWith >> cb->layer) & 1u) && ((cb->collidesWith >> ca->layer) & 1u);
}

const ColliderState* colliderOfWrapper(const btCollisionObjectWrapper* w) {
    if (const ColliderState* c = colliderOfShape(w->getCollisionShape())) return c;
    // Triangles of meshes and heightfields are made up on the fly; their object knows the collider.
    const btCollisionObject* o = w->getCollisionObject();
    // A Body object is left out because its user pointer holds a BodyState, and casting that to
    // ColliderState would read the wrong type.
    const ObjectKind k = kindOf(o);
    if (k == ObjectKind::Static || k == ObjectKind::Trigger)
        return static_cast<const ColliderState*>(o->getUserPointer());
    return nullptr;
}

float combine(float a, float b, PhysicsMaterialCombine ma, PhysicsMaterialCombine mb) {
    // The larger enumerator of the two wins, so the result does not depend on which collider comes
    // first. Friction 0.4 against 0.8 gives 0.32 under Multiply and 0.6 under Average.
    switch (std::max(ma, mb)) {
        case PhysicsMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicsMaterialCombine::Multiply:
            return a * b;
        case PhysicsMaterialCombine::Maximum:
            return std::max(a, b);
        case PhysicsMaterialCombine::Average:
            break;
    }
    return (a + b) * 0.5f;
}

// Materials per collider, compound children included.
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                  const btCollisionObjectWrapper* w1, int, int) {
    // Bullet calls this for objects flagged CF_CUSTOM_MATERIAL_CALLBACK, after it has combined the
    // objects' own friction and restitution. Leaving early when a collider is unknown therefore
    // keeps Bullet's values.
    const ColliderState* a = colliderOfWrapper(w0);
    const ColliderState* b = colliderOfWrapper(w1);
    if (!a || !b) return false;
    const PhysicsMaterial& ma = a->collider->material();
    const PhysicsMaterial& mb = b->collider->material();
    cp.m_combinedFriction = combine(ma.friction, mb.friction, ma.frictionCombine, mb.frictionCombine);
    cp.m_combinedRestitution = combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
    return false;
}

// What the pair filter and the ray filter need to know of a Bullet object, whatever kind it is.
// The defaults describe a foreign object, so ours must be checked before the other fields mean
// anything.
struct ObjectInfo {
    bool ours = false;
    bool trigger = false;
    bool dynamic = false;
    const BodyState* body = nullptr;
    uint32_t layers = 0;
    uint32_t collidesWith = 0;
};

// The object kind decides what the user pointer is cast to, so the user index and user pointer of
// an object have to be set as a pair.
ObjectInfo infoOf(const btCollisionObject* o) {
    ObjectInfo i;
    switch (kindOf(o)) {
        case ObjectKind::Body: {
            const auto* b = static_cast<const BodyState*>(o->getUserPointer());
            i.ours = true;
            i.body = b;
            i.dynamic = !o->isStaticOrKinematicObject();
            // For a body these masks are unions over its colliders, kept by updateBodyLayers();
            // for a lone collider they hold its single layer bit.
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

// Which pairs the broadphase keeps: the layer matrix, and only pairs that can report anything
// (a dynamic body for contacts, any body for triggers; never a body with its own triggers).
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectInfo a = infoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ObjectInfo b = infoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        // If either object is not ours, there are no layers to compare and Bullet's usual group
        // and mask test applies.
        if (!a.ours || !b.ours)
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
        if (a.body && a.body == b.body) return false;
        if (a.trigger || b.trigger) {
            // Two colliders without a body do not set off triggers. A kinematic body does count
            // here, unlike in the contact case below.
            if (!a.body && !b.body) return false;
        } else if (!a.dynamic && !b.dynamic) {
            return false;
        }
        // Masks of a body with several colliders are unions, so this may keep a pair in which some
        // children must not touch; childPairCollides() sorts those out later.
        return (a.collidesWith & b.layers) && (b.collidesWith & a.layers);
    }
};

// Number of ancestors: 0 for a root, 2 for a grandchild. writeBack() sorts by it to handle parents
// before children.
int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

bool isIdentity(const btTransform& t) {
    // A quaternion and its negative are the same rotation, hence the absolute value of w. The
    // limits let through an offset below 1e-6 units and a turn of up to about 0.0028 radians.
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::fabs(q.w()) > 1.0f - 1e-6f;
}

// Bullet keeps the body at its centre of mass along its principal axes. Since that pose is object
// pose * localFrame, multiplying by the inverse gives the object's pose back, without scale.
btTransform bodyObjectPose(const BodyState& b) {
    return b.body->getWorldTransform() * b.localFrame.inverse();
}

btVector3 velocityAt(const BodyState* b, const btVector3& p) {
    // No body means static, so the point stands still.
    if (!b || !b->body) return {0, 0, 0};
    if (b->body->isKinematicObject())
        return b->body->getVelocityInLocalPoint(p - b->body->getCenterOfMassPosition());
    // Contacts are collected after the solver has changed the velocities, so the approach speed
    // comes from what integrate() saved beforehand. A spin of (0, 0, 2) seen 1 unit along x from
    // the centre gives (0, 2, 0).
    return b->preVelocity + b->preAngular.cross(p - b->preCenter);
}

// Whether a Ref was ever pointed at something (an expired one was; an empty one was not).
template <class T>
bool wasSet(const Ref<T>& r) {
    // Two weak pointers that order neither before the other share an owner. An empty one matches
    // another empty one, while an expired one still has its control block and so differs.
    const std::weak_ptr<const void> none;
    const auto& w = r.lifetimeToken();
    return w.owner_before(none) || none.owner_before(w);
}

// Rotation whose x axis is the joint axis and whose y axis is the secondary axis made
// perpendicular to it. Unusable input falls back to fixed axes, so the result is a proper rotation
// even for zero vectors.
btQuaternion jointBasis(const Vector3& axis, const Vector3& secondary) {
    btVector3 x = toBt(axis);
    if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
    x.normalize();
    btVector3 y = toBt(secondary);
    y -= x * x.dot(y);
    // Nothing is left once the part along x is removed: the secondary axis was zero or parallel to
    // the first. Another axis is picked that is not near x; for x = (0, 1, 0) that is (1, 0, 0).
    if (y.length2() < 1e-8f) {
        y = std::fabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(1, 0, 0);
        y -= x * x.dot(y);
    }
    y.normalize();
    const btVector3 z = x.cross(y);
    // btMatrix3x3 takes its values row by row, so x, y and z end up as columns, which makes the
    // matrix map joint axes to the axes just built.
    const btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    btQuaternion q;
    m.getRotation(q);
    return q;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The world

PhysicsWorld::Impl::Impl() {
    // Bit b of row a says whether layers a and b collide. With the bits all set, every pair of
    // layers collides at first.
    matrix.fill(~0u);
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<TriggerDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      config.get());
    // Gravity, forces and drag are integrated by us before Bullet solves; see integrate().
    world->setGravity(btVector3(0, 0, 0));
    // Static colliders sleep; the few we move have their bounds updated by hand.
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_numIterations = 30;
    // Bullet keeps a plain pointer to the filter, so it is held as a member for as long as the
    // pair cache may ask it.
    filter = std::make_unique<LayerFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    // Bullet offers these only as globals; they look at our shapes' user pointers and leave other
    // worlds' shapes alone.
    gCompoundChildShapePairCallback = childPairCollides;
    gCompoundCompoundChildShapePairCallback = childPairCollides;
    gContactAddedCallback = contactAdded;
}

PhysicsWorld::Impl::~Impl() {
    // The components can outlive the world, so their back pointers are cleared as their Bullet
    // objects leave it. Constraints come out first because they refer to the bodies.
    for (auto& j : joints) {
        if (j->constraint) world->removeConstraint(j->constraint.get());
        j->joint->state_ = nullptr;
        j->joint->world_ = nullptr;
    }
    for (auto& b : bodies) {
        if (b->inWorld) world->removeRigidBody(b->body.get());
        b->rb->state_ = nullptr;
        b->rb->world_ = nullptr;
    }
    for (auto& c : colliders) {
        if (c->objectInWorld) world->removeCollisionObject(c->object.get());
        c->collider->state_ = nullptr;
        c->collider->world_ = nullptr;
    }
    // The same order again for freeing: constraints hold references to Bullet bodies, and the
    // bodies' compounds hold plain pointers to the colliders' shapes.
    joints.clear();
    bodies.clear();
    colliders.clear();
}

// Registers the component and marks the work; the Bullet body is made in rebuildBody() at the next
// flush(). The state is held by unique_ptr, so its address stays valid when the vector grows.
BodyState& PhysicsWorld::Impl::addBody(Rigidbody& rb) {
    bodies.push_back(std::make_unique<BodyState>());
    BodyState& b = *bodies.back();
    b.rb = &rb;
    rb.state_ = &b;
    // Colliders below may have been static or part of a body further up until now.
    for (Collider* c : rb.object().getComponentsInChildren<Collider>())
        if (c->state_) markAttach(*c->state_);
    markRebuild(b);
    orderDirty = true;
    return b;
}

void PhysicsWorld::Impl::removeBody(BodyState& b) {
    // Joints go first: Bullet's constraints must not outlive their bodies.
    const auto linked = b.joints;
    for (JointState* j : linked) {
        releaseConstraint(*j);
        j->dirty = true;
    }
    for (ColliderState* c : b.colliders) {
        // Cleared here so that the later detach() does not reach for a body that is gone by then.
        // The next flush() gives the collider a new owner or makes it static.
        c->body = nullptr;
        markAttach(*c);
    }
    for (ColliderState* c : b.triggers) {
        c->body = nullptr;
        markAttach(*c);
    }
    b.colliders.clear();
    b.triggers.clear();
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
    b.rb->state_ = nullptr;
    // writeOrder holds plain pointers, so the entry must go before the state is freed.
    std::erase(writeOrder, &b);
    std::erase_if(bodies, [&](const auto& p) { return p.get() == &b; });
    dirty = true;
}

ColliderState& PhysicsWorld::Impl::addCollider(Collider& c) {
    colliders.push_back(std::make_unique<ColliderState>());
    ColliderState& s = *colliders.back();
    s.collider = &c;
    c.state_ = &s;
    markAttach(s);
    return s;
}

void PhysicsWorld::Impl::removeCollider(ColliderState& c) {
    // Must come before the erase: it takes the collider's object, or the body whose shape uses it,
    // out of the Bullet world while the collider's shape still exists.
    detach(c);
    c.collider->state_ = nullptr;
    std::erase_if(colliders, [&](const auto& p) { return p.get() == &c; });
}

JointState& PhysicsWorld::Impl::addJoint(Joint& j) {
    joints.push_back(std::make_unique<JointState>());
    JointState& s = *joints.back();
    s.joint = &j;
    j.state_ = &s;
    dirty = true;
    return s;
}

void PhysicsWorld::Impl::removeJoint(JointState& j) {
    // Takes the joint out of both bodies' lists first; they would otherwise keep pointers to the
    // freed state.
    releaseConstraint(j);
    j.joint->state_ = nullptr;
    std::erase_if(joints, [&](const auto& p) { return p.get() == &j; });
}

void PhysicsWorld::Impl::markRebuild(BodyState& b) {
    // Out of the world until rebuilt: its compound may point at shapes about to go.
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
    b.rebuild = true;
    dirty = true;
}

void PhysicsWorld::Impl::markAttach(ColliderState& c) {
    c.attachDirty = true;
    dirty = true;
}

// Drops the constraint and has flush() make a new one. With reframe the anchors are taken anew
// from the present poses; without it the stored frames stay, so the joint keeps its rest pose.
void PhysicsWorld::Impl::markJoint(JointState& j, bool reframe) {
    releaseConstraint(j);
    if (reframe) j.framed = false;
    j.dirty = true;
    dirty = true;
}

// Undoes what buildJoint() registered: the constraint in the world and the entries in both bodies'
// lists. It can be called on a joint that has no constraint, where it changes nothing.
void PhysicsWorld::Impl::releaseConstraint(JointState& j) {
    if (j.constraint) world->removeConstraint(j.constraint.get());
    j.constraint.reset();
    if (j.self) std::erase(j.self->joints, &j);
    if (j.other) std::erase(j.other->joints, &j);
    j.self = j.other = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Building

void PhysicsWorld::Impl::flush() {
    // The order below matters. attach() fills the bodies' collider lists and marks bodies for
    // rebuild, rebuildBody() puts bodies into the world and marks joints without a constraint, and
    // buildJoint() needs both bodies in the world.
    if (!dirty) return;
    if (matrixDirty) refreshLayers();
    for (auto& c : colliders)
        if (c->attachDirty) attach(*c);
    for (auto& b : bodies)
        if (b->rebuild) rebuildBody(*b);
    for (auto& j : joints)
        if (j->dirty) buildJoint(*j);
    // Joints still waiting for a body are tried again when a body is (re)built.
    dirty = false;
}

BodyState* PhysicsWorld::Impl::ownerOf(const ColliderState& c) const {
    // Starts at the collider's own object and goes up, so the nearest Rigidbody registered with
    // this world wins. One without a state, or in another world, is passed over and the search
    // goes on.
    for (const Transform* t = &c.collider->transform(); t; t = t->parent())
        for (Rigidbody* rb : t->object().getComponents<Rigidbody>())
            if (rb->state_ && rb->world_ && &rb->world_->impl() == this) return rb->state_;
    return nullptr;
}

uint64_t PhysicsWorld::Impl::pathStamp(const ColliderState& c) const {
    // Takes the newest change stamp from the collider up to, but not including, the body. The
    // body's own motion is left out, since it carries the collider along: stamps 12 on the
    // collider, 40 on a parent and 90 on the body give 40. A collider on the body's own object
    // gives 0. c.body must be set.
    const Transform* top = &c.body->rb->transform();
    uint64_t s = 0;
    for (const Transform* t = &c.collider->transform(); t; t = t->parent()) {
        if (t == top) return s;
        s = std::max(s, t->changeStamp());
    }
    return kDetached;
}

// World pose of the Bullet shape: the transform's pose without scale, which is built into the
// shape, followed by the offset that buildShape() left in the shape data.
btTransform PhysicsWorld::Impl::shapePose(const ColliderState& c) const {
    return poseOf(c.collider->transform()) * c.data.offset;
}

void PhysicsWorld::Impl::ensureShape(ColliderState& c, bool forBody) {
    // The shape is kept while scale and use are unchanged. Otherwise the old one is freed at the
    // assignment below, so no object or body in the Bullet world may still be using it at that
    // point. attach() detaches first, and rebuildBody() works on a body already taken out.
    const Vector3 scale = c.collider->transform().lossyScale();
    if (c.shapeBuilt && scale == c.builtScale && forBody == c.builtForBody) return;
    c.data = ShapeData{};
    c.data.forBody = forBody;
    c.collider->buildShape(c.data, scale);
    if (c.data.shape) c.data.shape->setUserPointer(&c);
    c.shapeBuilt = true;
    c.builtScale = scale;
    c.builtForBody = forBody;
}

// Puts the collider back to belonging nowhere: its own object leaves the world, and a body that
// used it is marked. The shape is kept for the next attach().
void PhysicsWorld::Impl::detach(ColliderState& c) {
    if (c.object) {
        if (c.objectInWorld) world->removeCollisionObject(c.object.get());
        c.objectInWorld = false;
        c.object.reset();
    }
    if (c.body) {
        BodyState& b = *c.body;
        std::erase(b.triggers, &c);
        // A solid collider is part of the body's shape and mass, so its loss forces a rebuild.
        // Triggers have objects of their own and can leave without one.
        if (std::find(b.colliders.begin(), b.colliders.end(), &c) != b.colliders.end()) {
            std::erase(b.colliders, &c);
            markRebuild(b);
        }
        c.body = nullptr;
    }
}

// Decides anew what the collider is. Solid and under a body, it becomes part of the body's shape;
// as a trigger or without a body, it gets its own collision object. Starting from detach() makes
// it repeatable.
void PhysicsWorld::Impl::attach(ColliderState& c) {
    c.attachDirty = false;
    detach(c);
    Collider& col = *c.collider;
    c.trigger = col.isTrigger();
    c.layer = col.object().layer();
    c.collidesWith = matrix[static_cast<size_t>(c.layer)];
    BodyState* owner = ownerOf(c);
    ensureShape(c, owner != nullptr);
    // A collider without a shape stays out of the world, with neither body nor object.
    if (!c.data.shape) return;
    // Such a shape cannot be carried by a body, so the collider is treated as static even below a
    // Rigidbody.
    if (c.data.staticOnly) owner = nullptr;
    c.body = owner;
    if (owner && !c.trigger) {
        owner->colliders.push_back(&c);
        markRebuild(*owner);
        return;
    }
    if (owner) owner->triggers.push_back(&c);
    buildObject(c);
}

void PhysicsWorld::Impl::buildObject(ColliderState& c) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(c.data.shape.get());
    o->setUserIndex(static_cast<int>(c.trigger ? ObjectKind::Trigger : ObjectKind::Static));
    o->setUserPointer(&c);
    // Without this flag on at least one of two touching objects, Bullet does not call
    // contactAdded() and the per-collider materials go unused.
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const btTransform pose = shapePose(c);
    if (c.body) {
        // A trigger riding on a body: moved by us every step, asleep while its body is.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        o->setActivationState(ACTIVE_TAG);
        // Relative to the body's object rather than its centre of mass, so it stays right when the
        // centre moves. sync() uses it to carry the trigger along.
        c.localPose = poseOf(c.body->rb->transform()).inverse() * pose;
        c.stamp = pathStamp(c);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        o->setActivationState(ISLAND_SLEEPING);
        // With no body to ride on, a move of any ancestor moves this collider, so the stamp covers
        // the whole hierarchy above it instead of just the path to a body.
        c.stamp = c.collider->transform().hierarchyChangeStamp();
    }
    o->setCollisionFlags(flags);
    o->setFriction(c.collider->material().friction);
    o->setRestitution(c.collider->material().bounciness);
    o->setWorldTransform(pose);
    o->setInterpolationWorldTransform(pose);
    // Group and mask are the same for our objects, because LayerFilter decides from the layers
    // instead.
    world->addCollisionObject(o.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    c.object = std::move(o);
    c.objectInWorld = true;
}

void PhysicsWorld::Impl::updateBodyLayers(BodyState& b) {
    // One Bullet object stands for several colliders here, so it takes the union: colliders on
    // layers 2 and 5 give 0b100100 = 36. A body without colliders uses the layer of its own
    // object.
    b.layers = 0;
    b.collidesWith = 0;
    for (const ColliderState* c : b.colliders) {
        b.layers |= 1u << c->layer;
        b.collidesWith |= c->collidesWith;
    }
    if (b.colliders.empty()) {
        const int layer = b.rb->object().layer();
        b.layers = 1u << layer;
        b.collidesWith = matrix[static_cast<size_t>(layer)];
    }
}

// Bullet's frame for the body in its object's frame: the centre of mass and the principal axes of
// the colliders' inertia, each weighted by its volume. Sets the inertia per unit mass as it goes.
btTransform PhysicsWorld::Impl::massFrame(BodyState& b) const {
    const Rigidbody& rb = *b.rb;
    btScalar totalVolume = 0;
    btVector3 centroid(0, 0, 0);
    for (const ColliderState* c : b.colliders) {
        // The floor keeps shapes without volume in the sum and the total above zero, so the
        // divisions below are defined.
        const btScalar v = std::max(c->data.volume, 1e-9f);
        totalVolume += v;
        // Volumes 1 at x = 0 and 3 at x = 4 put the centre at 12 / 4 = 3. The shape's origin
        // serves as the collider's centre.
        centroid += c->localPose.getOrigin() * v;
    }
    btVector3 com(0, 0, 0);
    if (!rb.centerOfMass_.automatic) {
        const Transform& t = rb.transform();
        // The point is given in the object's scaled space, but Bullet's frames have no scale.
        // Going out with transformPoint() and back with the bare pose leaves the scale applied to
        // the point.
        com = poseOf(t).inverse() * toBt(t.transformPoint(rb.centerOfMass_.point));
    } else if (totalVolume > 0) {
        com = centroid / totalVolume;
    }
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    // A body without colliders turns like a cube of side 1: (1 + 1) / 12 = 1/6 per unit of mass
    // about each axis.
    if (b.colliders.empty()) tensor = btMatrix3x3(1.0f / 6, 0, 0, 0, 1.0f / 6, 0, 0, 0, 1.0f / 6);
    for (const ColliderState* c : b.colliders) {
        // The shares add up to 1, so the tensor is that of the whole body at mass 1. Callers
        // multiply it by the real mass.
        const btScalar share = std::max(c->data.volume, 1e-9f) / totalVolume;
        btVector3 local;
        c->data.shape->calculateLocalInertia(share, local);
        const btMatrix3x3& r = c->localPose.getBasis();
        // Turns the shape's diagonal inertia from its own axes into the object's axes.
        const btMatrix3x3 rotated =
            r * btMatrix3x3(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z()) * r.transpose();
        const btVector3 o = c->localPose.getOrigin() - com;
        const btScalar o2 = o.length2();
        // The parallel axis theorem, moving each inertia to the common centre. A share of 0.5 at
        // offset (2, 0, 0) has o2 = 4 and adds 0 about x, and 2 about y and z.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                tensor[i][k] += rotated[i][k] + share * ((i == k ? o2 : 0) - o[i] * o[k]);
    }
    btMatrix3x3 principal = btMatrix3x3::getIdentity();
    // Leaves the tensor diagonal and puts the rotation to those axes into principal. Bullet stores
    // inertia as three numbers, so the body has to be kept in this turned frame.
    tensor.diagonalize(principal, 1e-6f, 30);
    // Bullet reads zero inertia as an axis that cannot turn. The floor keeps thin shapes turnable
    // and the inverse finite.
    b.unitInertia = btVector3(std::max(tensor[0][0], 1e-7f), std::max(tensor[1][1], 1e-7f),
                              std::max(tensor[2][2], 1e-7f));
    return btTransform(principal, com);
}

// A lone collider whose frame is Bullet's body frame is the body's shape itself; anything else
// goes into a compound.
bool PhysicsWorld::Impl::wantsCompound(const BodyState& b, const btTransform& frame) const {
    // Bullet places a body's shape right at the body frame. A lone box with the centre of mass
    // moved off its middle therefore needs a compound to hold the offset.
    return b.colliders.size() > 1 ||
           (b.colliders.size() == 1 && !isIdentity(frame.inverse() * b.colliders[0]->localPose));
}

void PhysicsWorld::Impl::refreshJointFrames(JointState& j) {
    if (!j.constraint || !j.self) return;
    // The stored frames are relative to the objects, while Bullet wants them relative to the
    // centres of mass. Side B is the joint's own body; side A is the other one, or the world when
    // there is none, and then frameOther is already a world pose.
    const btTransform frameB = j.self->localFrame.inverse() * j.frameSelf;
    const btTransform frameA = j.other ? j.other->localFrame.inverse() * j.frameOther : j.frameOther;
    if (auto* d = dynamic_cast<DriveConstraint*>(j.constraint.get()))
        d->setFrames(frameA, frameB);
    else if (auto* s = dynamic_cast<DistanceSpringConstraint*>(j.constraint.get()))
        s->setPivots(frameA.getOrigin(), frameB.getOrigin());
}

// Makes or remakes the Bullet body from its present colliders and transform. The body must be out
// of the Bullet world on entry, which markRebuild() sees to, since shapes are replaced along the
// way. The btRigidBody itself is reused, so constraints that refer to it stay valid.
void PhysicsWorld::Impl::rebuildBody(BodyState& b) {
    b.rebuild = false;
    Rigidbody& rb = *b.rb;
    const Transform& t = rb.transform();
    const btTransform objPose = poseOf(t);
    const btTransform inv = objPose.inverse();
    for (ColliderState* c : b.colliders) {
        ensureShape(*c, true);
        c->localPose = inv * shapePose(*c);
        c->stamp = pathStamp(*c);
    }
    // Building the shape again may have left a collider without one. Such colliders must go before
    // massFrame() and the compound use the shapes.
    std::erase_if(b.colliders, [](const ColliderState* c) { return !c->data.shape; });
    const btTransform frame = massFrame(b);
    const btTransform invFrame = frame.inverse();

    btCollisionShape* shape = nullptr;
    b.compound.reset();
    if (wantsCompound(b, frame)) {
        // The first argument turns on the bounding volume tree over the children, used here from
        // five colliders up.
        b.compound =
            std::make_unique<btCompoundShape>(b.colliders.size() > 4, static_cast<int>(b.colliders.size()));
        for (size_t i = 0; i < b.colliders.size(); ++i) {
            b.compound->addChildShape(invFrame * b.colliders[i]->localPose, b.colliders[i]->data.shape.get());
            // The index in the compound equals the index in b.colliders. stateOf() depends on that
            // to find the collider behind a contact or ray hit.
            b.colliders[i]->childIndex = static_cast<int>(i);
        }
        shape = b.compound.get();
    } else if (!b.colliders.empty()) {
        shape = b.colliders[0]->data.shape.get();
        b.colliders[0]->childIndex = 0;
    } else {
        // A Bullet body needs some shape, so one without colliders gets an empty compound, kept
        // for later rebuilds.
        if (!b.empty) b.empty = std::make_unique<btCompoundShape>();
        shape = b.empty.get();
    }

    const btTransform worldFrame = objPose * frame;
    if (!b.body) {
        const btScalar mass = atLeast(rb.mass_, kMinMass);
        // No motion state is given, since sync() and writeBack() carry the poses between
        // transforms and Bullet.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, b.unitInertia * mass);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserIndex(static_cast<int>(ObjectKind::Body));
        b.body->setUserPointer(&b);
    } else {
        // The centre may have moved; carry the velocity over to it.
        const btVector3 oldCenter = b.body->getCenterOfMassPosition();
        const btVector3 v = b.body->getLinearVelocity() +
                            b.body->getAngularVelocity().cross(worldFrame.getOrigin() - oldCenter);
        b.body->setCollisionShape(shape);
        b.body->setLinearVelocity(v);
    }
    b.body->setWorldTransform(worldFrame);
    // Bullet derives a kinematic body's velocity from the difference between these two poses.
    // Setting both alike means the rebuild itself does not count as movement.
    b.body->setInterpolationWorldTransform(worldFrame);
    b.localFrame = frame;
    b.stamp = t.hierarchyChangeStamp();
    b.builtScale = t.lossyScale();
    b.depth = depthOf(t);
    // True if any ancestor has a registered body. Writing that ancestor moves this transform too,
    // so writeBack() must then write this body even while it sleeps.
    b.nested = false;
    for (const Transform* p = t.parent(); p && !b.nested; p = p->parent())
        for (Rigidbody* other : p->object().getComponents<Rigidbody>())
            if (other->state_) b.nested = true;
    applyBodySettings(b);
    updateBodyLayers(b);
    // Settings and layers have to be in place by now: adding the body creates its broadphase
    // pairs, and the filter reads the layer masks and the kinematic flag while that happens.
    world->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    orderDirty = true;
    // The constraints hold on to the same Bullet body; only their frames in it may have moved.
    for (JointState* j : b.joints) refreshJointFrames(*j);
    // This body may be the one a joint was waiting for. flush() builds joints after bodies, so
    // they are tried in the same pass.
    for (auto& j : joints)
        if (!j->constraint) j->dirty = true;
}

// Moves the body's frame in place, without taking it out of the world. If the body is not built
// yet, or would need to change between lone shape and compound, it falls back to a full rebuild.
void PhysicsWorld::Impl::moveCenterOfMass(BodyState& b) {
    if (b.rebuild || !b.body || !b.inWorld) {
        markRebuild(b);
        return;
    }
    const bool hadCompound = b.compound != nullptr;
    // Taken from Bullet's pose, not from the transform, so the object stays where the simulation
    // has it while the frame inside it moves.
    const btTransform objPose = bodyObjectPose(b);
    const btTransform frame = massFrame(b);
    if (wantsCompound(b, frame) != hadCompound) {
        markRebuild(b);
        return;
    }
    const btTransform invFrame = frame.inverse();
    if (b.compound) {
        // The children move the opposite way, so they stay put in the world. The false puts off
        // the bounds update, which is then done once after the loop.
        for (size_t i = 0; i < b.colliders.size(); ++i)
            b.compound->updateChildTransform(static_cast<int>(i), invFrame * b.colliders[i]->localPose,
                                             false);
        b.compound->recalculateLocalAabb();
    }
    const btTransform worldFrame = objPose * frame;
    // Velocity is that of the centre of mass. On a spinning body the new centre moves differently
    // from the old one, by the spin crossed with the shift.
    const btVector3 v =
        b.body->getLinearVelocity() +
        b.body->getAngularVelocity().cross(worldFrame.getOrigin() - b.body->getCenterOfMassPosition());
    b.body->setWorldTransform(worldFrame);
    b.body->setInterpolationWorldTransform(worldFrame);
    b.body->setLinearVelocity(v);
    b.localFrame = frame;
    // massFrame() has changed the inertia per unit mass, and this hands it to Bullet.
    applyBodySettings(b);
    world->updateSingleAabb(b.body.get());
    for (JointState* j : b.joints) refreshJointFrames(*j);
}

void PhysicsWorld::Impl::applyBodySettings(BodyState& b) {
    btRigidBody& body = *b.body;
    const Rigidbody& rb = *b.rb;
    // Read before the flags change, so that a switch between kinematic and dynamic can be noticed
    // below.
    const bool wasKinematic = body.isKinematicObject();
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (rb.isKinematic_) {
        // Setting mass 0 makes Bullet add its static flag. The flags were read before this and are
        // written back after it, which clears that flag again and leaves the body kinematic.
        body.setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        const btScalar mass = atLeast(rb.mass_, kMinMass);
        body.setMassProps(mass, b.unitInertia * mass);
    }
    // A kinematic body left where it is sleeps like a resting one, so the pairs it is in cost
    // nothing; moving it wakes it (sync()), and a body set free wakes at once.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    body.setCollisionFlags(flags);
    if (wasKinematic != rb.isKinematic_) body.activate(true);
    // Adding a body to the world would otherwise give it the world's gravity. integrate() applies
    // gravity, and drag too, hence the zero damping below.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
    body.setDamping(0, 0);
    const auto c = rb.constraints_;
    // A factor of 0 on an axis cancels the solver's impulses along it. integrate() multiplies by
    // the same factors, so forces and gravity respect frozen axes as well.
    const btVector3 lf(hasAny(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                       hasAny(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                       hasAny(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1);
    const btVector3 af(hasAny(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                       hasAny(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                       hasAny(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1);
    body.setLinearFactor(lf);
    body.setAngularFactor(af);
    if (!rb.isKinematic_) {
        // The factors act on later changes only, so speed the body already has along a newly
        // frozen axis is removed here.
        body.setLinearVelocity(body.getLinearVelocity() * lf);
        body.setAngularVelocity(body.getAngularVelocity() * af);
    }
    // The inverse inertia in world axes is derived from the mass properties and the pose, both of
    // which may have changed; integrate() reads it.
    body.updateInertiaTensor();
    body.setSleepingThresholds(0.1f, 0.1f);
    if (rb.collisionDetection_ == CollisionDetectionMode::Continuous) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        // Half of the thinnest side sets the scale. For half extents 1, 0.5 and 0.2, r is 0.2:
        // sweeping starts when a step moves the body more than 0.1, with a sphere of radius 0.16.
        const btScalar r = std::max(std::min({half.x(), half.y(), half.z()}), 0.01f);
        body.setCcdMotionThreshold(r * 0.5f);
        body.setCcdSweptSphereRadius(r * 0.8f);
    } else {
        // A motion threshold of 0 turns swept collision off in Bullet.
        body.setCcdMotionThreshold(0);
        body.setCcdSweptSphereRadius(0);
    }
    if (!b.colliders.empty()) {
        // A default taken from the first collider; contactAdded() replaces the combined values
        // with those of the colliders that actually touch.
        body.setFriction(b.colliders[0]->collider->material().friction);
        body.setRestitution(b.colliders[0]->collider->material().bounciness);
    }
}

// Makes the constraint once the bodies it needs are in the world. The early returns leave the
// joint dirty, and a later flush() tries again.
void PhysicsWorld::Impl::buildJoint(JointState& j) {
    Joint& joint = *j.joint;
    Rigidbody* selfRb = joint.getComponent<Rigidbody>();
    if (!selfRb || !selfRb->state_ || !selfRb->state_->inWorld) return;
    Rigidbody* otherRb = nullptr;
    // An empty reference ties the joint to the world. One that was set but has expired must not do
    // the same, so that joint stays without a constraint.
    if (wasSet(joint.connectedBody_)) {
        otherRb = joint.connectedBody_.get();
        if (!otherRb || !otherRb->state_ || !otherRb->state_->inWorld || otherRb == selfRb) return;
    }
    BodyState& self = *selfRb->state_;
    BodyState* other = otherRb ? otherRb->state_ : nullptr;
    // The frames are worked out once and then kept. A constraint remade after a body rebuild thus
    // keeps its first rest pose, whatever the bodies have done since.
    if (!j.framed) {
        const Transform& ts = joint.transform();
        const Vector3 anchorWorld = ts.transformPoint(joint.anchor_);
        const btQuaternion basis = toBt(ts.rotation()) * jointBasis(joint.axis_, joint.secondaryAxis());
        j.frameSelf = poseOf(ts).inverse() * btTransform(basis, toBt(anchorWorld));
        Vector3 connected = anchorWorld;
        if (other) {
            const Transform& to = otherRb->transform();
            if (joint.autoConfigureConnectedAnchor_)
                joint.connectedAnchor_ = to.inverseTransformPoint(anchorWorld);
            else
                connected = to.transformPoint(joint.connectedAnchor_);
            // Both sides get the same world basis, so the joint starts with no relative rotation.
            // The anchors may differ when the connected one is set by hand.
            j.frameOther = poseOf(to).inverse() * btTransform(basis, toBt(connected));
        } else {
            // Without a second body the connected anchor is a point in the world.
            if (joint.autoConfigureConnectedAnchor_)
                joint.connectedAnchor_ = anchorWorld;
            else
                connected = joint.connectedAnchor_;
            j.frameOther = btTransform(basis, toBt(connected));
        }
        j.framed = true;
    }
    const btTransform frameB = self.localFrame.inverse() * j.frameSelf;
    const btTransform frameA = other ? other->localFrame.inverse() * j.frameOther : j.frameOther;
    // Bullet's shared fixed body stands in for the world on side A.
    btRigidBody& a = other ? *other->body : btTypedConstraint::getFixedBody();
    j.constraint = joint.makeConstraint(a, *self.body, frameA, frameB);
    // The second argument switches off collision between the two linked bodies, hence the
    // negation.
    world->addConstraint(j.constraint.get(), !joint.enableCollision_);
    j.self = &self;
    j.other = other;
    // Both bodies list the joint, so removeBody() can release it and a moved centre of mass can
    // refresh its frames.
    self.joints.push_back(&j);
    if (other) other->joints.push_back(&j);
    joint.applySettings(*j.constraint);
    j.dirty = false;
}

// Bullet runs the pair filter when a pair is created and then keeps the pair. Making the proxy
// anew has the filter asked again after a layer change.
void PhysicsWorld::Impl::refreshProxy(btCollisionObject& o) {
    if (o.getBroadphaseHandle()) world->refreshBroadphaseProxy(&o);
}

void PhysicsWorld::Impl::refreshLayers() {
    matrixDirty = false;
    // The collider masks are all updated before the first proxy is refreshed, since the body masks
    // are built from them and the filter reads both sides of a pair.
    for (auto& c : colliders) c->collidesWith = matrix[static_cast<size_t>(c->layer)];
    for (auto& b : bodies) {
        updateBodyLayers(*b);
        if (b->inWorld) refreshProxy(*b->body);
    }
    for (auto& c : colliders)
        if (c->objectInWorld) refreshProxy(*c->object);
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::Impl::sync() {
    // Builds pending objects first, so the loops below find them in place. Then they compare
    // stamps to catch transforms moved from outside.
    flush();
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        const Transform& t = b.rb->transform();
        const uint64_t s = t.hierarchyChangeStamp();
        if (s != b.stamp) {
            b.stamp = s;
            // Scale is built into the shapes, so a change of it needs new ones, for the body's
            // triggers as well.
            if (t.lossyScale() != b.builtScale) {
                markRebuild(b);
                for (ColliderState* c : b.triggers) markAttach(*c);
                continue;
            }
            const btTransform pose = poseOf(t) * b.localFrame;
            if (b.body->isKinematicObject()) {
                // Moving a kinematic body's transform moves it through the world, with velocity.
                if (!b.moveTarget) b.body->setWorldTransform(pose);
                b.body->activate(true);
            } else {
                // A moved dynamic body is teleported: both poses are set and its velocity stays as
                // it was. The bounds are updated at once, so a ray cast before the next step finds
                // it.
                b.body->setWorldTransform(pose);
                b.body->setInterpolationWorldTransform(pose);
                b.body->activate();
                world->updateSingleAabb(b.body.get());
            }
        }
        // A requested target is an object pose and takes precedence over the transform. Bullet
        // gets its velocity from the way there, and writeBack() moves the transform once the step
        // is done.
        if (b.moveTarget && b.body->isKinematicObject()) {
            b.body->setWorldTransform(*b.moveTarget * b.localFrame);
            b.body->activate(true);
        }
    }
    for (auto& cp : colliders) {
        ColliderState& c = *cp;
        // Colliders marked just above are left to the flush() at the end, which reads their layer
        // and pose afresh.
        if (c.attachDirty || !c.data.shape) continue;
        const int layer = c.collider->object().layer();
        if (layer != c.layer) {
            c.layer = layer;
            c.collidesWith = matrix[static_cast<size_t>(layer)];
            // A solid collider has no proxy of its own, so the body's masks and proxy are
            // refreshed in its place.
            if (c.body && !c.trigger) {
                updateBodyLayers(*c.body);
                if (c.body->inWorld) refreshProxy(*c.body->body);
            }
            if (c.objectInWorld) refreshProxy(*c.object);
        }
        if (c.body) {
            const uint64_t s = pathStamp(c);
            if (s != c.stamp) {
                c.stamp = s;
                // It was moved out from under the body, or another body now lies nearer above it;
                // either way attach() has to choose the owner again. Otherwise it just shifted
                // within the body, which a trigger takes as a new offset and a solid collider
                // needs a rebuild for.
                if (s == kDetached || ownerOf(c) != c.body)
                    markAttach(c);
                else if (c.trigger)
                    c.localPose = poseOf(c.body->rb->transform()).inverse() * shapePose(c);
                else
                    markRebuild(*c.body);
            }
            if (c.trigger && c.objectInWorld && c.body->body) {
                // Follows the body's Bullet pose. Matching its activation keeps a trigger on a
                // resting body from costing anything.
                const btTransform pose = bodyObjectPose(*c.body) * c.localPose;
                c.object->setWorldTransform(pose);
                c.object->setInterpolationWorldTransform(pose);
                if (c.body->body->isActive()) {
                    c.object->forceActivationState(ACTIVE_TAG);
                } else if (c.object->isActive()) {
                    // Its last move still reaches the broadphase: asleep, its bounds stay put.
                    world->updateSingleAabb(c.object.get());
                    c.object->forceActivationState(ISLAND_SLEEPING);
                }
            }
        } else if (c.objectInWorld) {
            const uint64_t s = c.collider->transform().hierarchyChangeStamp();
            if (s != c.stamp) {
                c.stamp = s;
                // If a body now owns it or the scale changed, the present object no longer fits
                // and is remade. A plain move only shifts it and updates its bounds by hand.
                if (ownerOf(c) || c.collider->transform().lossyScale() != c.builtScale) {
                    markAttach(c);
                } else {
                    const btTransform pose = shapePose(c);
                    c.object->setWorldTransform(pose);
                    c.object->setInterpolationWorldTransform(pose);
                    world->updateSingleAabb(c.object.get());
                }
            }
        }
    }
    // Builds what the loops marked, so the step and later queries do not run with bodies missing
    // that were taken out for a rebuild.
    flush();
}

void PhysicsWorld::Impl::integrate(float dt) {
    // Forces and gravity go into the velocity first, then the drag, then Bullet solves contacts and
    // joints and moves the bodies: so even a huge drag leaves nothing for gravity to move a body by.
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        // Accumulated forces count for one step and are cleared even if the body is asleep or out
        // of the world, so they do not pile up.
        const btVector3 force = b.force, torque = b.torque;
        b.force = b.torque = btVector3(0, 0, 0);
        if (!b.inWorld) continue;
        btRigidBody& body = *b.body;
        // writeBack() needs this too: a body that falls asleep during the step still has a last
        // movement to write.
        b.wasActive = body.isActive();
        if (body.isKinematicObject() || !b.wasActive) continue;
        const Rigidbody& rb = *b.rb;
        btVector3 v = body.getLinearVelocity();
        btVector3 w = body.getAngularVelocity();
        const btVector3 lf = body.getLinearFactor(), af = body.getAngularFactor();
        // Gravity is an acceleration and is not scaled by mass, while the force on the next line
        // is multiplied by the inverse mass.
        if (rb.useGravity_) v += gravity * dt * lf;
        v += force * (body.getInvMass() * dt) * lf;
        w += (body.getInvInertiaTensorWorld() * torque) * dt * af;
        // Dividing rather than subtracting means drag slows a body but cannot turn it round. With
        // dt 0.02 and drag 5 the factor is 1 / 1.1, about 0.91.
        v *= 1.0f / (1.0f + dt * atLeast(rb.drag_, 0));
        w *= 1.0f / (1.0f + dt * atLeast(rb.angularDrag_, 0));
        const btScalar w2 = w.length2();
        const btScalar maxW = atLeast(rb.maxAngularVelocity_, 0);
        // Scales the whole vector, which keeps the spin axis. The comparison also keeps the square
        // root away from zero.
        if (w2 > maxW * maxW) w *= maxW / std::sqrt(w2);
        body.setLinearVelocity(v);
        body.setAngularVelocity(w);
        // Saved before the solver runs; velocityAt() uses these for the relative velocity of
        // contacts.
        b.preVelocity = v;
        b.preAngular = w;
        b.preCenter = body.getCenterOfMassPosition();
    }
}

void PhysicsWorld::Impl::writeBack() {
    if (orderDirty) {
        writeOrder.clear();
        for (auto& b : bodies) writeOrder.push_back(b.get());
        // Parents first: a child's world pose written before its parent's would be shifted again
        // when the parent moves.
        std::stable_sort(writeOrder.begin(), writeOrder.end(),
                         [](const BodyState* x, const BodyState* y) { return x->depth < y->depth; });
        orderDirty = false;
    }
    for (BodyState* b : writeOrder) {
        if (!b->inWorld) continue;
        Transform& t = b->rb->transform();
        // For a kinematic body the transform is the source, so only a finished moveTarget is
        // written. It is then cleared, so it applies to one step.
        if (b->body->isKinematicObject()) {
            if (b->moveTarget) {
                t.setPositionAndRotation(toRut(b->moveTarget->getOrigin()),
                                         toRut(b->moveTarget->getRotation()));
                b->moveTarget.reset();
            }
            continue;
        }
        // A body asleep before and after the step has not moved. A nested one is written anyway,
        // since its parent may have carried its transform off.
        if (!b->wasActive && !b->body->isActive() && !b->nested) continue;
        const btTransform pose = bodyObjectPose(*b);
        t.setPositionAndRotation(toRut(pose.getOrigin()), toRut(pose.getRotation()));
    }
    // After all writes: a parent's write changes its children's stamps too.
    for (BodyState* b : writeOrder) b->stamp = b->rb->transform().hierarchyChangeStamp();
}

void PhysicsWorld::Impl::step(float dt) {
    sync();
    integrate(dt);
    // Zero substeps makes Bullet take a single step of exactly dt, with no time left over for the
    // next call.
    world->stepSimulation(dt, 0);
    writeBack();
    // A step started from inside a callback still moves the bodies, but leaves the contact lists
    // alone, because the outer dispatch is reading them.
    if (dispatching) return;
    collectContacts();
    dispatchContacts();
}

// ---------------------------------------------------------------------------------------------
// Contacts and triggers

namespace {

// Finds the collider behind a hit. For a body with a compound, index is the child number and gives
// null when out of range. Other objects ignore it, so a mesh's triangle number does no harm.
ColliderState* stateOf(const btCollisionObject* o, int index) {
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

}  // namespace

void PhysicsWorld::Impl::collectContacts() {
    rawPoints.clear();
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const bool trigger = ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                              btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        // Static objects are kept in the sleeping state, so a sleeping body on the ground counts
        // as asleep.
        const bool asleep = !o0->isActive() && !o1->isActive();
        // Bullet keeps points with a small gap. Solid contacts count up to contactOffset, triggers
        // only on real overlap: with an offset of 0.01, a gap of 0.006 is a contact but no trigger
        // event.
        const btScalar reach = trigger ? 0 : contactOffset;
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > reach) continue;
            ColliderState* s0 = stateOf(o0, pt.m_index0);
            ColliderState* s1 = stateOf(o1, pt.m_index1);
            if (!s0 || !s1 || s0 == s1) continue;
            RawPoint r;
            r.trigger = trigger;
            r.asleep = asleep;
            r.point.point = toRut((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            r.point.separation = pt.getDistance();
            r.point.impulse = pt.getAppliedImpulse();
            // Bullet's normal points from body 1 toward body 0.
            Vector3 normal = toRut(pt.m_normalWorldOnB);
            // The lower id becomes side a, so a pair looks the same in every step whichever way
            // Bullet orders it. The normal is turned along with the swap and still points from b
            // toward a.
            if (s0->collider->id() > s1->collider->id()) {
                std::swap(s0, s1);
                normal = -normal;
            }
            r.point.normal = normal;
            r.sa = s0;
            r.sb = s1;
            r.a = s0->collider->id();
            r.b = s1->collider->id();
            rawPoints.push_back(r);
        }
    }
    // Brings the points of a pair together, even from several manifolds, and puts pairs in the
    // order that the merge in dispatchContacts() needs.
    std::stable_sort(rawPoints.begin(), rawPoints.end(),
                     [](const RawPoint& x, const RawPoint& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    pairs.clear();
    points.clear();
    for (size_t i = 0; i < rawPoints.size();) {
        const RawPoint& first = rawPoints[i];
        Pair p;
        p.a = first.a;
        p.b = first.b;
        p.ca = Ref<Collider>(first.sa->collider);
        p.cb = Ref<Collider>(first.sb->collider);
        p.trigger = first.trigger;
        // Starts true and is and-ed with the points, so one point with an awake object is enough
        // to make the pair awake.
        p.asleep = true;
        // An index rather than a pointer, since points may reallocate as it grows.
        p.firstPoint = points.size();
        btVector3 centre(0, 0, 0);
        size_t k = i;
        for (; k < rawPoints.size() && rawPoints[k].a == p.a && rawPoints[k].b == p.b; ++k) {
            const RawPoint& r = rawPoints[k];
            points.push_back(r.point);
            p.asleep = p.asleep && r.asleep;
            p.impulseOnA += r.point.normal * r.point.impulse;
            centre += toBt(r.point.point);
        }
        p.pointCount = k - i;
        // At least one point was counted, so this does not divide by zero. The mean point is where
        // both velocities are compared.
        centre /= static_cast<btScalar>(p.pointCount);
        p.relativeVelocity = toRut(velocityAt(first.sb->body, centre) - velocityAt(first.sa->body, centre));
        pairs.push_back(std::move(p));
        i = k;
    }
}

void PhysicsWorld::Impl::dispatchContacts() {
    enum Phase { Begin, Stay, End };
    struct Event {
        Phase phase;
        const Pair* pair;
    };
    std::vector<Event> events;
    size_t i = 0, k = 0;
    const auto before = [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
    // Merges two lists sorted alike. With 1-2 and 3-4 before and 1-2 and 5-6 now, it gives Stay
    // for 1-2, End for 3-4 and Begin for 5-6.
    while (i < pairs.size() || k < previousPairs.size()) {
        if (k == previousPairs.size() || (i < pairs.size() && before(pairs[i], previousPairs[k]))) {
            events.push_back({Begin, &pairs[i++]});
        } else if (i == pairs.size() || before(previousPairs[k], pairs[i])) {
            events.push_back({End, &previousPairs[k++]});
        } else {
            // A sleeping pair gets no Stay, but it is still in the list, so falling asleep does
            // not end the contact.
            if (!pairs[i].asleep) events.push_back({Stay, &pairs[i]});
            ++i;
            ++k;
        }
    }
    // Callbacks may destroy anything; from here on only Refs are trusted.
    dispatching = true;
    // The events point into pairs and previousPairs. Neither changes during this loop, because
    // step() skips collecting while dispatching is set.
    for (const Event& e : events) {
        deliver(e.pair->ca, e.pair->cb, e.pair, true, e.phase);
        deliver(e.pair->cb, e.pair->ca, e.pair, false, e.phase);
    }
    dispatching = false;
    // Swapping keeps the storage of both lists. This step's pairs become what the next one is
    // compared with.
    previousPairs.swap(pairs);
    pairs.clear();
}

// Tells one side of a pair: the components on its collider's object, and those on its body's
// object if that is a different one. Nothing is sent once either collider has been destroyed.
void PhysicsWorld::Impl::deliver(const Ref<Collider>& self, const Ref<Collider>& other, const Pair* pair,
                                 bool selfIsA, int phase) {
    if (!self || !other) return;
    Collider& s = *self;
    Ref<SceneObject> targets[2] = {Ref<SceneObject>(&s.object()), {}};
    if (Rigidbody* rb = s.attachedRigidbody(); rb && &rb->object() != &s.object())
        targets[1] = Ref<SceneObject>(&rb->object());

    // Only components whose type has the hook hear of it; the notice is made once one does.
    const uint32_t bit = (pair->trigger ? detail::kTriggerEnterHook : detail::kContactBeginHook) << phase;
    bool made = false;
    Contact& contact = deliveryContact;
    const auto make = [&] {
        made = true;
        contact.points.clear();
        contact.relativeVelocity = contact.impulse = Vector3::zero();
        // Trigger hooks are passed the other collider alone, so the rest of the notice is not
        // needed.
        if (pair->trigger) return;
        contact.thisCollider = self;
        contact.collider = other;
        contact.rigidbody = Ref<Rigidbody>(other->attachedRigidbody());
        // An ended pair comes from the previous list, and its firstPoint refers to points that
        // have since been replaced, so they must not be read.
        if (phase == 2) return;
        // Stored values are from side a's view. For b they are negated, so either receiver sees
        // the normal point toward itself and the velocity as the other's minus its own.
        const float sign = selfIsA ? 1.0f : -1.0f;
        contact.points.assign(
            points.begin() + static_cast<std::ptrdiff_t>(pair->firstPoint),
            points.begin() + static_cast<std::ptrdiff_t>(pair->firstPoint + pair->pointCount));
        for (ContactPoint& p : contact.points) p.normal = p.normal * sign;
        contact.relativeVelocity = pair->relativeVelocity * sign;
        contact.impulse = pair->impulseOnA * sign;
    };
    static constexpr const char* kContactHooks[] = {"onContactBegin", "onContactStay", "onContactEnd"};
    static constexpr const char* kTriggerHooks[] = {"onTriggerEnter", "onTriggerStay", "onTriggerExit"};
    const char* hook = pair->trigger ? kTriggerHooks[phase] : kContactHooks[phase];
    for (const Ref<SceneObject>& target : targets) {
        // An earlier callback may have destroyed or switched off the target.
        if (!target || !target->activeInHierarchy()) continue;
        // Takes the scratch vector out while it is in use and puts it back afterwards, which saves
        // an allocation. It holds Refs because a hook may destroy components listed after it.
        auto comps = std::move(deliveryScratch);
        comps.clear();
        for (const auto& c : target->components())
            if (c->handles(bit)) comps.emplace_back(c.get());
        if (!comps.empty() && !made) make();
        for (const Ref<Component>& ref : comps) {
            // Checked again before every call, since the hook before it may have disabled this
            // component or destroyed the other collider.
            if (!ref || !ref->isActiveAndEnabled() || !other) continue;
            Component& c = *ref;
            Engine::safeCall(c, hook, [&] {
                if (pair->trigger) {
                    Collider& o = *other;
                    if (phase == 0)
                        c.onTriggerEnter(o);
                    else if (phase == 1)
                        c.onTriggerStay(o);
                    else
                        c.onTriggerExit(o);
                } else if (phase == 0) {
                    c.onContactBegin(contact);
                } else if (phase == 1) {
                    c.onContactStay(contact);
                } else {
                    c.onContactEnd(contact);
                }
            });
        }
        comps.clear();
        deliveryScratch = std::move(comps);
    }
}

// ---------------------------------------------------------------------------------------------
// Ray casts

namespace {

// Triangles count from either side (the normal reported faces the ray): Bullet's back-face test
// misjudges the flipped halves of a diamond-cut heightfield.
struct RayFilter {
    // Bit n stands for layer n, as in the collision matrix.
    uint32_t mask;
    bool hitTriggers;

    bool accepts(const btCollisionObject* o) const {
        // A first test on the whole object. A body passes if any of its colliders' layers is in
        // the mask; resolve() then checks the collider that was hit.
        const ObjectInfo i = infoOf(o);
        if (!i.ours || (i.trigger && !hitTriggers)) return false;
        return (i.layers & mask) != 0;
    }
    // Which collider a hit is on; null when its layer is masked out.
    ColliderState* resolve(const btCollisionWorld::LocalRayResult& r) const {
        // For a compound, Bullet reports the child's number in the triangle index. Without shape
        // info, -1 is passed, which stateOf() ignores for objects that are not compounds.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* s = stateOf(r.m_collisionObject, child);
        if (!s || !((mask >> s->layer) & 1u)) return nullptr;
        return s;
    }
};

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    RayFilter f;
    ColliderState* hitState = nullptr;

    ClosestRay(const btVector3& from, const btVector3& to, RayFilter filter)
        : ClosestRayResultCallback(from, to), f(filter) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderState* s = f.resolve(r);
        // Returning the present fraction leaves the ray at its length, so a collider behind the
        // masked one can still be found.
        if (!s) return m_closestHitFraction;
        hitState = s;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

struct AllRays : btCollisionWorld::RayResultCallback {
    struct Hit {
        btScalar fraction;
        btVector3 normal;
        ColliderState* state;
    };
    RayFilter f;
    std::vector<Hit> hits;

    explicit AllRays(RayFilter filter) : f(filter) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderState* s = f.resolve(r);
        if (!s) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({r.m_hitFraction, n, s});
        // The fraction is not shortened here, so Bullet goes on and reports hits further along as
        // well.
        return m_closestHitFraction;
    }
};

RaycastHit makeHit(const btVector3& from, const btVector3& to, btScalar fraction, const btVector3& normal,
                   const ColliderState& s) {
    RaycastHit h;
    // The fraction runs from 0 at the start to 1 at the end: 0.25 on a ray 10 units long is a
    // distance of 2.5.
    h.point = toRut(from.lerp(to, fraction));
    h.normal = toRut(normal.normalized());
    h.distance = (to - from).length() * fraction;
    h.collider = Ref<Collider>(s.collider);
    h.rigidbody = Ref<Rigidbody>(s.body ? s.body->rb : nullptr);
    return h;
}

}  // namespace

bool PhysicsWorld::Impl::raycast(const btVector3& from, const btVector3& to, uint32_t mask, bool hitTriggers,
                                 RaycastHit& hit) {
    // Builds pending objects, but does not read moved transforms; sync() does that.
    flush();
    ClosestRay cb(from, to, {mask, hitTriggers});
    world->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hitState) return false;
    hit = makeHit(from, to, cb.m_closestHitFraction, cb.m_hitNormalWorld, *cb.hitState);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::Impl::raycastAll(const btVector3& from, const btVector3& to,
                                                       uint32_t mask, bool hitTriggers) {
    flush();
    AllRays cb({mask, hitTriggers});
    world->rayTest(from, to, cb);
    // Bullet reports hits in the order it visits objects, so they are sorted from near to far.
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const auto& x, const auto& y) { return x.fraction < y.fraction; });
    std::vector<RaycastHit> out;
    out.reserve(cb.hits.size());
    for (const auto& h : cb.hits) out.push_back(makeHit(from, to, h.fraction, h.normal, *h.state));
    return out;
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    // Components enabled before the world existed join it now.
    Engine* e = Engine::currentOrNull();
    // Without an engine there are no objects to take over, and the world starts empty.
    if (!e) return;
    std::vector<Component*> found;
    // Components are gathered first and joined after the walk. Those that already have a state are
    // skipped below, so none is registered twice.
    e->forEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components())
            if (c->isActiveAndEnabled()) found.push_back(c.get());
    });
    for (Component* c : found) {
        if (auto* rb = dynamic_cast<Rigidbody*>(c); rb && !rb->state_) {
            rb->world_ = this;
            impl_->addBody(*rb);
        }
    }
    for (Component* c : found) {
        if (auto* col = dynamic_cast<Collider*>(c); col && !col->state_) {
            col->world_ = this;
            impl_->addCollider(*col);
        } else if (auto* j = dynamic_cast<Joint*>(c); j && !j->state_) {
            j->world_ = this;
            impl_->addJoint(*j);
        }
    }
}

// Defined here, where Impl is a complete type, which unique_ptr needs to delete it.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::current() {
    Engine* e = Engine::currentOrNull();
    return e ? e->system<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::physicsStep(float dt) {
    // Zero, negative and NaN steps fail this test and are ignored.
    if (dt > 0) impl_->step(dt);
}

Vector3 PhysicsWorld::gravity() const {
    return toRut(impl_->gravity);
}
void PhysicsWorld::setGravity(const Vector3& g) {
    // Read by integrate() on the next step. Sleeping bodies are not woken by the change and feel
    // it once something else wakes them.
    impl_->gravity = toBt(g);
}
int PhysicsWorld::solverIterations() const {
    return impl_->world->getSolverInfo().m_numIterations;
}
void PhysicsWorld::setSolverIterations(int n) {
    impl_->world->getSolverInfo().m_numIterations = std::max(1, n);
}
float PhysicsWorld::contactOffset() const {
    return impl_->contactOffset;
}
void PhysicsWorld::setContactOffset(float d) {
    // Affects which contacts are reported, not how Bullet solves them.
    impl_->contactOffset = std::max(0.0f, d);
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::warning("ignoreLayerCollision: layers must be 0 to 31, got " + std::to_string(a) + " and " +
                     std::to_string(b));
        return;
    }
    auto& m = impl_->matrix;
    // Both rows are changed because the filters need both bits. Ignoring 3 and 5 clears bit 5 of
    // row 3 and bit 3 of row 5. When a equals b the same bit is set twice.
    const auto set = [&](int row, int bit) {
        if (ignore)
            m[static_cast<size_t>(row)] &= ~(1u << bit);
        else
            m[static_cast<size_t>(row)] |= 1u << bit;
    };
    set(a, b);
    set(b, a);
    // Existing pairs follow at the next flush(), where refreshLayers() has the filter run again.
    impl_->matrixDirty = true;
    impl_->dirty = true;
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return ((impl_->matrix[static_cast<size_t>(a)] >> b) & 1u) == 0;
}

namespace {
bool rayEnds(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from,
             btVector3& to) {
    const Vector3 d = direction.normalized();
    // Rejects a direction without length and, through the negated test, a NaN distance as well as
    // zero and negative ones. An infinite distance passes and is cut to kMaxRayLength.
    if (d.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    const float len = std::min(maxDistance, kMaxRayLength);
    from = toBt(origin);
    to = toBt(origin + d * len);
    return true;
}
}  // namespace

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                           RaycastHit& hit, bool hitTriggers) {
    btVector3 from, to;
    // On a miss or unusable input the caller's hit is left as it was.
    if (!rayEnds(origin, direction, maxDistance, from, to)) return false;
    return impl_->raycast(from, to, mask.value, hitTriggers, hit);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, LayerMask mask, bool hitTriggers) {
    btVector3 from, to;
    if (!rayEnds(origin, direction, maxDistance, from, to)) return {};
    return impl_->raycastAll(from, to, mask.value, hitTriggers);
}

void PhysicsWorld::syncTransforms() {
    // Needed before a ray cast that has to see transforms moved since the last step.
    impl_->sync();
}

size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}
size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size();
}
size_t PhysicsWorld::activeJointCount() const {
    // Joints still waiting for a body have no constraint and are not counted.
    return static_cast<size_t>(std::count_if(impl_->joints.begin(), impl_->joints.end(),
                                             [](const auto& j) { return j->constraint != nullptr; }));
}

}  // namespace rut
