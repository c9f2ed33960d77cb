/*
 * Builds hinges, configurable joints and spring joints, loads or drives them for a number of 0.02
 * s steps, and compares the settled angle, speed or position with a value worked out by hand.
 * Joints without a connected body hold their object to the world. Hinge angles and speeds are in
 * degrees, while a Rigidbody's angular velocity is in radians. Most loops destroy their objects
 * and step once before the next case, so that leftovers do not collide with it. The last test
 * combines the joints into a driving truck.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/physics/Physics.h"

namespace rut::test {
namespace {

// Helpers for hinge tests. Both return references to things the engine owns, which end when the
// object is destroyed.
class physicsJoint : public PhysicsTest {
protected:
    // A body pinned to the world by a hinge through `anchor` (local) about `axis`.
    HingeJoint& worldHinge(SceneObject& o, const Vector3& anchor, const Vector3& axis) {
        // No connected body is set, so the hinge's other end is the world and the pivot stays
        // where the anchor is now.
        HingeJoint& h = o.addComponent<HingeJoint>();
        h.setAnchor(anchor);
        h.setAxis(axis);
        return h;
    }
    // A wheel-like body turning freely about x through its centre, nothing else acting on it.
    SceneObject& wheel(const std::string& name, float z = 0) {
        SceneObject& o = sphere(name, {0, 0, z});
        body(o).setUseGravity(false);
        // Drag would bleed off spin and blur the speeds that the motor tests compare.
        body(o).setAngularDrag(0);
        return o;
    }
};

TEST_F(physicsJoint, HingeLimitsHoldUnderHeavyLoad) {
    struct Case {
        float min, max;
        // The limit the load presses against, in degrees.
        float expected;  // the bar hangs down, turning negatively about z
    };
    // In the first two cases the load turns the bar down onto its lower limit. The third range
    // excludes the starting angle of 0, so the joint must first bring the bar in. At -100 it is
    // past straight down, where the load pulls it back toward -90, so it leans on the upper limit.
    for (const Case c : {Case{-20, 20, -20}, Case{-45, 10, -45}, Case{-120, -100, -100}}) {
        SCOPED_TRACE(c.min);
        SceneObject& bar = box("Bar", {1, 0, 0}, 10, {2, 0.2f, 0.2f});
        HingeJoint& h = worldHinge(bar, {-1, 0, 0}, {0, 0, 1});
        h.setUseLimits(true);
        h.setLimits({c.min, c.max, 0});
        for (int i = 0; i < 150; ++i) {
            // A force acts for one step only, so it is renewed, at the bar's far end wherever that
            // has moved. 2000 N on a 2 m arm is 4000 N m at the start, against about 98 from the
            // bar's own weight.
            body(bar).addForceAtPosition({0, -2000, 0}, bar.transform().transformPoint({1, 0, 0}));
            step();
        }
        EXPECT_NEAR(h.angle(), c.expected, 1.5f);
        // The pivot stays put.
        expectNear(bar.transform().transformPoint({-1, 0, 0}), Vector3::zero(), 0.02f);
        destroy(bar);
        step();
    }
}

TEST_F(physicsJoint, HingeAngleIsTheTurnAboutTheAxis) {
    SceneObject& o = wheel("Wheel");
    HingeJoint& h = worldHinge(o, Vector3::zero(), {0, 0, 1});
    step();
    EXPECT_NEAR(h.angle(), 0, 1e-3f);
    body(o).setRotation(Quaternion::angleAxis(25, {0, 0, 1}));
    // Read without a step in between: the angle follows from the current rotation, not from the
    // last simulated one.
    EXPECT_NEAR(h.angle(), 25, 1e-2f);
    body(o).setAngularVelocity({0, 0, 1});
    // One radian per second comes back as about 57.3 degrees per second.
    EXPECT_NEAR(h.velocity(), Mathf::Rad2Deg, 1e-2f);
}

TEST_F(physicsJoint, HingeMotorReachesItsTargetVelocity) {
    struct Case {
        float target, force;
    };
    for (const Case c : {Case{180, 10}, Case{-360, 50}, Case{720, 200}}) {
        SCOPED_TRACE(c.target);
        SceneObject& o = wheel("Wheel");
        HingeJoint& h = worldHinge(o, Vector3::zero(), {1, 0, 0});
        h.setUseMotor(true);
        // Target speed in degrees per second, greatest torque, and whether the wheel may run
        // faster than the target.
        h.setMotor({c.target, c.force, false});
        step(50);
        EXPECT_NEAR(h.velocity(), c.target, std::fabs(c.target) * 0.02f);
        // The body itself must turn at that speed and in that direction, not just the joint's own
        // reading.
        EXPECT_NEAR(body(o).angularVelocity().x * Mathf::Rad2Deg, c.target, std::fabs(c.target) * 0.02f);
        destroy(o);
        step();
    }
}

TEST_F(physicsJoint, MotorForceLimitsTheSpinUp) {
    SceneObject& o = wheel("Wheel");
    HingeJoint& h = worldHinge(o, Vector3::zero(), {1, 0, 0});
    h.setUseMotor(true);
    // The target is far out of reach, so the torque limit alone sets the speed.
    h.setMotor({10000, 0.1f, false});
    step(10);
    // torque / inertia * time
    const float inertia = body(o).inertiaTensor().x;
    // Ten steps are 0.2 s. With an inertia of 0.1, for example, this gives 0.1 / 0.1 * 0.2 = 0.2
    // radians per second, about 11.5 degrees.
    EXPECT_NEAR(h.velocity(), 0.1f / inertia * 0.2f * Mathf::Rad2Deg, 1.0f);
}

TEST_F(physicsJoint, FreeSpinMotorNeverBrakes) {
    for (bool freeSpin : {true, false}) {
        SCOPED_TRACE(freeSpin);
        SceneObject& o = wheel("Wheel");
        HingeJoint& h = worldHinge(o, Vector3::zero(), {1, 0, 0});
        step();
        body(o).setAngularVelocity({360 * Mathf::Deg2Rad, 0, 0});
        h.setUseMotor(true);
        // The wheel already turns at four times the target. A free-spinning motor only adds speed
        // and leaves it at 360; the other one brakes it to 90.
        h.setMotor({90, 50, freeSpin});
        step(25);
        EXPECT_NEAR(h.velocity(), freeSpin ? 360 : 90, 2);
        destroy(o);
        step();
    }
}

TEST_F(physicsJoint, HingeSpringReturnsToItsTargetAngle) {
    for (float target : {30.0f, -60.0f}) {
        SCOPED_TRACE(target);
        SceneObject& o = box("Door", {0, 0, 0});
        body(o).setUseGravity(false);
        HingeJoint& h = worldHinge(o, Vector3::zero(), {0, 1, 0});
        h.setUseSpring(true);
        // Stiffness, damping and target angle. Gravity is off and the pivot is at the centre, so
        // nothing but this spring turns the door.
        h.setSpring({50, 5, target});
        step(100);
        EXPECT_NEAR(h.angle(), target, 0.5f);
        // Near zero speed shows that the door has come to rest at the target and is not just
        // swinging past it.
        EXPECT_NEAR(h.velocity(), 0, 1);
        destroy(o);
        step();
    }
}

TEST_F(physicsJoint, SettingsRewrittenEachStepApplyAtOnce) {
    SceneObject& o = wheel("Wheel");
    HingeJoint& h = worldHinge(o, Vector3::zero(), {1, 0, 0});
    h.setUseMotor(true);
    for (int i = 0; i < 40; ++i) {
        // The same values are written every step, as a vehicle controller would; that must not
        // restart the joint or cost it speed.
        h.setMotor({180, 20, false});
        step();
    }
    EXPECT_NEAR(h.velocity(), 180, 3);
    for (int i = 0; i < 40; ++i) {
        // Reversing the target has to take effect on the running joint, without rebuilding the
        // object.
        h.setMotor({-90, 20, false});
        step();
    }
    EXPECT_NEAR(h.velocity(), -90, 3);
    h.setUseMotor(false);
    h.setUseLimits(true);
    // After 0.8 s at 180 and 0.8 s at -90 the wheel stands near 144 - 72 = 72 degrees, well
    // outside the new range, so the limit has to bring it back and not only stop it there. The
    // checks below allow one degree of give.
    h.setLimits({-5, 5, 0});
    step(40);
    EXPECT_GE(h.angle(), -6);
    EXPECT_LE(h.angle(), 6);
}

class physicsConfigurableJoint : public physicsJoint {
protected:
    // A body whose joint lets it move only along the frame's y axis (world up).
    ConfigurableJoint& strut(SceneObject& o) {
        // Everything but the Y motion is locked here; that one is left for the caller to set.
        // Tests may also unlock a single axis again afterwards, as the turning drive does.
        ConfigurableJoint& j = o.addComponent<ConfigurableJoint>();
        j.setAxis({1, 0, 0});
        // With x as the main axis this lines the joint's frame up with the world, so position().y
        // is a height.
        j.setSecondaryAxis({0, 1, 0});
        j.setXMotion(ConfigurableJointMotion::Locked);
        j.setZMotion(ConfigurableJointMotion::Locked);
        j.setAngularXMotion(ConfigurableJointMotion::Locked);
        j.setAngularYMotion(ConfigurableJointMotion::Locked);
        j.setAngularZMotion(ConfigurableJointMotion::Locked);
        return j;
    }
};

TEST_F(physicsConfigurableJoint, YDriveActsAsASpring) {
    struct Case {
        const char* name;
        float spring, damper, maxForce, limit;
        float expectedY;
    };
    const float mass = 2;
    // The weight is 2 * 9.81 = 19.62 N. A spring of 200 sags by 19.62 / 200 = 0.098 and one of
    // 2000 by a tenth of that, both far from their limit of 10. A drive capped at 10 N cannot
    // carry the weight, so the body sinks to the limit at 0.5. The cap of 1e30 amounts to none.
    const Case cases[] = {
        {"settles where the spring carries the weight", 200, 20, 1e30f, 10, -mass * 9.81f / 200},
        {"stiffer spring sags less", 2000, 100, 1e30f, 10, -mass * 9.81f / 2000},
        {"a capped drive gives way to the limit", 200, 20, 10, 0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = box("Hanging", {0, 0, 0}, mass);
        ConfigurableJoint& j = strut(o);
        j.setYMotion(ConfigurableJointMotion::Limited);
        j.setLinearLimit({c.limit, 0});
        j.setYDrive({c.spring, c.damper, c.maxForce});
        step(150);
        // The fixed part of the tolerance matters for the stiff spring, where 2 percent of 0.0098
        // would be next to nothing.
        EXPECT_NEAR(j.position().y, c.expectedY, 0.003f + std::fabs(c.expectedY) * 0.02f);
        EXPECT_NEAR(o.transform().position().y, c.expectedY, 0.005f + std::fabs(c.expectedY) * 0.02f);
        EXPECT_NEAR(o.transform().position().x, 0, 1e-3f);
        destroy(o);
        step();
    }
}

TEST_F(physicsConfigurableJoint, DrivesPullTowardTheirTargets) {
    SceneObject& o = box("Slider", {0, 0, 0});
    body(o).setUseGravity(false);
    ConfigurableJoint& j = strut(o);
    j.setYMotion(ConfigurableJointMotion::Free);
    j.setYDrive({100, 20, 1e30f});
    // The target is where the body should go, measured from its starting place, so a positive y
    // moves it up. With gravity off there is no sag to allow for.
    j.setTargetPosition({0, 0.5f, 0});
    step(100);
    EXPECT_NEAR(j.position().y, 0.5f, 0.01f);

    // Placed 5 m aside so that it cannot touch the slider, which is still in the scene.
    SceneObject& r = box("Turner", {5, 0, 0});
    body(r).setUseGravity(false);
    ConfigurableJoint& k = strut(r);
    k.setAngularXMotion(ConfigurableJointMotion::Free);
    k.setAngularXDrive({50, 5, 1e30f});
    k.setTargetRotation(Quaternion::angleAxis(40, {1, 0, 0}));
    step(100);
    // The angle has the same sign as the target rotation; a drive that took the target as its
    // inverse would end at -40.
    EXPECT_NEAR(k.angleX(), 40, 0.5f);
}

TEST_F(physicsConfigurableJoint, LockedAndLimitedAxesHold) {
    SceneObject& o = box("Strut", {0, 0, 0}, 5);
    ConfigurableJoint& j = strut(o);
    j.setYMotion(ConfigurableJointMotion::Limited);
    j.setLinearLimit({0.2f, 0});
    for (int i = 0; i < 100; ++i) {
        // Sideways force and a twist are renewed every step to strain the locked axes while
        // gravity pulls along the limited one.
        body(o).addForce({300, 0, 300});
        body(o).addTorque({0, 50, 0});
        step();
    }
    // No drive holds the body up, so it hangs on the lower end of its 0.2 m travel, with x and z
    // unmoved.
    expectNear(j.position(), {0, -0.2f, 0}, 0.02f);
    EXPECT_LT(Quaternion::angle(o.transform().rotation(), Quaternion::identity()), 1.0f);
}

TEST_F(physicsJoint, SpringJointHoldsTheAnchorsWithinItsDistances) {
    struct Case {
        float minDistance, maxDistance;
    };
    const float spring = 500, mass = 1;
    for (const Case c : {Case{0, 0}, Case{0, 0.5f}}) {
        SCOPED_TRACE(c.maxDistance);
        SceneObject& o = box("Weight", {0, 0, 0}, mass);
        SpringJoint& s = o.addComponent<SpringJoint>();
        // The anchor is at the top of the box, so the box hangs straight below its fixed point
        // instead of tipping.
        s.setAnchor({0, 0.5f, 0});
        s.setSpring(spring);
        s.setDamper(20);
        s.setMinDistance(c.minDistance);
        s.setMaxDistance(c.maxDistance);
        step(200);
        // The spring pulls only beyond the greatest distance and then stretches by 9.81 / 500 =
        // 0.0196, so the cases settle at about 0.02 and 0.52.
        EXPECT_NEAR(s.currentDistance(), c.maxDistance + mass * 9.81f / spring, 0.005f);
        destroy(o);
        step();
    }
}

TEST_F(physicsJoint, JointsBetweenBodiesGoWithEitherBody) {
    for (bool destroyConnected : {true, false}) {
        SCOPED_TRACE(destroyConnected);
        SceneObject& base = box("Base", {0, 0, 0}, 5);
        SceneObject& arm = box("Arm", {1, 0, 0}, 1);
        HingeJoint& h = arm.addComponent<HingeJoint>();
        h.setConnectedBody(&body(base));
        // The arm's left end, at world x = 0.5 when the joint is made, which is also the right
        // face of the base.
        h.setAnchor({-0.5f, 0, 0});
        h.setAxis({0, 0, 1});
        step(5);
        EXPECT_EQ(world.activeJointCount(), 1u);
        EXPECT_TRUE(h.isBuilt());
        // The two fall together, the arm swinging about the base.
        EXPECT_NEAR(Vector3::distance(arm.transform().transformPoint({-0.5f, 0, 0}),
                                      base.transform().transformPoint({0.5f, 0, 0})),
                    0, 0.01f);
        engine.destroyImmediate(destroyConnected ? base : arm);
        // Checked before any step: the joint has to leave the simulation together with the body,
        // not a frame later.
        EXPECT_EQ(world.activeJointCount(), 0u);
        step(5);
        if (destroyConnected) {
            // The hinge component lives on the arm and outlasts the base, but is no longer built.
            // In the other case it went with the arm, so h must not be touched there.
            EXPECT_FALSE(h.isBuilt());
            engine.destroyImmediate(arm);
        } else {
            engine.destroyImmediate(base);
        }
        EXPECT_EQ(world.bodyCount(), 0u);
    }
}

TEST_F(physicsJoint, LinkedBodiesDoNotCollideUnlessAsked) {
    for (bool enable : {false, true}) {
        SCOPED_TRACE(enable);
        SceneObject& a = box("A", {0, 0, 0});
        // Overlaps the first box by half its width. With gravity off, that overlap is the only
        // thing that could produce an event.
        SceneObject& b = box("B", {0.5f, 0, 0});
        body(a).setUseGravity(false);
        body(b).setUseGravity(false);
        body(a).setIsKinematic(true);
        ConfigurableJoint& j = b.addComponent<ConfigurableJoint>();
        j.setConnectedBody(&body(a));
        j.setEnableCollision(enable);
        ContactLog& log = b.addComponent<ContactLog>();
        step(5);
        // Quiet with the collision off, at least one event with it on.
        EXPECT_EQ(log.events.empty(), !enable);
        destroy(a);
        destroy(b);
        step();
    }
}

// The rig the design describes: a body on four struts (configurable joints with a Y drive),
// steering knuckles on hinges and motorised wheel hinges, all on layer 9 with 9 against 9 off.
class physicsTruck : public PhysicsTest {
protected:
    // Plain pointers into the engine's scene, usable only while the engine that was current in
    // build() lives. Entries with the same index in the three lists belong to the same corner.
    struct Rig {
        SceneObject* body = nullptr;
        std::vector<SceneObject*> struts, wheels;
        std::vector<HingeJoint*> motors;
    };

    Rig build() {
        // Strut, knuckle and wheel of a corner share one position, so without this their spheres
        // would push each other apart.
        Physics::ignoreLayerCollision(9, 9);
        Rig r;
        const auto part = [](const char* name, const Vector3& p, float mass) -> SceneObject& {
            SceneObject& o = SceneObject::create(name);
            o.setLayer(9);
            o.transform().setPosition(p);
            o.addComponent<Rigidbody>().setMass(mass);
            return o;
        };
        // The chassis puts about 220 * 9.81 / 4 = 540 N on each strut, which a spring of 26000
        // carries with some 2 cm of sag.
        r.body = &part("Body", {0, 1.25f, 0}, 220);
        auto& shell = r.body->addComponent<BoxCollider>();
        shell.setCenter({0, 0.1f, 0});
        shell.setSize({1.7f, 0.7f, 3.3f});
        Rigidbody& chassis = body(*r.body);
        for (int i = 0; i < 4; ++i) {
            // The lowest bit of i picks the side and i < 2 the front pair, with forward along +z.
            const Vector3 p{i % 2 ? 1.05f : -1.05f, 0.62f, i < 2 ? 1.35f : -1.35f};
            SceneObject& strut = part("Strut", p, 22);
            strut.addComponent<SphereCollider>().setRadius(0.12f);
            auto& s = strut.addComponent<ConfigurableJoint>();
            s.setConnectedBody(&chassis);
            // Locks all but the Y motion, so the strut can only slide up and down relative to the
            // chassis.
            for (auto set : {&ConfigurableJoint::setXMotion, &ConfigurableJoint::setZMotion,
                             &ConfigurableJoint::setAngularXMotion, &ConfigurableJoint::setAngularYMotion,
                             &ConfigurableJoint::setAngularZMotion})
                (s.*set)(ConfigurableJointMotion::Locked);
            s.setYMotion(ConfigurableJointMotion::Limited);
            s.setLinearLimit({0.28f, 0});
            s.setYDrive({26000, 1600, 1e30f});
            SceneObject& knuckle = part("Knuckle", p, 22);
            knuckle.addComponent<SphereCollider>().setRadius(0.12f);
            auto& k = knuckle.addComponent<HingeJoint>();
            // The chain runs chassis, strut, knuckle, wheel; each joint sits on the outer part and
            // connects to the one before it.
            k.setConnectedBody(&body(strut));
            k.setAxis({0, 1, 0});
            k.setUseLimits(true);
            k.setLimits({-35, 35, 0});
            k.setUseSpring(true);
            // The spring pulls toward 0 and keeps the wheels pointing straight ahead, as nothing
            // steers them here.
            k.setSpring({9000, 400, 0});
            SceneObject& wheel = part("Wheel", p, 34);
            wheel.addComponent<SphereCollider>().setRadius(0.55f);
            wheel.getComponent<SphereCollider>()->setMaterial({1.4f, 0});
            body(wheel).setCollisionDetectionMode(CollisionDetectionMode::Continuous);
            auto& w = wheel.addComponent<HingeJoint>();
            w.setConnectedBody(&body(knuckle));
            w.setAxis({1, 0, 0});
            // Switched on here, but the test sets speed and torque only once the truck has
            // settled.
            w.setUseMotor(true);
            r.struts.push_back(&strut);
            r.wheels.push_back(&wheel);
            r.motors.push_back(&w);
        }
        return r;
    }
    // The greatest gap between a wheel and its strut. Both start at the same point and the joints
    // between them allow only turning, so any distance is drift in the joints.
    static float spread(const Rig& r) {
        float worst = 0;
        for (size_t i = 0; i < r.wheels.size(); ++i)
            worst = std::max(worst, Vector3::distance(r.wheels[i]->transform().position(),
                                                      r.struts[i]->transform().position()));
        return worst;
    }
};

TEST_F(physicsTruck, HoldsTogetherReachesTopSpeedAndClimbs) {
    struct Case {
        float slope;
        float minSpeed;  // along the slope after four seconds of driving
    };
    for (const Case c : {Case{0, 4.4f}, Case{25, 2.5f}}) {
        SCOPED_TRACE(c.slope);
        // Each slope gets its own engine, and the rig goes with it, so there is nothing to destroy
        // between cases.
        Engine fresh;
        fresh.addSystem<PhysicsWorld>();
        // Low enough that the truck starts above the slope.
        SceneObject& g = ground(-1.5f, "Slope");
        g.transform().setRotation(Quaternion::euler(-c.slope, 0, 0));
        g.getComponent<BoxCollider>()->setSize({40, 1, 400});
        const Rig rig = build();
        for (int i = 0; i < 250; ++i) {
            // One second to settle, then 200 steps, or four seconds, of driving. Four wheels with
            // a torque of 600 can push with 4 * 600 / 0.55 = about 4360 N, against some 2200 N of
            // the 532 kg truck's weight along the 25 degree slope.
            if (i == 50)
                for (HingeJoint* m : rig.motors) m->setMotor({480, 600, false});
            fresh.frame(kStep);
            // Checked at every step, since a joint that gives way for a moment could have closed
            // again by the end.
            ASSERT_LT(spread(rig), 0.05f) << "at step " << i;
        }
        const Vector3 uphill = Quaternion::euler(-c.slope, 0, 0) * Vector3::forward();
        // 480 degrees per second on 0.55 m wheels.
        EXPECT_GT(Vector3::dot(body(*rig.body).velocity(), uphill), c.minSpeed);
        // Rolling without slip gives 8.38 * 0.55 = 4.6 m/s; 5 percent more is allowed, so being
        // flung about by the joints would fail.
        EXPECT_LT(body(*rig.body).velocity().magnitude(), 8.38f * 0.55f * 1.05f);
        // On the 25 degree slope an upright truck has 0.91 here; below 0.8 it leans by more than
        // about 37 degrees.
        EXPECT_GT(rig.body->transform().up().y, 0.8f);
    }
}

}  // namespace
}  // namespace rut::test
