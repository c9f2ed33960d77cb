/*
 * Owns the Bullet world and the records that tie components to it. A Rigidbody, Collider or Joint
 * joins through an add method, which creates a state in one of Impl's lists and points the
 * component's state_ at it; the matching remove method undoes both. Changes take stale objects out
 * of Bullet at once but only flag the rebuilding through dirty and the per-state flags. During
 * collision, callbacks apply the layer matrix and the materials. The public PhysicsWorld methods
 * check or clamp their arguments before they reach Impl.
 */
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/physics/BatchRemoval.h"
#include "platform/physics/IdleAwareWorld.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/TriggerDispatcher.h"
#include "platform/scene/SceneObject.h"

namespace rut {

using namespace detail;

namespace {

// Rays longer than this gain nothing but float trouble.
constexpr float kMaxRayLength = 1e5f;

// The layer matrix between the colliders inside compound bodies, which the broadphase sees as one.
bool childPairCollides(const btCollisionShape* a, const btCollisionShape* b) {
    const ColliderState* ca = colliderOfShape(a);
    const ColliderState* cb = colliderOfShape(b);
    // A shape without one of our colliders behind it is not ours to judge, so the pair stays.
    if (!ca || !cb) return true;
    // Both rows must agree. With colliders on layers 3 and 5, bit 5 of the first mask and bit 3 of
    // the second must be set.
    return ((ca->collidesWith >> cb->layer) & 1u) && ((cb->collidesWith >> ca->layer) & 1u);
}

const ColliderState* colliderOfWrapper(const btCollisionObjectWrapper* w) {
    // A compound's child shape carries its own collider, so the shape is asked before the object,
    // which stands for the whole body.
    if (const ColliderState* c = colliderOfShape(w->getCollisionShape())) return c;
    // Triangles of meshes and heightfields are made up on the fly; their object knows the collider.
    const btCollisionObject* o = w->getCollisionObject();
    const ObjectKind k = kindOf(o);
    // Body is left out on purpose: its user pointer is a BodyState, and the cast below would
    // misread it.
    if (k == ObjectKind::Static || k == ObjectKind::Trigger)
        return static_cast<const ColliderState*>(o->getUserPointer());
    return nullptr;
}

// The two materials may ask for different modes; the one with the larger enum value wins, so the
// declared order of PhysicsMaterialCombine is the precedence. For 0.2 and 0.6, Multiply gives
// 0.12, Maximum 0.6 and Average 0.4.
float combine(float a, float b, PhysicsMaterialCombine ma, PhysicsMaterialCombine mb) {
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
    const ColliderState* a = colliderOfWrapper(w0);
    const ColliderState* b = colliderOfWrapper(w1);
    // Leaves the values Bullet has already combined when either side is not one of our colliders.
    if (!a || !b) return false;
    const PhysicsMaterial& ma = a->collider->material();
    const PhysicsMaterial& mb = b->collider->material();
    // Overwrites the values Bullet derived from the two whole objects, which cannot tell the
    // children of a compound apart. Bullet makes this call only for pairs in which an object has
    // the custom material callback flag.
    cp.m_combinedFriction = combine(ma.friction, mb.friction, ma.frictionCombine, mb.frictionCombine);
    cp.m_combinedRestitution = combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
    return false;
}

// Which pairs the broadphase keeps: the layer matrix, and only pairs that can report anything
// (a dynamic body for contacts, any body for triggers; never a body with its own triggers).
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectInfo a = infoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ObjectInfo b = infoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        // A foreign object has no layers of ours, so the pair falls back to Bullet's usual group
        // and mask test.
        if (!a.ours || !b.ours)
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
        // Colliders and triggers of one body never pair up. The null test matters: two static
        // objects both have a null body and would otherwise count as the same one.
        if (a.body && a.body == b.body) return false;
        if (a.trigger || b.trigger) {
            // A trigger that follows a body counts as having one, so it can meet a static
            // collider; two bodiless objects are dropped.
            if (!a.body && !b.body) return false;
        } else if (!a.dynamic && !b.dynamic) {
            return false;
        }
        // A body is judged here by its combined layer masks, so this is the coarse test. Pairs of
        // children inside compounds are sorted out later by childPairCollides.
        return (a.collidesWith & b.layers) && (b.collidesWith & a.layers);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The world

PhysicsWorld::Impl::Impl() {
    // All bits set: every layer collides with every other, and with itself, until told otherwise.
    matrix.fill(~0u);
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<TriggerDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world keeps plain pointers to these four parts, so they must exist first and outlive it.
    world = std::make_unique<IdleAwareWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    // Gravity, forces and drag are integrated by us before Bullet solves; see integrate().
    world->setGravity(btVector3(0, 0, 0));
    // Static colliders sleep; the few we move have their bounds updated by hand.
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_numIterations = 30;
    filter = std::make_unique<LayerFilter>();
    // The pair cache does not own the filter; the unique_ptr in Impl keeps it alive.
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    // Bullet offers these only as globals; they look at our shapes' user pointers and leave other
    // worlds' shapes alone.
    gCompoundChildShapePairCallback = childPairCollides;
    gCompoundCompoundChildShapePairCallback = childPairCollides;
    gContactAddedCallback = contactAdded;
}

PhysicsWorld::Impl::~Impl() {
    // Constraints leave before the bodies they refer to. Clearing state_ and world_ matters
    // because components can outlive the world and would otherwise hold pointers to freed records.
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
    // Bodies are destroyed before colliders, since a body's compound may point at shapes that the
    // colliders own.
    joints.clear();
    bodies.clear();
    colliders.clear();
}

namespace {
// Constant-time removal from a world list: the last entry takes the leaver's place.
template <class T>
void swapOut(std::vector<std::unique_ptr<T>>& list, T& item) {
    // Removing slot 1 of four moves the entry in slot 3 to slot 1, corrects its slot and pops the
    // tail, which destroys the leaver, so item must not be used afterwards. List order is not
    // kept. The other states stay at their addresses, as only the unique_ptrs move.
    const size_t i = item.slot;
    RUT_ASSERT(i < list.size() && list[i].get() == &item, "a world list entry is at its stored slot");
    if (i >= list.size() || list[i].get() != &item) return;
    if (i + 1 < list.size()) {
        std::swap(list[i], list.back());
        list[i]->slot = i;
    }
    list.pop_back();
}
template <class T>
T& addTo(std::vector<std::unique_ptr<T>>& list) {
    list.push_back(std::make_unique<T>());
    // Sets up the rule swapOut relies on: an entry's slot is its index in the list.
    list.back()->slot = list.size() - 1;
    return *list.back();
}
}  // namespace

BodyState& PhysicsWorld::Impl::addBody(Rigidbody& rb) {
    RUT_ASSERT(!rb.state_, "a rigidbody joins the world once");
    groupsDirty = true;
    BodyState& b = addTo(bodies);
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
    groupsDirty = true;
    // Joints go first: Bullet's constraints must not outlive their bodies.
    const auto linked = b.joints;
    for (JointState* j : linked) {
        releaseConstraint(*j);
        j->dirty = true;
    }
    RUT_ASSERT(b.rb->state_ == &b, "a body's rigidbody points back at it");
    for (ColliderState* c : b.colliders) {
        RUT_ASSERT(c->body == &b, "a body's colliders point back at it");
        // The colliders live on without this body. They lose the pointer now, before the state is
        // freed, and are flagged to find a new place.
        c->body = nullptr;
        markAttach(*c);
    }
    for (ColliderState* c : b.triggers) {
        RUT_ASSERT(c->body == &b, "a body's triggers point back at it");
        c->body = nullptr;
        markAttach(*c);
    }
    b.colliders.clear();
    b.triggers.clear();
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
    b.rb->state_ = nullptr;
    // Rebuilt before the next write-back, rather than searched now.
    writeOrder.clear();
    orderDirty = true;
    swapOut(bodies, b);
    // The joints flagged above set only their own flag, and markAttach sets this one only if the
    // body had colliders.
    dirty = true;
}

ColliderState& PhysicsWorld::Impl::addCollider(Collider& c) {
    RUT_ASSERT(!c.state_, "a collider joins the world once");
    groupsDirty = true;
    ColliderState& s = addTo(colliders);
    s.collider = &c;
    c.state_ = &s;
    markAttach(s);
    return s;
}

void PhysicsWorld::Impl::removeCollider(ColliderState& c) {
    RUT_ASSERT(c.collider->state_ == &c, "a collider's state points back at it");
    groupsDirty = true;
    // Must come before swapOut, which frees the state along with its shape and its own object.
    detach(c);
    c.collider->state_ = nullptr;
    swapOut(colliders, c);
}

JointState& PhysicsWorld::Impl::addJoint(Joint& j) {
    RUT_ASSERT(!j.state_, "a joint joins the world once");
    JointState& s = addTo(joints);
    s.joint = &j;
    j.state_ = &s;
    dirty = true;
    return s;
}

void PhysicsWorld::Impl::removeJoint(JointState& j) {
    RUT_ASSERT(j.joint->state_ == &j, "a joint's state points back at it");
    // Takes the constraint out of Bullet and the joint out of both bodies' lists before swapOut
    // frees the state they point to.
    releaseConstraint(j);
    j.joint->state_ = nullptr;
    swapOut(joints, j);
}

void PhysicsWorld::Impl::removeScene(const Scene& s) {
    // Gathers the objects of the scene so they leave in one batch. The states are not freed here:
    // they still own the objects and go later through removeBody and removeCollider.
    std::vector<btCollisionObject*> out;
    for (auto& b : bodies) {
        if (b->rb->object().scene() != &s) continue;
        b->leaving = true;
        // Copied for the same reason as in removeBody. A joint to a body in another scene loses
        // its constraint too.
        const auto linked = b->joints;
        for (JointState* j : linked) {
            releaseConstraint(*j);
            j->dirty = true;
        }
        if (b->inWorld) out.push_back(b->body.get());
        // Cleared before the batch removal so that the later removeBody does not take the object
        // out a second time.
        b->inWorld = false;
    }
    for (auto& c : colliders) {
        if (c->collider->object().scene() != &s) continue;
        c->leaving = true;
        if (c->objectInWorld) out.push_back(c->object.get());
        c->objectInWorld = false;
    }
    removeAtOnce(*world, *broadphase, out);
    groupsDirty = true;
    dirty = true;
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

void PhysicsWorld::Impl::markJoint(JointState& j, bool reframe) {
    releaseConstraint(j);
    // With reframe false, the frames already held in frameSelf and frameOther stay marked as valid
    // for the next constraint.
    if (reframe) j.framed = false;
    j.dirty = true;
    dirty = true;
}

void PhysicsWorld::Impl::releaseConstraint(JointState& j) {
    // The order counts: the world lets go of the constraint before reset destroys it. Both bodies
    // then forget the joint. Calling this again does nothing, as all three pointers are null by
    // then. It sets no dirty flag; callers that want the joint rebuilt do that.
    if (j.constraint) world->removeConstraint(j.constraint.get());
    j.constraint.reset();
    if (j.self) std::erase(j.self->joints, &j);
    if (j.other) std::erase(j.other->joints, &j);
    j.self = j.other = nullptr;
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    // Components enabled before the world existed join it now.
    Engine* e = Engine::currentOrNull();
    // With no engine there are no objects to adopt, and the world starts empty.
    if (!e) return;
    std::vector<Component*> found;
    e->forEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components())
            if (c->isActiveAndEnabled()) found.push_back(c.get());
    });
    // Bodies join in a first pass, so their states exist before any collider or joint is added.
    // The state_ test keeps a component from joining twice, which the add methods assert against.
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

// Defined here, where Impl is a complete type, as unique_ptr needs in order to delete it.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::current() {
    Engine* e = Engine::currentOrNull();
    return e ? e->system<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::sceneUnloading(Scene& s) { impl_->removeScene(s); }

void PhysicsWorld::physicsStep(float dt) {
    // A zero or negative step is skipped, and so is NaN, since the comparison is false for it.
    if (dt > 0) impl_->step(dt);
}

Vector3 PhysicsWorld::gravity() const { return toRut(impl_->gravity); }
void PhysicsWorld::setGravity(const Vector3& g) { impl_->gravity = toBt(g); }
int PhysicsWorld::solverIterations() const { return impl_->world->getSolverInfo().m_numIterations; }
void PhysicsWorld::setSolverIterations(int n) {
    impl_->world->getSolverInfo().m_numIterations = std::max(1, n);
}
int PhysicsWorld::jointSolverIterations() const { return impl_->jointIterations; }
void PhysicsWorld::setJointSolverIterations(int n) {
    // Negative counts become 0, which means the world's own count. Constraints that exist already
    // are updated here.
    impl_->jointIterations = std::max(0, n);
    for (auto& j : impl_->joints)
        if (j->constraint) impl_->applyIterations(*j->constraint);
}
float PhysicsWorld::contactOffset() const { return impl_->contactOffset; }
void PhysicsWorld::setContactOffset(float d) {
    // With this argument order NaN also ends up as 0, because the comparison inside std::max
    // fails.
    impl_->contactOffset = std::max(0.0f, d);
    // Makes the next contact pass read sleeping manifolds again instead of relying on what it
    // remembered under the old offset.
    impl_->memoStale = true;
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    // A layer outside this range would index past the 32 rows or shift by more than a mask's
    // width.
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::warning("ignoreLayerCollision: layers must be 0 to 31, got " + std::to_string(a) + " and " +
                     std::to_string(b));
        return;
    }
    auto& m = impl_->matrix;
    // Ignoring layers 3 and 5 clears bit 5 of row 3 and bit 3 of row 5. Writing both keeps the
    // matrix symmetric, which is why getIgnoreLayerCollision needs to read only one row.
    const auto set = [&](int row, int bit) {
        if (ignore)
            m[static_cast<size_t>(row)] &= ~(1u << bit);
        else
            m[static_cast<size_t>(row)] |= 1u << bit;
    };
    set(a, b);
    set(b, a);
    // Bodies and colliders carry their own copies of the masks in collidesWith, so a change to the
    // matrix has to be passed on to them.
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
    // A direction without length has nowhere to go. The negated comparison rejects NaN along with
    // zero and negative distances.
    if (d.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    // The clamp also makes an infinite distance usable: infinity times a zero component of d would
    // give NaN.
    const float len = std::min(maxDistance, kMaxRayLength);
    from = toBt(origin);
    // The length of direction does not matter. From (0, 2, 0) along (0, -5, 0) with a distance of
    // 10, the ray ends at (0, -8, 0).
    to = toBt(origin + d * len);
    return true;
}
}  // namespace

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                           RaycastHit& hit, bool hitTriggers) {
    btVector3 from, to;
    // A ray that cannot be cast counts as a miss and leaves hit as it was.
    if (!rayEnds(origin, direction, maxDistance, from, to)) return false;
    return impl_->raycast(from, to, mask.value, hitTriggers, hit);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, LayerMask mask, bool hitTriggers) {
    btVector3 from, to;
    if (!rayEnds(origin, direction, maxDistance, from, to)) return {};
    return impl_->raycastAll(from, to, mask.value, hitTriggers);
}

void PhysicsWorld::syncTransforms() { impl_->sync(); }

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::activeJointCount() const {
    // Counts joints that have a Bullet constraint right now; one that is waiting to be built, or
    // was released with its body, is left out.
    return static_cast<size_t>(std::count_if(impl_->joints.begin(), impl_->joints.end(),
                                             [](const auto& j) { return j->constraint != nullptr; }));
}

}  // namespace rut
