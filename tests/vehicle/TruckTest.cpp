// The truck's low-level model on the real truck template, with its driving controller switched off so
// the inputs are the test's own; ground test and contacts on a bare body.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "VehicleFixture.h"
#include "platform/input/Input.h"
#include "vehicle/MainCarSelector.h"

namespace vehicletest {
namespace {

using rut::HingeJoint;
using rut::JointMotor;
using rut::JointSpring;
using rut::RigidbodyConstraints;

// Calls the truck's drive, brake, steering and suspension code with chosen inputs and reads back
// what lands on the joints and bodies. One fixture uses the complete truck template with joints 0
// and 1 at the front and 2 and 3 at the rear; a second uses a single body without joints, where
// ground detection and contacts can be seen alone. Most drive tests set the public inputs and call
// the logic methods directly, while the handbrake key, forces and contacts need a physics step to
// take effect. The end of the file covers the reset component and the spinning rig.
class vehicleTruck : public VehicleGame {
protected:
    // The truck template alone in an empty scene, standing on a static slab.
    MonsterTruckController& spawnTruck() {
        // The slab is 1 thick and centred at -0.5, which puts its top at y = 0.
        rut::SceneObject& ground = rut::SceneObject::create("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<rut::BoxCollider>().setSize({40, 1, 40});
        rut::SceneObject* root = rut::instantiate(rut::loadTemplate(kTruckTemplate));
        // A fatal assertion needs a function that returns void, so this helper can only record the
        // failure and go on.
        EXPECT_TRUE(root);
        auto* cc = root->getComponent<Carcontroller>();
        cc->setEnabled(false);
        return *cc->truck;
    }
    // The key event is queued, and the step lets the input system take it in. The key then stays
    // held until the opposite call, so a test can move from one brake state to the next.
    void holdHandbrake(bool on) {
        if (on)
            rut::Input::queueKeyDown(rut::Key::Space);
        else
            rut::Input::queueKeyUp(rut::Key::Space);
        steps(1);
    }
};

TEST_F(vehicleTruck, InitWheelsSizesWheelsAndSetsMotorSpeedFromTheClampedFraction) {
    MonsterTruckController& t = spawnTruck();
    struct Case {
        float val, scale, speed;
    };
    // The fraction is clamped to 0..1, then scale = 1 + 0.5 * f and speed = 480 + 100 * f: 0.1
    // gives 1.05 and 490, while 2 counts as 1. All cases run on one truck and the last returns to
    // scale 1, so sizes are set outright and do not build up from call to call.
    for (const Case c : {Case{0, 1, 480}, Case{0.1f, 1.05f, 490}, Case{0.5f, 1.25f, 530}, Case{1, 1.5f, 580},
                         Case{2, 1.5f, 580}, Case{-0.3f, 1, 480}}) {
        SCOPED_TRACE(c.val);
        t.InitWheels(c.val);
        EXPECT_FLOAT_EQ(t.angularSpeed, c.speed);
        ASSERT_EQ(t.wheels.size(), 4u);
        for (auto& w : t.wheels) expectNear(w->transform().localScale(), Vector3::one() * c.scale, 1e-5f);
    }
}

TEST_F(vehicleTruck, AxleMotorsFollowDriveInputTorqueAndHandbrake) {
    MonsterTruckController& t = spawnTruck();
    t.angularSpeed = 540;
    t.torque = 600;
    // Free spin is the template's; the controller keeps whatever each joint has.
    for (size_t i = 0; i < 4; ++i) t.wheelJoints[i]->setMotor({0, 0, i % 2 == 1});
    struct Case {
        float vertical;
        bool handbrake, allWheelBrake;
        float velocity, force;
        bool frontFrozen, rearFrozen;
    };
    // The target speed is input times 540, so 0.06 gives 32.4, and it is set even where the force
    // is zero. The handbrake takes away the force but leaves the speed target at 540. With
    // allWheelBrake off the front wheels stay unlocked, yet they lose their force as well.
    for (const Case c : {
             Case{1, false, true, 540, 600, false, false},
             Case{-1, false, true, -540, 600, false, false},
             Case{0.05f, false, true, 27, 0, false, false},  // the drive test is strictly greater
             Case{0.06f, false, true, 32.4f, 600, false, false},
             Case{0, false, true, 0, 0, false, false},
             Case{1, true, true, 540, 0, true, true},
             Case{1, true, false, 540, 0, false, true},
         }) {
        SCOPED_TRACE(testing::Message()
                     << c.vertical << " brake " << c.handbrake << " all " << c.allWheelBrake);
        holdHandbrake(c.handbrake);
        // The step inside holdHandbrake may already have changed the constraints. Clearing them
        // afterwards means that a freeze seen below comes from the direct brakeLogic call.
        for (auto& j : t.wheelJoints) bodyOf(j)->setConstraints(RigidbodyConstraints::None);
        t.allWheelBrake = c.allWheelBrake;
        t.verticalInput = c.vertical;
        t.accelarationLogic();
        t.brakeLogic();
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const JointMotor& m = t.wheelJoints[i]->motor();
            EXPECT_NEAR(m.targetVelocity, c.velocity, 1e-3f);
            EXPECT_EQ(m.force, c.force);
            EXPECT_EQ(m.freeSpin, i % 2 == 1);
            bool frozen = i < 2 ? c.frontFrozen : c.rearFrozen;
            // The wheels roll about their x axis, so freezing that rotation is what locks them.
            EXPECT_EQ(bodyOf(t.wheelJoints[i])->constraints(),
                      frozen ? RigidbodyConstraints::FreezeRotationX : RigidbodyConstraints::None);
        }
    }
}

TEST_F(vehicleTruck, RearWheelDriveGivesBothRearAxlesTheLastOnesMotorAndLeavesTheFront) {
    MonsterTruckController& t = spawnTruck();
    t.allWheelDrive = false;
    t.angularSpeed = 540;
    t.torque = 450;
    t.verticalInput = -1;
    // Values the drive code would not produce, so any write to the front joints shows.
    const JointMotor front{123, 45, true};
    t.wheelJoints[0]->setMotor(front);
    t.wheelJoints[1]->setMotor(front);
    t.wheelJoints[2]->setMotor({7, 8, false});
    t.wheelJoints[3]->setMotor({9, 10, true});
    t.accelarationLogic();
    EXPECT_EQ(t.wheelJoints[0]->motor(), front);
    EXPECT_EQ(t.wheelJoints[1]->motor(), front);
    // Joint 2 started without free spin and ends with it, which shows that joint 3's motor is the
    // one copied to both. Speed is -1 * 540 and force is 450.
    for (size_t i : {2u, 3u}) EXPECT_EQ(t.wheelJoints[i]->motor(), (JointMotor{-540, 450, true})) << i;
}

TEST_F(vehicleTruck, SteeringHingesTurnByInputTimesMaxAngleAndRearCounterSteersByHalf) {
    MonsterTruckController& t = spawnTruck();
    t.MaxTurnAngle = 30;
    struct Case {
        bool allWheelTurn;
        float input, front, rear;
    };
    // The rear target is minus half the front one: input -0.5 at 30 degrees gives -15 in front and
    // 7.5 behind. In the last case 99 is the preset rear value, which must survive.
    for (const Case c : {Case{true, 1, 30, -15}, Case{true, -0.5f, -15, 7.5f}, Case{false, 1, 30, 99}}) {
        SCOPED_TRACE(testing::Message() << c.allWheelTurn << " " << c.input);
        // Both front hinges take entry 1's strength and damper, both rear ones entry 2's.
        t.steeringJoint[0]->setSpring({1, 2, 0});
        t.steeringJoint[1]->setSpring({9000, 400, 0});
        t.steeringJoint[2]->setSpring({700, 80, 99});
        t.steeringJoint[3]->setSpring({3, 4, 99});
        t.allWheelTurn = c.allWheelTurn;
        t.horizontalInput = c.input;
        t.turnLogic();
        EXPECT_EQ(t.steeringJoint[0]->spring(), (JointSpring{9000, 400, c.front}));
        EXPECT_EQ(t.steeringJoint[1]->spring(), (JointSpring{9000, 400, c.front}));
        if (c.allWheelTurn) {
            EXPECT_EQ(t.steeringJoint[2]->spring(), (JointSpring{700, 80, c.rear}));
            EXPECT_EQ(t.steeringJoint[3]->spring(), (JointSpring{700, 80, c.rear}));
        } else {
            // With rear steering off, strength and damper are not copied either, so the two rear
            // hinges keep their different values.
            EXPECT_EQ(t.steeringJoint[2]->spring(), (JointSpring{700, 80, 99}));
            EXPECT_EQ(t.steeringJoint[3]->spring(), (JointSpring{3, 4, 99}));
        }
    }
}

TEST_F(vehicleTruck, SuspensionJointsGetSpringAndDamperKeepingTheirOtherDriveSettings) {
    MonsterTruckController& t = spawnTruck();
    auto* s = t.getComponent<SuspensionJoints>();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Suspension_Cj.size(), 4u);
    for (auto& j : s->Suspension_Cj) {
        // The force limit is compared with that of a default drive, so setting spring and damper
        // must not disturb it. The angular drive gets twice the spring but the same damper.
        EXPECT_EQ(j->yDrive(),
                  (rut::JointDrive{s->suspensionForce, s->damperForce, rut::JointDrive{}.maximumForce}));
        EXPECT_EQ(j->angularXDrive(),
                  (rut::JointDrive{2 * s->suspensionForce, s->damperForce, rut::JointDrive{}.maximumForce}));
    }
    // Without this the comparisons above would also pass with every spring at zero.
    EXPECT_GT(s->suspensionForce, 0);
}

TEST_F(vehicleTruck, ATemplateShortOfPartsCannotBeDrivenButDoesNotCrash) {
    MonsterTruckController& t = spawnTruck();
    // The controller sits on the template's root, the parent of the truck object. It is switched
    // on again here because the calls have to travel through it.
    Carcontroller& cc = *t.transform().parent()->object().getComponent<Carcontroller>();
    cc.setEnabled(true);
    // These settings send each part of the logic to the rear: steering turns the rear hinges, and
    // drive and brake use the rear joints alone. Those are the entries removed below.
    t.allWheelTurn = true;
    t.allWheelDrive = false;
    t.allWheelBrake = false;
    // Exactly sized copies, so a read past the end is caught.
    auto firstTwo = [](auto& v) { v = std::decay_t<decltype(v)>(v.begin(), v.begin() + 2); };
    firstTwo(t.steeringJoint);
    firstTwo(t.wheelJoints);
    firstTwo(t.wheels);
    for (bool gas : {true, false}) {
        cc.OnGas(gas);
        // 35 is the wheel's full lock, so the front hinges should end at MaxTurnAngle.
        cc.OnSteer(35);
        steps(3);
    }
    EXPECT_EQ(t.steeringJoint[0]->spring().targetPosition, t.MaxTurnAngle) << "the front still steers";
    cc.OnTrigger();
    // The second round goes from two entries to none, so index 0 is missing too.
    t.steeringJoint.clear();
    t.wheelJoints.clear();
    t.wheels.clear();
    t.InitWheels(1);
    for (bool gas : {true, false}) {
        cc.OnGas(gas);
        steps(3);
    }
    // Nothing is checked after these calls; getting to the end without a crash is the result.
    cc.StopCar();
    cc.UpgradeWheels();
    steps(1);
}

// A lone body carrying the truck model and no joints: the ground test and the contacts alone.
class vehicleTruckBody : public VehicleGame {
protected:
    // Together these give an acceleration of 10, or 0.2 of speed in one step of 0.02 s.
    static constexpr float kMass = 100, kDownForce = 1000;
    // Builds the body at the given pose with gravity and drag off, so in a single step the down
    // force alone changes its velocity. The marker lies off the origin on two axes, which keeps
    // the two possible centres of mass apart.
    MonsterTruckController& bareTruck(const Vector3& at, const rut::Quaternion& rot) {
        rut::SceneObject& o = rut::SceneObject::create("Body");
        o.setLayer(kCarLayer);
        o.transform().setPositionAndRotation(at, rot);
        rut::SceneObject& marker = rut::SceneObject::create("CenterOfMass", &o.transform());
        marker.transform().setLocalPosition({0, -0.4f, 0.2f});
        // An offset collider: the body's own centre of mass would sit away from its origin.
        o.addComponent<rut::BoxCollider>().setCenter({0, 0.3f, 0});
        auto& rb = o.addComponent<rut::Rigidbody>();
        rb.setMass(kMass);
        rb.setDrag(0);
        rb.setUseGravity(false);
        auto& t = o.addComponent<MonsterTruckController>();
        t.downForce = kDownForce;
        t.Raydistance = 1.5f;
        // Layers 0 and 8 count as ground. The cases below use layer 5 for a floor that does not.
        t.drivable = rut::LayerMask::of({0, 8});
        t.centerOfMass = rut::Ref<rut::Transform>(&marker.transform());
        return t;
    }
    static rut::SceneObject& slab(const Vector3& at, const Vector3& size, int layer) {
        rut::SceneObject& g = rut::SceneObject::create("Slab");
        g.setLayer(layer);
        g.transform().setPosition(at);
        g.addComponent<rut::BoxCollider>().setSize(size);
        return g;
    }
};

TEST_F(vehicleTruckBody, DownForceOnlyWhileTheRayAlongTheBodysOwnDownHitsDrivableGround) {
    const auto upright = rut::Quaternion::identity();
    const auto onItsSide = rut::Quaternion::euler(0, 0, 90);
    struct Case {
        const char* name;
        rut::Quaternion rot;
        int floorLayer;
        bool wallAtItsDown;
        bool pushed;
    };
    // The ray is 1.5 long and each surface is 1 away, so distance never decides; only layer and
    // direction do. The case on its side over layer 0 has good ground below it, but the ray points
    // sideways and misses.
    for (const Case c : {Case{"upright over drivable ground", upright, 0, false, true},
                         Case{"upright over other ground", upright, 5, false, false},
                         Case{"upright over the other drivable layer", upright, 8, false, true},
                         Case{"on its side over drivable ground", onItsSide, 0, false, false},
                         Case{"on its side against a drivable wall", onItsSide, 5, true, true}}) {
        SCOPED_TRACE(c.name);
        rut::SceneObject& floor = slab({0, -1.5f, 0}, {20, 1, 20}, c.floorLayer);  // top 1 below the body
        // On its side the body's down is along world x: a wall 1 beyond its origin that way.
        rut::SceneObject* wall =
            c.wallAtItsDown ? &slab(c.rot * Vector3{0, -1.5f, 0}, {1, 20, 20}, 0) : nullptr;
        MonsterTruckController& t = bareTruck(Vector3::zero(), c.rot);
        // The objects were only just placed, and grounded() is asked before any step has run. The
        // sync makes the ray see their current poses.
        rut::Physics::syncTransforms();
        EXPECT_EQ(t.grounded(), c.pushed);
        steps(1);
        // Always straight down in world space, whatever the tilt.
        expectNear(t.rb->velocity(), Vector3{0, c.pushed ? -kDownForce / kMass * kStep : 0, 0}, 1e-4f);
        // The next case reuses the same place, so a floor or wall left behind would be hit by its
        // ray.
        engine->destroyImmediate(t.object());
        engine->destroyImmediate(floor);
        if (wall) engine->destroyImmediate(*wall);
    }
}

TEST_F(vehicleTruckBody, CentreOfMassSitsAtTheMarkerWhileTouchingAndAtTheOriginWhenAnyContactEnds) {
    slab({0, -0.5f, 0}, {20, 1, 20}, 0);
    MonsterTruckController& t = bareTruck({0, 1.2f, 0}, rut::Quaternion::identity());
    expectNear(t.rb->centerOfMass(), Vector3::zero(), 1e-6f);
    t.rb->setUseGravity(true);
    // 60 steps are 1.2 s, time for the body to drop and settle.
    steps(60);
    ASSERT_LT(t.rb->velocity().magnitude(), 0.1f) << "the body should rest on the slab";
    expectNear(t.rb->centerOfMass(), {0, -0.4f, 0.2f}, 1e-6f);
    // A second touch ending moves it back although the slab still holds the body.
    rut::SceneObject& box = slab({0.74f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 0);
    steps(3);
    expectNear(t.rb->centerOfMass(), {0, -0.4f, 0.2f}, 1e-6f);
    box.transform().setPosition({10, 10, 10});
    steps(3);
    // Three steps later the centre is still at the origin, so a contact that merely continues does
    // not bring the marker position back.
    expectNear(t.rb->centerOfMass(), Vector3::zero(), 1e-6f);
}

TEST_F(vehicleTruck, ResetVehicleRightsAndLiftsQuitEndsAndResetSceneReloadsTheActiveScene) {
    launch();
    frames(10);
    ASSERT_EQ(engine->activeScene().name(), "Level1");
    rut::SceneObject& o = rut::SceneObject::create("Wreck");
    o.transform().setPositionAndRotation({2, 3, 4}, rut::Quaternion::euler(80, 10, 170));
    auto& r = o.addComponent<ResetVehicle>();
    r.resetVehicle();
    // Only y changes, by +1.
    expectNear(o.transform().position(), {2, 4, 4}, 1e-5f);
    expectNear(o.transform().rotation() * Vector3::up(), Vector3::up(), 1e-5f);
    // The heading is lost too: the 10 degrees of yaw are gone and the object faces world forward.
    expectNear(o.transform().rotation() * Vector3::forward(), Vector3::forward(), 1e-5f);
    EXPECT_FALSE(engine->quitRequested());
    r.Quit();
    EXPECT_TRUE(engine->quitRequested());
    // This reference turns false once the level is destroyed, which tells a real reload from the
    // same scene simply staying active.
    rut::Ref<Level> before(MainManager::instance->currentLevel);
    r.ResetScene();
    frames(2);
    EXPECT_EQ(engine->activeScene().name(), "Level1");
    EXPECT_FALSE(before) << "the old level scene should be gone";
    EXPECT_TRUE(engine->findObjectOfType<Level>());
}

// The spinning test rig: a torque scaled by the step time, applied as a continuous torque.
class vehicleTestRig : public VehicleGame, public testing::WithParamInterface<int> {};

TEST_P(vehicleTestRig, SpinsItsWheelsAboutXAgainstItsForward) {
    rut::SceneObject& w = rut::SceneObject::create("Wheel");
    w.addComponent<rut::SphereCollider>().setRadius(0.5f);
    auto& rb = w.addComponent<rut::Rigidbody>();
    rb.setUseGravity(false);
    rb.setAngularDrag(0);
    auto& rig = rut::SceneObject::create("Rig").addComponent<test>();
    rig.frontwheels = {rut::Ref<rut::Rigidbody>(&rb)};
    rig.torque = 0.5f;
    rig.forward = GetParam();
    steps(1);
    // The step time comes in twice, once in the rig's own torque and once when the physics turns
    // torque into speed. For forward 1 the torque is 0.5 * -1000 * 0.02 = -10, and the spin is -10
    // * 0.02 divided by the inertia.
    const float torque = 0.5f * -1000 * static_cast<float>(GetParam()) * kStep;
    EXPECT_NEAR(rb.angularVelocity().x, torque * kStep / rb.inertiaTensor().x, 1e-3f);
    EXPECT_NEAR(rb.angularVelocity().y, 0, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(vehicle, vehicleTestRig, testing::Values(1, -1),
                         [](const auto& info) { return info.param > 0 ? "Forward" : "Reverse"; });

}  // namespace
}  // namespace vehicletest
