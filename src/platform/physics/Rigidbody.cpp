/*
 * Gives a scene object mass, motion and forces by holding settings and passing them to a Bullet
 * body kept by the physics world. Enabling the component registers it with the current world, and
 * disabling or destroying it takes it out; in between, state_ links it to that body. Reads and
 * changes of live motion go through bullet(), which first flushes the world's pending work and may
 * return null, so callers fall back to zero, to the Transform or to doing nothing. Continuous
 * forces and kinematic moves wait in state_ for the next step, while impulses and velocity changes
 * act at once.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Reflect.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/SceneObject.h"

namespace rut {

using namespace detail;

template <>
struct FieldTraits<CenterOfMass> {
    static void read(CenterOfMass& m, const Json& j, LoadContext& ctx) {
        if (j.is_string()) {
            if (j.get<std::string>() == "auto")
                m = CenterOfMass{};
            else
                ctx.error("expected [x, y, z] or \"auto\"");
            return;
        }
        // The error count tells whether the vector was read without complaint; if errors were
        // added, m keeps its former value.
        const size_t errors = ctx.errors().size();
        Vector3 p;
        FieldTraits<Vector3>::read(p, j, ctx);
        if (ctx.errors().size() == errors) m = CenterOfMass{false, p};
    }
};

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass_)
        .field("drag", &Rigidbody::drag_)
        .field("angularDrag", &Rigidbody::angularDrag_)
        .field("useGravity", &Rigidbody::useGravity_)
        .field("isKinematic", &Rigidbody::isKinematic_)
        .field("constraints", &Rigidbody::constraints_)
        .field("collisionDetectionMode", &Rigidbody::collisionDetection_)
        .field("maxAngularVelocity", &Rigidbody::maxAngularVelocity_)
        .field("centerOfMass", &Rigidbody::centerOfMass_);
}

namespace {
// NaN and negative settings read as zero.
float nonNegative(float v) { return v > 0 ? v : 0.0f; }
}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() { unregister(); }

void Rigidbody::onEnable() {
    if (state_) return;
    if (PhysicsWorld* w = PhysicsWorld::current()) {
        world_ = w;
        w->impl().addBody(*this);
    }
}

void Rigidbody::onDisable() { unregister(); }
void Rigidbody::onDestroy() { unregister(); }

// Reached from the destructor, onDisable and onDestroy, so it may run several times; clearing
// state_ makes the later calls do nothing.
void Rigidbody::unregister() {
    if (state_ && world_) world_->impl().removeBody(*state_);
    state_ = nullptr;
    world_ = nullptr;
}

// state_ is tested again because it can change during the flush, and for the same reason a pointer
// from an earlier call should not be kept across another one. A non-null result also means state_
// is set, which callers rely on.
btRigidBody* Rigidbody::bullet() const {
    if (!state_) return nullptr;
    world_->impl().flush();
    if (!state_) return nullptr;
    // Whatever is done to it through here, the next step looks at its hierarchy again.
    world_->impl().stir(*state_);
    return state_->body.get();
}

void Rigidbody::settingsChanged(bool rebuild) {
    if (!state_) return;
    if (rebuild) {
        world_->impl().markRebuild(*state_);
    } else if (state_->body) {
        world_->impl().applyBodySettings(*state_);
        state_->body->activate();
    }
}

void Rigidbody::setMass(float m) {
    // NaN fails the comparison and becomes 0, and the floor then lifts it to 1e-7, so a mass set
    // here is above zero and can be divided by.
    m = std::max(m > 0 ? m : 0.0f, 1e-7f);
    if (m == mass_) return;
    mass_ = m;
    settingsChanged(false);
}

// No call to settingsChanged: integrate reads both drags afresh when it handles the body.
void Rigidbody::setDrag(float d) { drag_ = nonNegative(d); }
void Rigidbody::setAngularDrag(float d) { angularDrag_ = nonNegative(d); }

void Rigidbody::setUseGravity(bool on) {
    if (useGravity_ == on) return;
    useGravity_ = on;
    // The flag itself is read by integrate; the body is woken because a sleeping one is passed
    // over there and would hang in place.
    if (btRigidBody* b = bullet()) b->activate();
}

void Rigidbody::setIsKinematic(bool on) {
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    if (state_) state_->moveTarget.reset();
    settingsChanged(true);
}

void Rigidbody::setConstraints(RigidbodyConstraints c) {
    if (constraints_ == c) return;
    constraints_ = c;
    settingsChanged(false);
}

void Rigidbody::setCollisionDetectionMode(CollisionDetectionMode m) {
    if (collisionDetection_ == m) return;
    collisionDetection_ = m;
    settingsChanged(false);
}

void Rigidbody::setMaxAngularVelocity(float w) { maxAngularVelocity_ = nonNegative(w); }

Vector3 Rigidbody::centerOfMass() const {
    if (!centerOfMass_.automatic) return centerOfMass_.point;
    if (const btRigidBody* b = bullet())
        return transform().inverseTransformPoint(toRut(b->getCenterOfMassPosition()));
    return Vector3::zero();
}

void Rigidbody::setCenterOfMass(const Vector3& local) {
    // The automatic flag is part of the test: giving the very point that was worked out
    // automatically still pins it there.
    if (!centerOfMass_.automatic && centerOfMass_.point == local) return;
    centerOfMass_ = CenterOfMass{false, local};
    if (state_) world_->impl().moveCenterOfMass(*state_);
}

void Rigidbody::resetCenterOfMass() {
    if (centerOfMass_.automatic) return;
    centerOfMass_ = CenterOfMass{};
    if (state_) world_->impl().moveCenterOfMass(*state_);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (const btRigidBody* b = bullet()) return toRut(b->getCenterOfMassPosition());
    return transform().transformPoint(centerOfMass());
}

Vector3 Rigidbody::inertiaTensor() const {
    if (!bullet()) return Vector3::zero();
    // unitInertia is per unit of mass: 0.4 on an axis with mass 5 gives 2.
    return toRut(state_->unitInertia * atLeast(mass_, kMinMass));
}

Vector3 Rigidbody::velocity() const {
    const btRigidBody* b = bullet();
    return b ? toRut(b->getLinearVelocity()) : Vector3::zero();
}

void Rigidbody::setVelocity(const Vector3& v) {
    btRigidBody* b = bullet();
    if (!b || isKinematic_) return;
    // The factor removes motion along locked axes. Setting a zero velocity does not wake a
    // sleeping body.
    b->setLinearVelocity(toBt(v) * b->getLinearFactor());
    if (v.sqrMagnitude() > 0) b->activate();
}

Vector3 Rigidbody::angularVelocity() const {
    const btRigidBody* b = bullet();
    return b ? toRut(b->getAngularVelocity()) : Vector3::zero();
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
    btRigidBody* b = bullet();
    if (!b || isKinematic_) return;
    b->setAngularVelocity(toBt(w) * b->getAngularFactor());
    if (w.sqrMagnitude() > 0) b->activate();
}

Vector3 Rigidbody::pointVelocity(const Vector3& worldPoint) const {
    const btRigidBody* b = bullet();
    return b ? toRut(b->getVelocityInLocalPoint(toBt(worldPoint) - b->getCenterOfMassPosition()))
             : Vector3::zero();
}

Vector3 Rigidbody::position() const {
    // The body's pose is the object's pose times localFrame, so the inverse takes it back to the
    // object's.
    if (const btRigidBody* b = bullet())
        return toRut((b->getWorldTransform() * state_->localFrame.inverse()).getOrigin());
    return transform().position();
}

Quaternion Rigidbody::rotation() const {
    if (const btRigidBody* b = bullet())
        return toRut((b->getWorldTransform() * state_->localFrame.inverse()).getRotation());
    return transform().rotation();
}

namespace {
// Puts an object in a new place at once, with no velocity from the jump: both Bullet transforms
// are set, and a waiting move is dropped so it cannot pull the body back. The stamp is brought up
// to date last, after the Transform write, so that syncBody does not apply the same pose again.
void teleport(Rigidbody& rb, BodyState* s, PhysicsWorld* world, const Vector3& p, const Quaternion& q) {
    rb.transform().setPositionAndRotation(p, q);
    if (!s || !s->body) return;
    const btTransform pose = btTransform(toBt(q), toBt(p)) * s->localFrame;
    s->body->setWorldTransform(pose);
    s->body->setInterpolationWorldTransform(pose);
    s->moveTarget.reset();
    if (s->inWorld) world->impl().world->updateSingleAabb(s->body.get());
    if (!rb.isKinematic()) s->body->activate();
    s->stamp = rb.transform().hierarchyChangeStamp();
}
}  // namespace

void Rigidbody::setPosition(const Vector3& p) {
    // Called for its flush: the arguments below are evaluated in no fixed order and rotation()
    // flushes too, so without this state_ might be read before the pending work changes it.
    bullet();
    teleport(*this, state_, world_, p, rotation());
}

void Rigidbody::setRotation(const Quaternion& q) {
    bullet();
    teleport(*this, state_, world_, position(), q.normalized());
}

void Rigidbody::movePosition(const Vector3& p) {
    if (!isKinematic_ || !bullet()) {
        setPosition(p);
        return;
    }
    // Builds on a target already waiting, so movePosition and moveRotation in one step add up to a
    // single move. writeBack clears it after use.
    btTransform target = state_->moveTarget ? *state_->moveTarget : poseOf(transform());
    target.setOrigin(toBt(p));
    state_->moveTarget = target;
}

void Rigidbody::moveRotation(const Quaternion& q) {
    if (!isKinematic_ || !bullet()) {
        setRotation(q);
        return;
    }
    btTransform target = state_->moveTarget ? *state_->moveTarget : poseOf(transform());
    target.setRotation(toBt(q.normalized()));
    state_->moveTarget = target;
}

void Rigidbody::addForce(const Vector3& force, ForceMode mode) {
    btRigidBody* b = bullet();
    if (!b || isKinematic_ || force.sqrMagnitude() == 0) return;
    const btVector3 f = toBt(force);
    switch (mode) {
        case ForceMode::Force:
            state_->force += f;
            break;
        case ForceMode::Acceleration:
            // integrate multiplies by the inverse mass, so the mass is put in here to cancel: with
            // mass 2, an acceleration of 3 is stored as a force of 6.
            state_->force += f * atLeast(mass_, kMinMass);
            break;
        case ForceMode::Impulse:
            b->setLinearVelocity(b->getLinearVelocity() + f * b->getInvMass() * b->getLinearFactor());
            break;
        case ForceMode::VelocityChange:
            b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor());
            break;
    }
    b->activate();
}

void Rigidbody::addRelativeForce(const Vector3& localForce, ForceMode mode) {
    addForce(rotation() * localForce, mode);
}

void Rigidbody::addTorque(const Vector3& torque, ForceMode mode) {
    btRigidBody* b = bullet();
    if (!b || isKinematic_ || torque.sqrMagnitude() == 0) return;
    const btVector3 t = toBt(torque);
    // Turns the vector into the body's axes, scales it by the moment on each, and turns it back,
    // which makes a torque out of an angular acceleration.
    const auto worldInertia = [&](const btVector3& w) {
        const btMatrix3x3& r = b->getWorldTransform().getBasis();
        const btVector3 moments = state_->unitInertia * atLeast(mass_, kMinMass);
        return r * (moments * (r.transpose() * w));
    };
    switch (mode) {
        case ForceMode::Force:
            state_->torque += t;
            break;
        case ForceMode::Acceleration:
            state_->torque += worldInertia(t);
            break;
        case ForceMode::Impulse:
            b->setAngularVelocity(b->getAngularVelocity() +
                                  (b->getInvInertiaTensorWorld() * t) * b->getAngularFactor());
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
            break;
    }
    b->activate();
}

void Rigidbody::addRelativeTorque(const Vector3& localTorque, ForceMode mode) {
    addTorque(rotation() * localTorque, mode);
}

void Rigidbody::addForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    btRigidBody* b = bullet();
    if (!b || isKinematic_ || force.sqrMagnitude() == 0) return;
    btVector3 f = toBt(force);
    // The lever arm from the centre of mass: an arm of (1, 0, 0) and a force of (0, 4, 0) give a
    // torque of (0, 0, 4).
    const btVector3 r = toBt(worldPoint) - b->getCenterOfMassPosition();
    const btScalar mass = atLeast(mass_, kMinMass);
    switch (mode) {
        case ForceMode::Acceleration:
            // With the mass multiplied in, an acceleration is a plain force and shares the next
            // case; VelocityChange becomes an impulse in the same way.
            f *= mass;
            [[fallthrough]];
        case ForceMode::Force:
            state_->force += f;
            state_->torque += r.cross(f);
            break;
        case ForceMode::VelocityChange:
            f *= mass;
            [[fallthrough]];
        case ForceMode::Impulse:
            b->setLinearVelocity(b->getLinearVelocity() + f * b->getInvMass() * b->getLinearFactor());
            b->setAngularVelocity(b->getAngularVelocity() +
                                  (b->getInvInertiaTensorWorld() * r.cross(f)) * b->getAngularFactor());
            break;
    }
    b->activate();
}

bool Rigidbody::isSleeping() const {
    const btRigidBody* b = bullet();
    return b && !isKinematic_ && !b->isActive();
}

void Rigidbody::sleep() {
    btRigidBody* b = bullet();
    if (!b || isKinematic_) return;
    // Cleared so the body does not carry on with its old motion when it wakes.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    if (btRigidBody* b = bullet(); b && !isKinematic_) b->activate(true);
}

}  // namespace rut
