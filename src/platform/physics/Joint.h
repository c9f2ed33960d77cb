#pragma once
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class btRigidBody;
class btTypedConstraint;
class btTransform;

namespace rut {

class Rigidbody;
namespace detail {
struct JointState;
}

// Angles in degrees.
struct JointLimits {
    RUT_RECORD(JointLimits)
    bool operator==(const JointLimits&) const = default;
    float min = 0;
    float max = 0;
    float bounciness = 0;
};

// Pulls toward targetPosition (degrees) with spring (per radian) and damper.
struct JointSpring {
    RUT_RECORD(JointSpring)
    bool operator==(const JointSpring&) const = default;
    float spring = 0;
    float damper = 0;
    float targetPosition = 0;
};

// Drives toward targetVelocity (degrees per second) with at most force. A free-spinning motor only
// ever speeds the joint up toward the target, never brakes it.
struct JointMotor {
    RUT_RECORD(JointMotor)
    bool operator==(const JointMotor&) const = default;
    float targetVelocity = 0;
    float force = 0;
    bool freeSpin = false;
};

// A spring-damper toward a target position along one axis, its force capped at maximumForce.
struct JointDrive {
    RUT_RECORD(JointDrive)
    bool operator==(const JointDrive&) const = default;
    float positionSpring = 0;
    float positionDamper = 0;
    float maximumForce = std::numeric_limits<float>::max();
};

struct SoftJointLimit {
    RUT_RECORD(SoftJointLimit)
    bool operator==(const SoftJointLimit&) const = default;
    float limit = 0;  // metres for linear limits, degrees for angular ones
    float bounciness = 0;
};

enum class ConfigurableJointMotion { Locked, Limited, Free };
std::span<const std::pair<ConfigurableJointMotion, const char*>> enumNames(ConfigurableJointMotion);

// Ties this object's Rigidbody to connectedBody (or to the world when that is empty). Anchor and axes
// are in this object's local space. The joint's frame is fixed when it is first built: the anchor
// and the axes as they are then, in both bodies. Settings can be rewritten every step.
class Joint : public Component {
    RUT_COMPONENT(Joint)
public:
    Joint();
    ~Joint() override;

    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void setConnectedBody(Rigidbody* body);
    const Vector3& anchor() const { return anchor_; }
    void setAnchor(const Vector3& a);
    const Vector3& axis() const { return axis_; }
    void setAxis(const Vector3& a);
    // When on, the connected anchor is wherever the anchor is when the joint is built.
    bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
    void setAutoConfigureConnectedAnchor(bool on);
    // In the connected body's local space, or world space without one.
    const Vector3& connectedAnchor() const { return connectedAnchor_; }
    void setConnectedAnchor(const Vector3& a);
    // Whether the two linked bodies still collide with each other.
    bool enableCollision() const { return enableCollision_; }
    void setEnableCollision(bool on);

    // Whether the joint is in the simulation (both bodies exist).
    bool isBuilt() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The joint frame's second axis in local space (the first is axis()).
    virtual Vector3 secondaryAxis() const;
    // Builds the Bullet constraint between a (the connected body or the fixed world) and b (this
    // body), with the joint frame in each body's Bullet frame. Internal to the physics layer.
    virtual std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b,
                                                              const btTransform& frameA,
                                                              const btTransform& frameB) const = 0;
    // Pushes the current settings into the built constraint.
    virtual void applySettings(btTypedConstraint& c) const = 0;

protected:
    // Applies settings now when built and wakes the linked bodies.
    void settingsChanged();
    // Rebuilds the joint frame from the current placement at the next step.
    void frameChanged();
    btTypedConstraint* constraint() const;

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorld::Impl;
    void unregister();

    Ref<Rigidbody> connectedBody_;
    Vector3 anchor_;
    Vector3 axis_ = Vector3::right();
    bool autoConfigureConnectedAnchor_ = true;
    Vector3 connectedAnchor_;
    bool enableCollision_ = false;

    PhysicsWorld* world_ = nullptr;
    detail::JointState* state_ = nullptr;
};

// Turns about axis through anchor. Angles in degrees.
class HingeJoint : public Joint {
    RUT_COMPONENT(HingeJoint)
public:
    bool useLimits() const { return useLimits_; }
    void setUseLimits(bool on);
    const JointLimits& limits() const { return limits_; }
    void setLimits(const JointLimits& l);
    bool useSpring() const { return useSpring_; }
    void setUseSpring(bool on);
    const JointSpring& spring() const { return spring_; }
    void setSpring(const JointSpring& s);
    bool useMotor() const { return useMotor_; }
    void setUseMotor(bool on);
    const JointMotor& motor() const { return motor_; }
    void setMotor(const JointMotor& m);

    // This body's turn about the axis relative to the connected one, in (-180, 180].
    float angle() const;
    // Degrees per second.
    float velocity() const;

    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b,
                                                      const btTransform& frameA,
                                                      const btTransform& frameB) const override;
    void applySettings(btTypedConstraint& c) const override;

private:
    bool useLimits_ = false;
    JointLimits limits_;
    bool useSpring_ = false;
    JointSpring spring_;
    bool useMotor_ = false;
    JointMotor motor_;
};

// Each of the six axes of the joint frame (axis, secondaryAxis, their cross product) locked,
// limited or free, with drives along the linear axes and about the first axis: enough for a strut.
class ConfigurableJoint : public Joint {
    RUT_COMPONENT(ConfigurableJoint)
public:
    Vector3 secondaryAxis() const override { return secondaryAxis_; }
    void setSecondaryAxis(const Vector3& a);

    ConfigurableJointMotion xMotion() const { return xMotion_; }
    ConfigurableJointMotion yMotion() const { return yMotion_; }
    ConfigurableJointMotion zMotion() const { return zMotion_; }
    ConfigurableJointMotion angularXMotion() const { return angularXMotion_; }
    ConfigurableJointMotion angularYMotion() const { return angularYMotion_; }
    ConfigurableJointMotion angularZMotion() const { return angularZMotion_; }
    void setXMotion(ConfigurableJointMotion m) { setMotion(0, m); }
    void setYMotion(ConfigurableJointMotion m) { setMotion(1, m); }
    void setZMotion(ConfigurableJointMotion m) { setMotion(2, m); }
    void setAngularXMotion(ConfigurableJointMotion m) { setMotion(3, m); }
    void setAngularYMotion(ConfigurableJointMotion m) { setMotion(4, m); }
    void setAngularZMotion(ConfigurableJointMotion m) { setMotion(5, m); }

    // Limited linear axes move within +-limit.
    const SoftJointLimit& linearLimit() const { return linearLimit_; }
    void setLinearLimit(const SoftJointLimit& l);
    const SoftJointLimit& lowAngularXLimit() const { return lowAngularXLimit_; }
    void setLowAngularXLimit(const SoftJointLimit& l);
    const SoftJointLimit& highAngularXLimit() const { return highAngularXLimit_; }
    void setHighAngularXLimit(const SoftJointLimit& l);
    const SoftJointLimit& angularYLimit() const { return angularYLimit_; }
    void setAngularYLimit(const SoftJointLimit& l);
    const SoftJointLimit& angularZLimit() const { return angularZLimit_; }
    void setAngularZLimit(const SoftJointLimit& l);

    // Where the drives pull this body, in the joint frame, relative to where it was built.
    const Vector3& targetPosition() const { return targetPosition_; }
    void setTargetPosition(const Vector3& p);
    const Vector3& targetVelocity() const { return targetVelocity_; }
    void setTargetVelocity(const Vector3& v);
    const JointDrive& xDrive() const { return xDrive_; }
    const JointDrive& yDrive() const { return yDrive_; }
    const JointDrive& zDrive() const { return zDrive_; }
    void setXDrive(const JointDrive& d) { setDrive(0, d); }
    void setYDrive(const JointDrive& d) { setDrive(1, d); }
    void setZDrive(const JointDrive& d) { setDrive(2, d); }
    // The angular X drive pulls toward targetRotation's turn about the first axis.
    const Quaternion& targetRotation() const { return targetRotation_; }
    void setTargetRotation(const Quaternion& q);
    // Radians per second; x drives the first axis.
    const Vector3& targetAngularVelocity() const { return targetAngularVelocity_; }
    void setTargetAngularVelocity(const Vector3& w);
    const JointDrive& angularXDrive() const { return angularXDrive_; }
    void setAngularXDrive(const JointDrive& d) { setDrive(3, d); }

    // This body's offset in the joint frame from where the joint was built.
    Vector3 position() const;
    // This body's turn about the first axis, degrees.
    float angleX() const;

    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b,
                                                      const btTransform& frameA,
                                                      const btTransform& frameB) const override;
    void applySettings(btTypedConstraint& c) const override;

private:
    void setMotion(int axis, ConfigurableJointMotion m);
    void setDrive(int axis, const JointDrive& d);

    Vector3 secondaryAxis_ = Vector3::up();
    ConfigurableJointMotion xMotion_ = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion_ = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion_ = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion_ = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion_ = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion_ = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit_;
    SoftJointLimit lowAngularXLimit_;
    SoftJointLimit highAngularXLimit_;
    SoftJointLimit angularYLimit_;
    SoftJointLimit angularZLimit_;
    Vector3 targetPosition_;
    Vector3 targetVelocity_;
    Quaternion targetRotation_;
    Vector3 targetAngularVelocity_;
    JointDrive xDrive_;
    JointDrive yDrive_;
    JointDrive zDrive_;
    JointDrive angularXDrive_;

    static ConfigurableJointMotion ConfigurableJoint::*const kMotions[6];
    static JointDrive ConfigurableJoint::*const kDrives[4];
};

// Keeps the anchors between minDistance and maxDistance, pulling with spring (per metre) and
// damper once they stray outside.
class SpringJoint : public Joint {
    RUT_COMPONENT(SpringJoint)
public:
    float spring() const { return spring_; }
    void setSpring(float s);
    float damper() const { return damper_; }
    void setDamper(float d);
    float minDistance() const { return minDistance_; }
    void setMinDistance(float d);
    float maxDistance() const { return maxDistance_; }
    void setMaxDistance(float d);
    // The anchors' distance now.
    float currentDistance() const;

    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b,
                                                      const btTransform& frameA,
                                                      const btTransform& frameB) const override;
    void applySettings(btTypedConstraint& c) const override;

private:
    float spring_ = 10;
    float damper_ = 0.2f;
    float minDistance_ = 0;
    float maxDistance_ = 0;
};

}  // namespace rut
