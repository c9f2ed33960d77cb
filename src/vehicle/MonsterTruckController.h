#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/scene/LayerMask.h"

// Entry i of a rig's part list, or null past its end: a template short of parts leaves the car
// undrivable rather than reading beyond the list.
template <class T>
T* rigPart(const std::vector<rut::Ref<T>>& parts, size_t i) {
    return i < parts.size() ? parts[i].get() : nullptr;
}

// The truck's low-level vehicle model: steering hinges, motorised axle hinges, handbrake and down
// force. The driving controller writes its inputs every physics step.
class MonsterTruckController : public rut::Component {
    RUT_COMPONENT(MonsterTruckController)
public:
    float torque = 0;
    float angularSpeed = 100;
    float maxAngular = 0;
    float MaxTurnAngle = 30;
    float downForce = 0;
    bool allWheelDrive = true;
    bool allWheelTurn = false;
    bool allWheelBrake = true;
    float Raydistance = 1;
    float skidWidth = 0.5f;
    rut::LayerMask drivable;
    rut::Ref<rut::Transform> centerOfMass;
    std::vector<rut::Ref<rut::HingeJoint>> steeringJoint = std::vector<rut::Ref<rut::HingeJoint>>(4);
    std::vector<rut::Ref<rut::HingeJoint>> wheelJoints = std::vector<rut::Ref<rut::HingeJoint>>(4);
    std::vector<rut::Ref<rut::Rigidbody>> wheels = std::vector<rut::Ref<rut::Rigidbody>>(4);
    float minPitch = 0, maxPitch = 0;
    rut::Ref<rut::Rigidbody> rb;
    float horizontalInput = 0;
    float verticalInput = 0;

    void InitWheels(float val);
    bool grounded() const;
    void turnLogic();
    void accelarationLogic();
    void brakeLogic();
    void AddDownForce();

    void onCreate() override;
    void onPhysicsStep() override;
    void onContactBegin(const rut::Contact& c) override;
    void onContactEnd(const rut::Contact& c) override;

private:
    // The handbrake: the virtual axis "Jump"; no on-screen control gives it.
    static float handbrake();
    rut::JointMotor motorFrom(const rut::JointMotor& current) const;
};

// Sets the spring and damper of the rig's suspension joints once.
class SuspensionJoints : public rut::Component {
    RUT_COMPONENT(SuspensionJoints)
public:
    float suspensionForce = 0;
    float damperForce = 0;
    float anchorOffset = 0;
    std::vector<rut::Ref<rut::ConfigurableJoint>> Suspension_Cj;

    void onCreate() override;
};

// Reset and quit operations for buttons.
class ResetVehicle : public rut::Component {
    RUT_COMPONENT(ResetVehicle)
public:
    void resetVehicle();
    void Quit();
    void ResetScene();
};
