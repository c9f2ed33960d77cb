// How the world builds Bullet's bodies, objects and constraints from our components.
#include <algorithm>
#include <cmath>

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/SceneObject.h"

namespace rut {

using namespace detail;

namespace {

// Counts the ancestors of a transform: a root gives 0, its grandchild 2.
int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

// Compares with small tolerances, since the frames come from float products. The absolute value of
// w matters because q and -q are the same rotation. The limits let through an offset below 1e-6
// and a turn of roughly 0.16 degrees.
bool isIdentity(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::fabs(q.w()) > 1.0f - 1e-6f;
}

// Whether a Ref was ever pointed at something (an expired one was; an empty one was not).
template <class T>
bool wasSet(const Ref<T>& r) {
    // owner_before compares control blocks, not live objects. An expired pointer still has its
    // block and so orders differently from an empty one, while two empty ones are equivalent.
    const std::weak_ptr<const void> none;
    const auto& w = r.lifetimeToken();
    return w.owner_before(none) || none.owner_before(w);
}

// Makes an orthonormal basis with x along the axis and y as the part of the secondary axis square
// to it. A zero axis falls back to X, and a parallel secondary to Y, or to X when the axis is
// itself near Y. For axis and secondary both (0,1,0), y becomes (1,0,0) and z (0,0,-1).
btQuaternion jointBasis(const Vector3& axis, const Vector3& secondary) {
    btVector3 x = toBt(axis);
    if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
    x.normalize();
    btVector3 y = toBt(secondary);
    y -= x * x.dot(y);
    if (y.length2() < 1e-8f) {
        y = std::fabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(1, 0, 0);
        y -= x * x.dot(y);
    }
    y.normalize();
    const btVector3 z = x.cross(y);
    // The constructor takes rows, so the three vectors are spread out to become columns; that way
    // the joint's local X maps to the axis.
    const btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    btQuaternion q;
    m.getRotation(q);
    return q;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building

void PhysicsWorld::Impl::flush() {
    // Brings Bullet up to date with pending changes, and the order matters. Attaching a collider
    // can mark its body for rebuild, and a joint needs its bodies in the world with their final
    // mass frames. Rebuilding a body also marks joints without a constraint dirty, so the last
    // loop picks them up in the same flush.
    if (!dirty) return;
    memoStale = true;
    for (Group& g : groups) g.quiet = false;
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

// Walks up from the collider's own object, so the nearest body wins. Bodies without state or
// belonging to another world are passed over, and null means the collider stands alone.
BodyState* PhysicsWorld::Impl::ownerOf(const ColliderState& c) const {
    for (const Transform* t = &c.collider->transform(); t; t = t->parent())
        for (Rigidbody* rb : t->object().getComponents<Rigidbody>())
            if (rb->state_ && rb->world_ && &rb->world_->impl() == this) return rb->state_;
    return nullptr;
}

// Gives the newest change stamp between the collider and its body, leaving out the body's own
// transform, so moving the body alone does not count as a change of the collider's place on it. A
// collider on the body's own object gives 0. If the walk never meets the body, the collider is no
// longer below it and the result is kDetached. Needs c.body to be set.
uint64_t PhysicsWorld::Impl::pathStamp(const ColliderState& c) const {
    const Transform* top = &c.body->rb->transform();
    uint64_t s = 0;
    for (const Transform* t = &c.collider->transform(); t; t = t->parent()) {
        if (t == top) return s;
        s = std::max(s, t->changeStamp());
    }
    return kDetached;
}

// The offset is part of the shape data, so ensureShape must have run first.
btTransform PhysicsWorld::Impl::shapePose(const ColliderState& c) const {
    return poseOf(c.collider->transform()) * c.data.offset;
}

// Rebuilds only if the scale changed or the collider switched between standing alone and being on
// a body. A collider may yield no shape; that result is remembered too, so callers must check
// c.data.shape.
void PhysicsWorld::Impl::ensureShape(ColliderState& c, bool forBody) {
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

void PhysicsWorld::Impl::detach(ColliderState& c) {
    if (c.object) {
        // The world keeps a raw pointer to the object, so it has to be taken out before the object
        // is freed.
        if (c.objectInWorld) world->removeCollisionObject(c.object.get());
        c.objectInWorld = false;
        c.object.reset();
    }
    if (c.body) {
        BodyState& b = *c.body;
        RUT_ASSERT(std::count(b.colliders.begin(), b.colliders.end(), &c) +
                           std::count(b.triggers.begin(), b.triggers.end(), &c) ==
                       1,
                   "a collider on a body is in one of its lists, once");
        std::erase(b.triggers, &c);
        // Only solid colliders are part of the body's shape and mass, so losing a trigger needs no
        // rebuild.
        if (std::find(b.colliders.begin(), b.colliders.end(), &c) != b.colliders.end()) {
            std::erase(b.colliders, &c);
            markRebuild(b);
        }
        c.body = nullptr;
    }
}

// Starts from a detached state, so it also serves to reattach after a change. A solid collider on
// a body gets no Bullet object of its own and becomes part of the body's shape at the rebuild; a
// trigger on a body gets an object that follows it; the rest become static objects.
void PhysicsWorld::Impl::attach(ColliderState& c) {
    c.attachDirty = false;
    detach(c);
    if (c.leaving) return;
    Collider& col = *c.collider;
    c.trigger = col.isTrigger();
    c.layer = col.object().layer();
    c.collidesWith = matrix[static_cast<size_t>(c.layer)];
    BodyState* owner = ownerOf(c);
    ensureShape(c, owner != nullptr);
    if (!c.data.shape) return;
    // Known only once the shape has been built. Such a collider stands as a static object even
    // below a Rigidbody.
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
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    // Contacts with a trigger are still found, but the solver does not push anything apart.
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const btTransform pose = shapePose(c);
    if (c.body) {
        // A trigger riding on a body: moved by us every step, asleep while its body is.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        o->setActivationState(ACTIVE_TAG);
        // Pose relative to the body, so body pose times localPose gives the world pose again. With
        // a body at x = 5 and its trigger at x = 7, both unrotated, it is x = 2.
        c.localPose = poseOf(c.body->rb->transform()).inverse() * pose;
        c.stamp = pathStamp(c);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // Bullet skips a pair when neither object is active, so a sleeping static object costs
        // nothing next to resting bodies.
        o->setActivationState(ISLAND_SLEEPING);
        c.stamp = c.collider->transform().hierarchyChangeStamp();
    }
    o->setCollisionFlags(flags);
    o->setFriction(c.collider->material().friction);
    o->setRestitution(c.collider->material().bounciness);
    o->setWorldTransform(pose);
    o->setInterpolationWorldTransform(pose);
    // These bits let each pair through Bullet's group and mask test, so the layer rules have to be
    // applied from the layer masks kept in our own states.
    world->addCollisionObject(o.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    c.object = std::move(o);
    c.objectInWorld = true;
}

// Joins the masks of the body's colliders, so they tell what at least one of them may touch, not
// what each may. Colliders on layers 2 and 5 give layers = 4 | 32 = 36. A body without colliders
// uses its object's layer.
void PhysicsWorld::Impl::updateBodyLayers(BodyState& b) {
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
        // The floor keeps flat or zero volume shapes from causing a division by zero. Volumes 1
        // and 3 at x = 0 and x = 4 put the centre at 12 / 4 = 3.
        const btScalar v = std::max(c->data.volume, 1e-9f);
        totalVolume += v;
        centroid += c->localPose.getOrigin() * v;
    }
    btVector3 com(0, 0, 0);
    // A centre set by hand goes through world space and back so that the object's scale is in it,
    // as the rigid frame carries none.
    if (!rb.centerOfMass_.automatic) {
        const Transform& t = rb.transform();
        com = poseOf(t).inverse() * toBt(t.transformPoint(rb.centerOfMass_.point));
    } else if (totalVolume > 0) {
        com = centroid / totalVolume;
    }
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    // The inertia of a unit cube of mass 1, so a body without colliders can still turn.
    if (b.colliders.empty()) tensor = btMatrix3x3(1.0f / 6, 0, 0, 0, 1.0f / 6, 0, 0, 0, 1.0f / 6);
    for (const ColliderState* c : b.colliders) {
        // The shares add up to 1, which makes the tensor one for unit mass; callers multiply it by
        // the real mass.
        const btScalar share = std::max(c->data.volume, 1e-9f) / totalVolume;
        btVector3 local;
        c->data.shape->calculateLocalInertia(share, local);
        const btMatrix3x3& r = c->localPose.getBasis();
        const btMatrix3x3 rotated =
            r * btMatrix3x3(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z()) * r.transpose();
        // Parallel axis theorem: a collider away from the centre adds inertia about the axes
        // across its offset. A share of 0.5 at (2,0,0) adds 0 about X and 2 about Y and Z.
        const btVector3 o = c->localPose.getOrigin() - com;
        const btScalar o2 = o.length2();
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                tensor[i][k] += rotated[i][k] + share * ((i == k ? o2 : 0) - o[i] * o[k]);
    }
    btMatrix3x3 principal = btMatrix3x3::getIdentity();
    // Leaves the principal moments on the tensor's diagonal and their axes in principal. The floor
    // below matters because Bullet takes a moment of 0 as a body that cannot turn about that axis.
    tensor.diagonalize(principal, 1e-6f, 30);
    b.unitInertia = btVector3(std::max(tensor[0][0], 1e-7f), std::max(tensor[1][1], 1e-7f),
                              std::max(tensor[2][2], 1e-7f));
    return btTransform(principal, com);
}

// A lone collider whose frame is Bullet's body frame is the body's shape itself; anything else
// goes into a compound.
bool PhysicsWorld::Impl::wantsCompound(const BodyState& b, const btTransform& frame) const {
    // A centre of mass set by hand can move the frame off a lone collider, which then needs a
    // compound as well. A body with no colliders gives false.
    return b.colliders.size() > 1 ||
           (b.colliders.size() == 1 && !isIdentity(frame.inverse() * b.colliders[0]->localPose));
}

// The joint keeps its frames relative to the objects, while Bullet wants them relative to the mass
// frames, so they are converted again whenever a localFrame changes. A is the connected side and B
// the joint's own, as in buildJoint; without a connected body, frameOther is already in world
// space.
void PhysicsWorld::Impl::refreshJointFrames(JointState& j) {
    if (!j.constraint || !j.self) return;
    const btTransform frameB = j.self->localFrame.inverse() * j.frameSelf;
    const btTransform frameA = j.other ? j.other->localFrame.inverse() * j.frameOther : j.frameOther;
    if (auto* d = dynamic_cast<DriveConstraint*>(j.constraint.get()))
        d->setFrames(frameA, frameB);
    else if (auto* s = dynamic_cast<DistanceSpringConstraint*>(j.constraint.get()))
        s->setPivots(frameA.getOrigin(), frameB.getOrigin());
}

// Builds the shape, mass frame and settings anew but keeps an existing btRigidBody, since
// constraints refer to it. It adds the body without removing it first, so the body must be out of
// the world by now.
void PhysicsWorld::Impl::rebuildBody(BodyState& b) {
    b.rebuild = false;
    if (b.leaving) return;
    Rigidbody& rb = *b.rb;
    const Transform& t = rb.transform();
    const btTransform objPose = poseOf(t);
    const btTransform inv = objPose.inverse();
    for (ColliderState* c : b.colliders) {
        ensureShape(*c, true);
        c->localPose = inv * shapePose(*c);
        c->stamp = pathStamp(*c);
    }
    std::erase_if(b.colliders, [](const ColliderState* c) { return !c->data.shape; });
    const btTransform frame = massFrame(b);
    const btTransform invFrame = frame.inverse();

    btCollisionShape* shape = nullptr;
    b.compound.reset();
    if (wantsCompound(b, frame)) {
        b.compound =
            std::make_unique<btCompoundShape>(b.colliders.size() > 4, static_cast<int>(b.colliders.size()));
        for (size_t i = 0; i < b.colliders.size(); ++i) {
            // Bullet puts a body's origin at its centre of mass, so children are placed relative
            // to the mass frame. Child i is colliders[i]; moveCenterOfMass relies on this, so the
            // list must keep its order until the next rebuild.
            b.compound->addChildShape(invFrame * b.colliders[i]->localPose, b.colliders[i]->data.shape.get());
            b.colliders[i]->childIndex = static_cast<int>(i);
        }
        shape = b.compound.get();
    } else if (!b.colliders.empty()) {
        shape = b.colliders[0]->data.shape.get();
        b.colliders[0]->childIndex = 0;
    } else {
        if (!b.empty) b.empty = std::make_unique<btCompoundShape>();
        shape = b.empty.get();
    }

    const btTransform worldFrame = objPose * frame;
    if (!b.body) {
        const btScalar mass = atLeast(rb.mass_, kMinMass);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, b.unitInertia * mass);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserIndex(static_cast<int>(ObjectKind::Body));
        b.body->setUserPointer(&b);
    } else {
        // The centre may have moved; carry the velocity over to it.
        const btVector3 oldCenter = b.body->getCenterOfMassPosition();
        // The new centre moves with the old one plus the spin about it. Turning at (0,0,2) with
        // the centre shifted by (1,0,0) adds (0,2,0).
        const btVector3 v = b.body->getLinearVelocity() +
                            b.body->getAngularVelocity().cross(worldFrame.getOrigin() - oldCenter);
        b.body->setCollisionShape(shape);
        b.body->setLinearVelocity(v);
    }
    b.body->setWorldTransform(worldFrame);
    // Bullet derives a kinematic body's velocity from the difference between these two poses, so
    // setting both keeps the placement from counting as motion.
    b.body->setInterpolationWorldTransform(worldFrame);
    b.localFrame = frame;
    b.stamp = t.hierarchyChangeStamp();
    b.builtScale = t.lossyScale();
    b.depth = depthOf(t);
    b.nested = false;
    for (const Transform* p = t.parent(); p && !b.nested; p = p->parent())
        for (Rigidbody* other : p->object().getComponents<Rigidbody>())
            if (other->state_) b.nested = true;
    // Has to come before the body is added: Bullet then looks at its flags to decide whether it is
    // static and whether to give it the world's gravity.
    applyBodySettings(b);
    updateBodyLayers(b);
    world->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    orderDirty = true;
    // The constraints hold on to the same Bullet body; only their frames in it may have moved.
    for (JointState* j : b.joints) refreshJointFrames(*j);
    for (auto& j : joints)
        if (!j->constraint) j->dirty = true;
}

// Shifts the centre of mass of a body in place, without taking it out of the world. Falls back to
// a full rebuild when one is pending, when the body is not in the world, or when the new frame
// changes whether a compound is needed.
void PhysicsWorld::Impl::moveCenterOfMass(BodyState& b) {
    if (b.rebuild || !b.body || !b.inWorld) {
        markRebuild(b);
        return;
    }
    const bool hadCompound = b.compound != nullptr;
    // Taken before the frame changes; the new world frame is built on it, so the object stays put
    // while its centre moves.
    const btTransform objPose = bodyObjectPose(b);
    const btTransform frame = massFrame(b);
    if (wantsCompound(b, frame) != hadCompound) {
        markRebuild(b);
        return;
    }
    const btTransform invFrame = frame.inverse();
    if (b.compound) {
        // The false puts off the compound's bounds, which are then recalculated once after the
        // loop.
        for (size_t i = 0; i < b.colliders.size(); ++i)
            b.compound->updateChildTransform(static_cast<int>(i), invFrame * b.colliders[i]->localPose,
                                             false);
        b.compound->recalculateLocalAabb();
    }
    const btTransform worldFrame = objPose * frame;
    const btVector3 v =
        b.body->getLinearVelocity() +
        b.body->getAngularVelocity().cross(worldFrame.getOrigin() - b.body->getCenterOfMassPosition());
    b.body->setWorldTransform(worldFrame);
    b.body->setInterpolationWorldTransform(worldFrame);
    b.body->setLinearVelocity(v);
    b.localFrame = frame;
    applyBodySettings(b);
    // The body is not added again, so its broadphase bounds must be refreshed here.
    world->updateSingleAabb(b.body.get());
    for (JointState* j : b.joints) refreshJointFrames(*j);
}

// Copies the Rigidbody's settings to Bullet. Expects the shape and unitInertia to be current, and
// can be run again on a body already in the world.
void PhysicsWorld::Impl::applyBodySettings(BodyState& b) {
    btRigidBody& body = *b.body;
    const Rigidbody& rb = *b.rb;
    const bool wasKinematic = body.isKinematicObject();
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (rb.isKinematic_) {
        body.setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        // Bullet takes a mass of 0 as an immovable body, hence the floor.
        const btScalar mass = atLeast(rb.mass_, kMinMass);
        body.setMassProps(mass, b.unitInertia * mass);
    }
    // A kinematic body left where it is sleeps like a resting one, so the pairs it is in cost
    // nothing; moving it wakes it (sync()), and a body set free wakes at once.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    // setMassProps with mass 0 marks the body static. Writing the flags gathered above afterwards
    // drops that mark and leaves the body kinematic.
    body.setCollisionFlags(flags);
    b.kinematic = rb.isKinematic_;
    if (wasKinematic != rb.isKinematic_) body.activate(true);
    // Keeps Bullet from adding gravity or damping of its own to the body.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
    body.setDamping(0, 0);
    const auto c = rb.constraints_;
    const btVector3 lf(hasAny(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                       hasAny(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                       hasAny(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1);
    const btVector3 af(hasAny(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                       hasAny(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                       hasAny(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1);
    body.setLinearFactor(lf);
    body.setAngularFactor(af);
    if (!rb.isKinematic_) {
        // The factors only scale later forces and impulses, so speed the body already has along a
        // frozen axis must be removed here. With Y frozen, (3,-2,0) becomes (3,0,0).
        body.setLinearVelocity(body.getLinearVelocity() * lf);
        body.setAngularVelocity(body.getAngularVelocity() * af);
    }
    // Works out the world space inertia from the mass and rotation, so it follows both.
    body.updateInertiaTensor();
    body.setSleepingThresholds(0.1f, 0.1f);
    if (rb.collisionDetection_ == CollisionDetectionMode::Continuous) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        // Sized by the thinnest side. Half extents of 1, 0.5 and 2 give r = 0.5, so motion above
        // 0.25 in a step is swept with a sphere of radius 0.4. The floor matters because a
        // threshold of 0 turns sweeping off.
        const btScalar r = std::max(std::min({half.x(), half.y(), half.z()}), 0.01f);
        body.setCcdMotionThreshold(r * 0.5f);
        body.setCcdSweptSphereRadius(r * 0.8f);
    } else {
        body.setCcdMotionThreshold(0);
        body.setCcdSweptSphereRadius(0);
    }
    // Bullet holds one friction and one bounciness per body, so the first collider's are used;
    // with no colliders the old values stay.
    if (!b.colliders.empty()) {
        body.setFriction(b.colliders[0]->collider->material().friction);
        body.setRestitution(b.colliders[0]->collider->material().bounciness);
    }
}

// Returns early with the joint still dirty while a body it needs is not in the world. Expects j to
// have no constraint in the world and to be in no body's joint list, as it only adds.
void PhysicsWorld::Impl::buildJoint(JointState& j) {
    Joint& joint = *j.joint;
    Rigidbody* selfRb = joint.getComponent<Rigidbody>();
    if (!selfRb || !selfRb->state_ || !selfRb->state_->inWorld) return;
    Rigidbody* otherRb = nullptr;
    // A joint never connected is tied to the world. One whose connected body is gone or not ready
    // gets no constraint, rather than being pinned to the world by mistake.
    if (wasSet(joint.connectedBody_)) {
        otherRb = joint.connectedBody_.get();
        if (!otherRb || !otherRb->state_ || !otherRb->state_->inWorld || otherRb == selfRb) return;
    }
    BodyState& self = *selfRb->state_;
    BodyState* other = otherRb ? otherRb->state_ : nullptr;
    // The frames are taken once, from the poses at that moment, so building the constraint again
    // later does not change the joint's rest pose.
    if (!j.framed) {
        const Transform& ts = joint.transform();
        const Vector3 anchorWorld = ts.transformPoint(joint.anchor_);
        const btQuaternion basis = toBt(ts.rotation()) * jointBasis(joint.axis_, joint.secondaryAxis());
        j.frameSelf = poseOf(ts).inverse() * btTransform(basis, toBt(anchorWorld));
        Vector3 connected = anchorWorld;
        if (other) {
            const Transform& to = otherRb->transform();
            // Stores the anchor in the connected object's space and leaves the two anchors
            // together. For an anchor at x = 3 and an unrotated, unscaled object at x = 1 it
            // stores 2. Otherwise the given point is used, and the anchors may start apart.
            if (joint.autoConfigureConnectedAnchor_)
                joint.connectedAnchor_ = to.inverseTransformPoint(anchorWorld);
            else
                connected = to.transformPoint(joint.connectedAnchor_);
            j.frameOther = poseOf(to).inverse() * btTransform(basis, toBt(connected));
        } else {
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
    // Bullet's shared fixed body stands for the world.
    btRigidBody& a = other ? *other->body : btTypedConstraint::getFixedBody();
    j.constraint = joint.makeConstraint(a, *self.body, frameA, frameB);
    applyIterations(*j.constraint);
    // Bullet's flag means the opposite of ours: true turns off collisions between the linked
    // bodies.
    world->addConstraint(j.constraint.get(), !joint.enableCollision_);
    j.self = &self;
    j.other = other;
    self.joints.push_back(&j);
    if (other) other->joints.push_back(&j);
    joint.applySettings(*j.constraint);
    j.dirty = false;
}

void PhysicsWorld::Impl::applyIterations(btTypedConstraint& c) const {
    // Bullet reads -1 as the world's count; the solver runs the most any constraint asks for and
    // passes over contacts only in the world's first iterations.
    c.setOverrideNumSolverIterations(jointIterations > 0 ? jointIterations : -1);
}

// Bullet makes the proxy anew, so its pairs are found and filtered again. An object without a
// handle is not in the broadphase and has nothing to refresh.
void PhysicsWorld::Impl::refreshProxy(btCollisionObject& o) {
    if (o.getBroadphaseHandle()) world->refreshBroadphaseProxy(&o);
}

void PhysicsWorld::Impl::refreshLayers() {
    matrixDirty = false;
    // Colliders come first because updateBodyLayers joins their masks into the bodies'.
    for (auto& c : colliders) c->collidesWith = matrix[static_cast<size_t>(c->layer)];
    for (auto& b : bodies) {
        updateBodyLayers(*b);
        if (b->inWorld) refreshProxy(*b->body);
    }
    for (auto& c : colliders)
        if (c->objectInWorld) refreshProxy(*c->object);
}

}  // namespace rut
