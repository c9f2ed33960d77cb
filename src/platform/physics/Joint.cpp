/*
 * Keeps joint settings in plain fields and carries them into Bullet constraints held by the
 * physics world. Enabling a joint registers it with the current world; disabling or destroying it
 * takes it out. In between, changes take two routes: anchors, axes and the connected body mark the
 * joint for a new frame, while limits, springs, motors and drives go straight into a built
 * constraint through applySettings. Readings such as angles and distances go through constraint(),
 * which flushes the world first and yields null when nothing is built.
 */
#include "platform/physics/Joint.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Reflect.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"

namespace rut {

using namespace detail;

namespace {

constexpr float kDeg = Mathf::Deg2Rad;

const std::pair<ConfigurableJointMotion, const char*> kMotionNames[] = {
    {ConfigurableJointMotion::Locked, "locked"},
    {ConfigurableJointMotion::Limited, "limited"},
    {ConfigurableJointMotion::Free, "free"}};

// Returns radians, held to half a turn each way: 90 gives about 1.571, while 270 stops at 180 and
// gives about 3.142 rather than wrapping to -90.
float clampDegrees(float d) { return std::clamp(d, -180.0f, 180.0f) * kDeg; }

}  // namespace

std::span<const std::pair<ConfigurableJointMotion, const char*>> enumNames(ConfigurableJointMotion) {
    return kMotionNames;
}

void JointLimits::reflect(TypeBuilder<JointLimits>& t) {
    t.field("min", &JointLimits::min)
        .field("max", &JointLimits::max)
        .field("bounciness", &JointLimits::bounciness);
}
void JointSpring::reflect(TypeBuilder<JointSpring>& t) {
    t.field("spring", &JointSpring::spring)
        .field("damper", &JointSpring::damper)
        .field("targetPosition", &JointSpring::targetPosition);
}
void JointMotor::reflect(TypeBuilder<JointMotor>& t) {
    t.field("targetVelocity", &JointMotor::targetVelocity)
        .field("force", &JointMotor::force)
        .field("freeSpin", &JointMotor::freeSpin);
}
void JointDrive::reflect(TypeBuilder<JointDrive>& t) {
    t.field("positionSpring", &JointDrive::positionSpring)
        .field("positionDamper", &JointDrive::positionDamper)
        .field("maximumForce", &JointDrive::maximumForce);
}
void SoftJointLimit::reflect(TypeBuilder<SoftJointLimit>& t) {
    t.field("limit", &SoftJointLimit::limit).field("bounciness", &SoftJointLimit::bounciness);
}

// ---------------------------------------------------------------------------------------------
// Joint

void Joint::reflect(TypeBuilder<Joint>& t) {
    t.field("connectedBody", &Joint::connectedBody_)
        .field("anchor", &Joint::anchor_)
        .field("axis", &Joint::axis_)
        .field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor_)
        .field("connectedAnchor", &Joint::connectedAnchor_)
        .field("enableCollision", &Joint::enableCollision_);
}

Joint::Joint() = default;

Joint::~Joint() { unregister(); }

void Joint::onEnable() {
    // A joint that still has its state is already registered; adding it again would put it in the
    // world twice.
    if (state_) return;
    if (PhysicsWorld* w = PhysicsWorld::current()) {
        world_ = w;
        w->impl().addJoint(*this);
    }
}

void Joint::onDisable() { unregister(); }
void Joint::onDestroy() { unregister(); }

// onDisable, onDestroy and the destructor can all end up here for one joint. Clearing state_ turns
// the later calls into no-ops, so each registration is removed once.
void Joint::unregister() {
    if (state_ && world_) world_->impl().removeJoint(*state_);
    state_ = nullptr;
    world_ = nullptr;
}

Vector3 Joint::secondaryAxis() const { return Vector3::up(); }

// Not a plain getter despite the const: it flushes the world first, so the pointer is read after
// pending work rather than before it. state_ is tested again because PhysicsWorld::Impl is a
// friend and can change it meanwhile.
btTypedConstraint* Joint::constraint() const {
    if (!state_) return nullptr;
    world_->impl().flush();
    return state_ ? state_->constraint.get() : nullptr;
}

bool Joint::isBuilt() const { return constraint() != nullptr; }

// Unlike constraint(), this does not flush: with no constraint yet, the new value just waits in
// its field for a later applySettings.
void Joint::settingsChanged() {
    if (!state_ || !state_->constraint) return;
    applySettings(*state_->constraint);
    // Bullet does not solve sleeping bodies, so a new motor speed or spring target would go
    // unnoticed until something else woke them. activate() without its force flag leaves static
    // and kinematic bodies as they are.
    state_->constraint->getRigidBodyA().activate();
    state_->constraint->getRigidBodyB().activate();
}

void Joint::frameChanged() {
    if (state_) world_->impl().markJoint(*state_, true);
}

// The frame setters make no equality test, unlike the settings setters: even an unchanged value
// marks the joint, and its frame is then taken anew from the current placement.
void Joint::setConnectedBody(Rigidbody* body) {
    connectedBody_ = Ref<Rigidbody>(body);
    frameChanged();
}

void Joint::setAnchor(const Vector3& a) {
    anchor_ = a;
    frameChanged();
}

void Joint::setAxis(const Vector3& a) {
    axis_ = a;
    frameChanged();
}

void Joint::setAutoConfigureConnectedAnchor(bool on) {
    autoConfigureConnectedAnchor_ = on;
    frameChanged();
}

void Joint::setConnectedAnchor(const Vector3& a) {
    connectedAnchor_ = a;
    // While the connected anchor is worked out automatically the stored value has no say, so no
    // rebuild is needed. Turning the automatic mode off marks the frame and brings the value into
    // use.
    if (!autoConfigureConnectedAnchor_) frameChanged();
}

void Joint::setEnableCollision(bool on) {
    enableCollision_ = on;
    // Bullet takes the choice of whether linked bodies collide when a constraint is added to its
    // world, so applySettings could not carry it. Anchors and axes are unaffected, hence false.
    if (state_) world_->impl().markJoint(*state_, false);
}

// ---------------------------------------------------------------------------------------------
// HingeJoint

void HingeJoint::reflect(TypeBuilder<HingeJoint>& t) {
    t.base<Joint>()
        .field("useLimits", &HingeJoint::useLimits_)
        .field("limits", &HingeJoint::limits_)
        .field("useSpring", &HingeJoint::useSpring_)
        .field("spring", &HingeJoint::spring_)
        .field("useMotor", &HingeJoint::useMotor_)
        .field("motor", &HingeJoint::motor_);
}

// Here and in the setters below, an unchanged value returns early, so code that sets it every
// frame neither rewrites the constraint nor keeps sleeping bodies awake.
void HingeJoint::setUseLimits(bool on) {
    if (useLimits_ == on) return;
    useLimits_ = on;
    settingsChanged();
}
void HingeJoint::setLimits(const JointLimits& l) {
    if (limits_ == l) return;
    limits_ = l;
    settingsChanged();
}
void HingeJoint::setUseSpring(bool on) {
    if (useSpring_ == on) return;
    useSpring_ = on;
    settingsChanged();
}
void HingeJoint::setSpring(const JointSpring& s) {
    if (spring_ == s) return;
    spring_ = s;
    settingsChanged();
}
void HingeJoint::setUseMotor(bool on) {
    if (useMotor_ == on) return;
    useMotor_ = on;
    settingsChanged();
}
void HingeJoint::setMotor(const JointMotor& m) {
    if (motor_ == m) return;
    motor_ = m;
    settingsChanged();
}

float HingeJoint::angle() const {
    // The cast relies on makeConstraint below building a DriveConstraint. An unbuilt joint reads
    // 0, the same as one that has not turned; isBuilt() tells them apart.
    const auto* c = static_cast<const DriveConstraint*>(constraint());
    return c ? c->twist() * Mathf::Rad2Deg : 0.0f;
}

float HingeJoint::velocity() const {
    const auto* c = static_cast<const DriveConstraint*>(constraint());
    return c ? c->twistVelocity() * Mathf::Rad2Deg : 0.0f;
}

std::unique_ptr<btTypedConstraint> HingeJoint::makeConstraint(btRigidBody& a, btRigidBody& b,
                                                              const btTransform& frameA,
                                                              const btTransform& frameB) const {
    return std::make_unique<DriveConstraint>(a, b, frameA, frameB);
}

// Writes all six axes, drive 3 and the motor on each call, so an option switched off replaces what
// it set before. Axes 0 to 2 are linear, 3 to 5 angular, and 3 is the hinge's own.
void HingeJoint::applySettings(btTypedConstraint& constraint) const {
    auto& c = static_cast<DriveConstraint&>(constraint);
    for (int axis : {0, 1, 2, 4, 5}) c.setMotion(axis, ConfigurableJointMotion::Locked);
    if (useLimits_) {
        c.setMotion(3, ConfigurableJointMotion::Limited, clampDegrees(limits_.min), clampDegrees(limits_.max),
                    std::clamp(limits_.bounciness, 0.0f, 1.0f));
    } else {
        c.setMotion(3, ConfigurableJointMotion::Free);
    }
    // The spring's force is uncapped and its damper works toward a speed of 0. Negative values are
    // raised to 0, since they would push away from the target or feed the motion.
    c.drives[3] = {useSpring_,
                   std::max(spring_.spring, 0.0f),
                   std::max(spring_.damper, 0.0f),
                   std::numeric_limits<float>::max(),
                   spring_.targetPosition * kDeg,
                   0};
    c.motor = {useMotor_, motor_.targetVelocity * kDeg, motor_.force, motor_.freeSpin};
}

// ---------------------------------------------------------------------------------------------
// ConfigurableJoint

ConfigurableJointMotion ConfigurableJoint::*const ConfigurableJoint::kMotions[6] = {
    &ConfigurableJoint::xMotion_,        &ConfigurableJoint::yMotion_,
    &ConfigurableJoint::zMotion_,        &ConfigurableJoint::angularXMotion_,
    &ConfigurableJoint::angularYMotion_, &ConfigurableJoint::angularZMotion_};
// Drives share indices with the motions: 0 to 2 linear, 3 the turn about the first axis.
// applySettings treats indices below 3 as linear, so the order matters.
JointDrive ConfigurableJoint::*const ConfigurableJoint::kDrives[4] = {
    &ConfigurableJoint::xDrive_, &ConfigurableJoint::yDrive_, &ConfigurableJoint::zDrive_,
    &ConfigurableJoint::angularXDrive_};

void ConfigurableJoint::reflect(TypeBuilder<ConfigurableJoint>& t) {
    t.base<Joint>()
        .field("secondaryAxis", &ConfigurableJoint::secondaryAxis_)
        .field("xMotion", &ConfigurableJoint::xMotion_)
        .field("yMotion", &ConfigurableJoint::yMotion_)
        .field("zMotion", &ConfigurableJoint::zMotion_)
        .field("angularXMotion", &ConfigurableJoint::angularXMotion_)
        .field("angularYMotion", &ConfigurableJoint::angularYMotion_)
        .field("angularZMotion", &ConfigurableJoint::angularZMotion_)
        .field("linearLimit", &ConfigurableJoint::linearLimit_)
        .field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit_)
        .field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit_)
        .field("angularYLimit", &ConfigurableJoint::angularYLimit_)
        .field("angularZLimit", &ConfigurableJoint::angularZLimit_)
        .field("targetPosition", &ConfigurableJoint::targetPosition_)
        .field("targetVelocity", &ConfigurableJoint::targetVelocity_)
        .field("xDrive", &ConfigurableJoint::xDrive_)
        .field("yDrive", &ConfigurableJoint::yDrive_)
        .field("zDrive", &ConfigurableJoint::zDrive_)
        .field("targetRotation", &ConfigurableJoint::targetRotation_)
        .field("targetAngularVelocity", &ConfigurableJoint::targetAngularVelocity_)
        .field("angularXDrive", &ConfigurableJoint::angularXDrive_);
}

void ConfigurableJoint::setSecondaryAxis(const Vector3& a) {
    secondaryAxis_ = a;
    frameChanged();
}

// axis indexes the table directly and must be 0 to 5, as the inline setters pass; for setDrive the
// range is 0 to 3.
void ConfigurableJoint::setMotion(int axis, ConfigurableJointMotion m) {
    if (this->*kMotions[axis] == m) return;
    this->*kMotions[axis] = m;
    settingsChanged();
}

void ConfigurableJoint::setDrive(int axis, const JointDrive& d) {
    if (this->*kDrives[axis] == d) return;
    this->*kDrives[axis] = d;
    settingsChanged();
}

void ConfigurableJoint::setLinearLimit(const SoftJointLimit& l) {
    if (linearLimit_ == l) return;
    linearLimit_ = l;
    settingsChanged();
}
void ConfigurableJoint::setLowAngularXLimit(const SoftJointLimit& l) {
    if (lowAngularXLimit_ == l) return;
    lowAngularXLimit_ = l;
    settingsChanged();
}
void ConfigurableJoint::setHighAngularXLimit(const SoftJointLimit& l) {
    if (highAngularXLimit_ == l) return;
    highAngularXLimit_ = l;
    settingsChanged();
}
void ConfigurableJoint::setAngularYLimit(const SoftJointLimit& l) {
    if (angularYLimit_ == l) return;
    angularYLimit_ = l;
    settingsChanged();
}
void ConfigurableJoint::setAngularZLimit(const SoftJointLimit& l) {
    if (angularZLimit_ == l) return;
    angularZLimit_ = l;
    settingsChanged();
}
void ConfigurableJoint::setTargetPosition(const Vector3& p) {
    if (targetPosition_ == p) return;
    targetPosition_ = p;
    settingsChanged();
}
void ConfigurableJoint::setTargetVelocity(const Vector3& v) {
    if (targetVelocity_ == v) return;
    targetVelocity_ = v;
    settingsChanged();
}
void ConfigurableJoint::setTargetRotation(const Quaternion& q) {
    if (targetRotation_ == q) return;
    targetRotation_ = q;
    settingsChanged();
}
void ConfigurableJoint::setTargetAngularVelocity(const Vector3& w) {
    if (targetAngularVelocity_ == w) return;
    targetAngularVelocity_ = w;
    settingsChanged();
}

Vector3 ConfigurableJoint::position() const {
    const auto* c = static_cast<const DriveConstraint*>(constraint());
    return c ? toRut(c->offset()) : Vector3::zero();
}

float ConfigurableJoint::angleX() const {
    const auto* c = static_cast<const DriveConstraint*>(constraint());
    return c ? c->twist() * Mathf::Rad2Deg : 0.0f;
}

std::unique_ptr<btTypedConstraint> ConfigurableJoint::makeConstraint(btRigidBody& a, btRigidBody& b,
                                                                     const btTransform& frameA,
                                                                     const btTransform& frameB) const {
    return std::make_unique<DriveConstraint>(a, b, frameA, frameB);
}

void ConfigurableJoint::applySettings(btTypedConstraint& constraint) const {
    auto& c = static_cast<DriveConstraint&>(constraint);
    // One limit serves all three linear axes, and its sign is dropped: -0.3 and 0.3 both mean a
    // range of -0.3 to 0.3.
    const float linear = std::fabs(linearLimit_.limit);
    const float linearBounce = std::clamp(linearLimit_.bounciness, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) c.setMotion(i, this->*kMotions[i], -linear, linear, linearBounce);
    c.setMotion(3, angularXMotion_, clampDegrees(lowAngularXLimit_.limit),
                clampDegrees(highAngularXLimit_.limit), std::clamp(lowAngularXLimit_.bounciness, 0.0f, 1.0f));
    // Bullet's middle Euler angle cannot pass 90 degrees.
    const float y = std::min(std::fabs(angularYLimit_.limit), 90.0f) * kDeg;
    c.setMotion(4, angularYMotion_, -y, y, std::clamp(angularYLimit_.bounciness, 0.0f, 1.0f));
    // The sign goes before the clamp, so -200 becomes 200, then 180, and the range is about 3.142
    // radians either way.
    const float z = clampDegrees(std::fabs(angularZLimit_.limit));
    c.setMotion(5, angularZMotion_, -z, z, std::clamp(angularZLimit_.bounciness, 0.0f, 1.0f));
    for (int i = 0; i < 4; ++i) {
        const JointDrive& d = this->*kDrives[i];
        DriveConstraint::Drive& out = c.drives[static_cast<size_t>(i)];
        // A drive with neither spring nor damper is switched off, as a default JointDrive is; a
        // damper alone is enough to drive toward a speed.
        out.enabled = d.positionSpring > 0 || d.positionDamper > 0;
        out.spring = std::max(d.positionSpring, 0.0f);
        out.damper = std::max(d.positionDamper, 0.0f);
        out.maxForce = std::max(d.maximumForce, 0.0f);
        // Twice atan2(x, w) is the quaternion's turn about x alone; y and z are ignored. A 90
        // degree turn about x has x and w near 0.7071, giving 2 * 0.7854, about 1.571 radians.
        out.target = i < 3 ? targetPosition_[i] : 2 * std::atan2(targetRotation_.x, targetRotation_.w);
        // The angular target is already in radians per second, so there is no kDeg here, unlike
        // the hinge motor.
        out.targetVelocity = i < 3 ? targetVelocity_[i] : targetAngularVelocity_.x;
    }
}

// ---------------------------------------------------------------------------------------------
// SpringJoint

void SpringJoint::reflect(TypeBuilder<SpringJoint>& t) {
    t.base<Joint>()
        .field("spring", &SpringJoint::spring_)
        .field("damper", &SpringJoint::damper_)
        .field("minDistance", &SpringJoint::minDistance_)
        .field("maxDistance", &SpringJoint::maxDistance_);
}

void SpringJoint::setSpring(float s) {
    if (spring_ == s) return;
    spring_ = s;
    settingsChanged();
}
void SpringJoint::setDamper(float d) {
    if (damper_ == d) return;
    damper_ = d;
    settingsChanged();
}
void SpringJoint::setMinDistance(float d) {
    if (minDistance_ == d) return;
    minDistance_ = d;
    settingsChanged();
}
void SpringJoint::setMaxDistance(float d) {
    if (maxDistance_ == d) return;
    maxDistance_ = d;
    settingsChanged();
}

float SpringJoint::currentDistance() const {
    // This class's makeConstraint builds a DistanceSpringConstraint, not the DriveConstraint of
    // the other joints, so the cast differs too. An unbuilt joint reads 0.
    const auto* c = static_cast<const DistanceSpringConstraint*>(constraint());
    return c ? c->distance() : 0.0f;
}

std::unique_ptr<btTypedConstraint> SpringJoint::makeConstraint(btRigidBody& a, btRigidBody& b,
                                                               const btTransform& frameA,
                                                               const btTransform& frameB) const {
    // Only the frames' origins go in: the distance between two points does not depend on the
    // joint's axes.
    return std::make_unique<DistanceSpringConstraint>(a, b, frameA.getOrigin(), frameB.getOrigin());
}

void SpringJoint::applySettings(btTypedConstraint& constraint) const {
    auto& c = static_cast<DistanceSpringConstraint&>(constraint);
    // Each value is floored at 0 on its own. With both distances at their default 0, the spring
    // pulls the anchors together from any separation.
    c.spring = std::max(spring_, 0.0f);
    c.damper = std::max(damper_, 0.0f);
    c.minDistance = std::max(minDistance_, 0.0f);
    c.maxDistance = std::max(maxDistance_, 0.0f);
}

}  // namespace rut
