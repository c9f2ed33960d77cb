/*
 * Drives the truck through physics joints. Each step the steering input becomes spring targets on
 * the steering hinges, the throttle input becomes motor settings on the axle hinges, the handbrake
 * locks wheel rotation, and down force is added if a ray finds ground. Both inputs keep their last
 * value until they are written again. Contacts shift the body's centre of mass. Two smaller
 * components set up the suspension drives and offer reset and quit actions.
 */
#include "vehicle/MonsterTruckController.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

using rut::Vector3;

void MonsterTruckController::reflect(rut::TypeBuilder<MonsterTruckController>& t) {
    t.field("torque", &MonsterTruckController::torque)
        .field("angularSpeed", &MonsterTruckController::angularSpeed)
        .field("maxAngular", &MonsterTruckController::maxAngular)
        .field("MaxTurnAngle", &MonsterTruckController::MaxTurnAngle)
        .field("downForce", &MonsterTruckController::downForce)
        .field("allWheelDrive", &MonsterTruckController::allWheelDrive)
        .field("allWheelTurn", &MonsterTruckController::allWheelTurn)
        .field("allWheelBrake", &MonsterTruckController::allWheelBrake)
        .field("Raydistance", &MonsterTruckController::Raydistance)
        .field("skidWidth", &MonsterTruckController::skidWidth)
        .field("drivable", &MonsterTruckController::drivable)
        .field("centerOfMass", &MonsterTruckController::centerOfMass)
        .field("steeringJoint", &MonsterTruckController::steeringJoint)
        .field("wheelJoints", &MonsterTruckController::wheelJoints)
        .field("wheels", &MonsterTruckController::wheels)
        .field("minPitch", &MonsterTruckController::minPitch)
        .field("maxPitch", &MonsterTruckController::maxPitch);
}

void MonsterTruckController::onCreate() {
    rb = rut::Ref<rut::Rigidbody>(getComponent<rut::Rigidbody>());
    if (rb) rb->setCenterOfMass(Vector3::zero());
}

// Space, the gamepad's A, and Down or S for the desktop player's keys.
float MonsterTruckController::handbrake() {
    using rut::Input;
    using rut::Key;
    return Input::getKey(Key::Space) || Input::getKey(Key::DownArrow) || Input::getKey(Key::S) ? 1.0f : 0.0f;
}

// Clamps val to 0..1, so 0.5 gives a wheel scale of 1.25 and an angular speed of 530. Even 0
// replaces the configured angularSpeed, with 480.
void MonsterTruckController::InitWheels(float val) {
    float t = std::clamp(val, 0.0f, 1.0f);
    float s = 1.0f + 0.5f * t;
    for (auto& w : wheels)
        if (w) w->transform().setLocalScale({s, s, s});
    angularSpeed = 480.0f + 100.0f * t;
}

// The ray follows the truck's own down axis, so a truck lying on its roof points it at the sky.
bool MonsterTruckController::grounded() const {
    const rut::Transform& tr = transform();
    return rut::Physics::raycast(tr.position(), -tr.up(), Raydistance, drivable);
}

void MonsterTruckController::turnLogic() {
    rut::HingeJoint* fl = rigPart(steeringJoint, 0);
    rut::HingeJoint* fr = rigPart(steeringJoint, 1);
    // Both front hinges, entries 0 and 1, are required; without them the rear ones are not steered
    // either.
    if (!fl || !fr) return;
    // The spring is read from entry 1 and written to both, so the two front hinges share its other
    // settings.
    rut::JointSpring s = fr->spring();
    s.targetPosition = horizontalInput * MaxTurnAngle;
    fl->setSpring(s);
    fr->setSpring(s);
    rut::HingeJoint* rl = rigPart(steeringJoint, 2);
    rut::HingeJoint* rr = rigPart(steeringJoint, 3);
    if (allWheelTurn && rl && rr) {
        rut::JointSpring r = rl->spring();
        // The rear wheels turn the opposite way by half: input 1 with MaxTurnAngle 30 gives 30 in
        // front and -15 behind.
        r.targetPosition = horizontalInput * MaxTurnAngle * -0.5f;
        rl->setSpring(r);
        rr->setSpring(r);
    }
}

// Starts from the given motor so that its other settings survive. Throttle scales the target
// speed, not the force: at angularSpeed 480 an input of -0.5 asks for -240 with full torque. Near
// zero throttle or under the handbrake the force is 0, so the motor neither holds the wheels at
// zero speed nor fights the brake.
rut::JointMotor MonsterTruckController::motorFrom(const rut::JointMotor& current) const {
    rut::JointMotor m = current;
    m.targetVelocity = angularSpeed * verticalInput;
    m.force = (std::fabs(verticalInput) > 0.05f && handbrake() < 0.1f) ? torque : 0.0f;
    return m;
}

void MonsterTruckController::accelarationLogic() {
    if (allWheelDrive) {
        for (auto& j : wheelJoints)
            if (j) j->setMotor(motorFrom(j->motor()));
        return;
    }
    // Without all-wheel drive only entries 2 and 3 are powered. Entry 3 supplies the motor
    // settings for both, so it must exist, while entry 2 may be absent.
    rut::HingeJoint* last = rigPart(wheelJoints, 3);
    if (!last) return;
    rut::JointMotor m = motorFrom(last->motor());
    if (rut::HingeJoint* j = rigPart(wheelJoints, 2)) j->setMotor(m);
    last->setMotor(m);
}

void MonsterTruckController::brakeLogic() {
    float h = handbrake();
    auto apply = [&](rut::HingeJoint* j) {
        if (!j) return;
        // This runs with the brake off too, since that is what unlocks the wheels. The whole
        // constraint set is replaced every step, so a constraint put on these bodies elsewhere
        // does not last.
        if (auto* body = j->getComponent<rut::Rigidbody>())
            body->setConstraints(h > 0.1f ? rut::RigidbodyConstraints::FreezeRotationX
                                          : rut::RigidbodyConstraints::None);
    };
    if (allWheelBrake) {
        for (auto& j : wheelJoints) apply(j.get());
    } else {
        apply(rigPart(wheelJoints, 2));
        apply(rigPart(wheelJoints, 3));
    }
}

void MonsterTruckController::AddDownForce() {
    // The force points down in the world, however the truck is tilted.
    if (rb) rb->addForce({0, -downForce, 0}, rut::ForceMode::Force);
}

void MonsterTruckController::onPhysicsStep() {
    turnLogic();
    accelarationLogic();
    brakeLogic();
    // Down force needs ground within Raydistance, so it does not shorten a jump.
    if (grounded()) AddDownForce();
}

void MonsterTruckController::onContactBegin(const rut::Contact&) {
    // With no centerOfMass marker the mass stays at the body's origin, where onCreate put it.
    if (rb && centerOfMass) rb->setCenterOfMass(centerOfMass->localPosition());
}

void MonsterTruckController::onContactEnd(const rut::Contact&) {
    if (rb) rb->setCenterOfMass(Vector3::zero());
}

void SuspensionJoints::reflect(rut::TypeBuilder<SuspensionJoints>& t) {
    t.field("suspensionForce", &SuspensionJoints::suspensionForce)
        .field("damperForce", &SuspensionJoints::damperForce)
        .field("anchorOffset", &SuspensionJoints::anchorOffset)
        .field("Suspension_Cj", &SuspensionJoints::Suspension_Cj);
}

// Each drive is read, changed and written back to keep its remaining settings. The angular spring
// is twice the vertical one: a suspensionForce of 1000 gives 1000 and 2000, with equal damping.
void SuspensionJoints::onCreate() {
    for (auto& j : Suspension_Cj) {
        if (!j) continue;
        rut::JointDrive y = j->yDrive();
        y.positionSpring = suspensionForce;
        y.positionDamper = damperForce;
        j->setYDrive(y);
        rut::JointDrive x = j->angularXDrive();
        x.positionSpring = 2.0f * suspensionForce;
        x.positionDamper = damperForce;
        j->setAngularXDrive(x);
    }
}

void ResetVehicle::reflect(rut::TypeBuilder<ResetVehicle>& t) {
    t.method("resetVehicle", &ResetVehicle::resetVehicle)
        .method("Quit", &ResetVehicle::Quit)
        .method("ResetScene", &ResetVehicle::ResetScene);
}

void ResetVehicle::resetVehicle() {
    transform().setPosition(transform().position() + Vector3::up());
    // Identity clears the heading as well as the roll and pitch, so the truck ends up facing the
    // world's default direction.
    transform().setRotation(rut::Quaternion::identity());
}

void ResetVehicle::Quit() { rut::Engine::current().requestQuit(); }

void ResetVehicle::ResetScene() {
    // Loading the active scene by its own name restarts it.
    rut::Engine::current().loadScene(rut::Engine::current().activeScene().name());
}
