/*
 * Checks how bodies move: gravity, drag, forces, torques, constraints, kinematic motion,
 * teleports, and sleep. Most tests build a body with the fixture's helpers, set it up, run a known
 * number of 0.02 second steps, and compare the result with a value worked out by hand. State set
 * before a step takes part in that step, so the order of setters and step() calls matters. Tests
 * that need a world of their own create a second engine, which then receives the objects built
 * after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace rut::test {
namespace {

using physicsRigidbody = PhysicsTest;

TEST_F(physicsRigidbody, FallsUnderGravityAsIntegrated) {
    SceneObject& o = box("Box", {0, 10, 0});
    const int n = 50;
    step(n);
    // One semi-implicit Euler step per fixed step: velocity first, then position.
    const float g = 9.81f, dt = kStep;
    EXPECT_NEAR(body(o).velocity().y, -g * dt * n, 1e-3f);
    // Step k moves the box by g * dt * dt * k, and the sum of 1 to 50 is 1275, so it drops about
    // 5.003.
    EXPECT_NEAR(o.transform().position().y, 10 - g * dt * dt * n * (n + 1) / 2, 1e-3f);
    // The exact fall over one second is 4.905. Stepping overshoots it by about 0.098, which is why
    // this tolerance is as wide as 0.12.
    EXPECT_NEAR(o.transform().position().y, 10 - 0.5f * g * 1.0f, 0.12f);
}

TEST_F(physicsRigidbody, RestsOnAStaticBoxWithoutJitterAndFallsAsleep) {
    ground();
    SceneObject& o = box("Box", {0, 2, 0});
    // Three seconds let the box land and settle before its height is sampled.
    step(150);
    // The limits start far outside the possible heights, so the first sample replaces both.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 50; ++i) {
        step();
        lo = std::min(lo, o.transform().position().y);
        hi = std::max(hi, o.transform().position().y);
    }
    EXPECT_NEAR(lo, 0.5f, 0.02f);
    EXPECT_LT(hi - lo, 1e-3f);
    EXPECT_LT(Quaternion::angle(o.transform().rotation(), Quaternion::identity()), 0.5f);
    step(150);
    EXPECT_TRUE(body(o).isSleeping());
    body(o).addForce({0, 500, 0});
    // The force must wake the body at once, before a step runs, or the push would be lost on a
    // sleeping body.
    EXPECT_FALSE(body(o).isSleeping());
    step();
    // A force of 500 on mass 1 for one step adds 10 to the speed, and gravity takes off about 0.2,
    // so the box rises by nearly 0.2.
    EXPECT_GT(o.transform().position().y, 0.51f);
}

// Each step divides the velocity by 1 + dt * drag. With drag 0.5 that is 1.01, so after 25 steps a
// speed of 3 is about 2.34. With drag 100 it is 3, and the speed shrinks without changing sign,
// where multiplying by 1 - dt * drag would give -1 and flip it forever.
TEST_F(physicsRigidbody, DragScalesVelocityEachStep) {
    for (float drag : {0.0f, 0.5f, 2.0f, 10.0f, 100.0f}) {
        SCOPED_TRACE(drag);
        SceneObject& o = box("Box" + std::to_string(drag), {0, 0, drag * 10});
        Rigidbody& rb = body(o);
        rb.setUseGravity(false);
        rb.setDrag(drag);
        rb.setAngularDrag(drag);
        rb.setVelocity({3, 0, 0});
        rb.setAngularVelocity({0, 2, 0});
        const int n = 25;
        step(n);
        const double f = std::pow(1.0 / (1.0 + kStep * drag), n);
        EXPECT_NEAR(rb.velocity().x, 3 * f, 1e-4 * 3);
        EXPECT_NEAR(rb.angularVelocity().y, 2 * f, 1e-4 * 2);
        destroy(o);
        step();
    }
}

// The divisor here is 600001, so a speed of 10 drops to about 0.000017 in the first step. Forces
// added in the loop have to be damped in the step that applies them: an undamped push of 100 would
// move the box 0.04 in one step, far over the tolerance of 0.001.
TEST_F(physicsRigidbody, HugeDragHoldsABodyStillAndStaysFinite) {
    SceneObject& o = box("Box", {0, 5, 0});
    Rigidbody& rb = body(o);
    rb.setDrag(3e7f);
    rb.setAngularDrag(3e7f);
    rb.setVelocity({10, 5, 0});
    rb.setAngularVelocity({3, 0, 0});
    for (int i = 0; i < 100; ++i) {
        rb.addForce({100, 0, 0});
        rb.addTorque({0, 50, 0});
        step();
    }
    EXPECT_TRUE(finite(rb.velocity()));
    EXPECT_TRUE(finite(rb.angularVelocity()));
    EXPECT_TRUE(finite(o.transform().position()));
    expectNear(o.transform().position(), {0, 5, 0}, 1e-3f);
    EXPECT_LT(Quaternion::angle(o.transform().rotation(), Quaternion::identity()), 0.1f);
}

// One constraint to try: push acts once before the steps, and check reads the body and its object
// after them.
struct FreezeCase {
    const char* name;
    RigidbodyConstraints constraints;
    std::function<void(Rigidbody&)> push;
    std::function<void(const Rigidbody&, const SceneObject&)> check;
};

TEST_F(physicsRigidbody, FreezeConstraintsHoldTheirAxes) {
    const FreezeCase cases[] = {
        {"position y against gravity", RigidbodyConstraints::FreezePositionY, [](Rigidbody&) {},
         [](const Rigidbody&, const SceneObject& o) { EXPECT_NEAR(o.transform().position().y, 3, 1e-5f); }},
        {"position x only", RigidbodyConstraints::FreezePositionX,
         [](Rigidbody& rb) {
             // The same speed goes to a frozen and a free axis. In 25 steps the free one travels
             // about 2.5, which shows that the constraint holds x alone.
             rb.setVelocity({5, 0, 5});
         },
         [](const Rigidbody&, const SceneObject& o) {
             EXPECT_NEAR(o.transform().position().x, 0, 1e-5f);
             EXPECT_GT(o.transform().position().z, 1);
         }},
        {"all rotation", RigidbodyConstraints::FreezeRotation,
         [](Rigidbody& rb) {
             rb.addTorque({40, 40, 40}, ForceMode::Impulse);
         },
         [](const Rigidbody& rb, const SceneObject& o) {
             expectNear(rb.angularVelocity(), Vector3::zero(), 1e-6f);
             EXPECT_LT(Quaternion::angle(o.transform().rotation(), Quaternion::identity()), 1e-3f);
         }},
        {"rotation y only", RigidbodyConstraints::FreezeRotationY,
         [](Rigidbody& rb) {
             // A velocity change ignores the inertia, so the free x axis gets a turn rate of about
             // 1, well over the 0.5 asked for below.
             rb.addTorque({1, 1, 0}, ForceMode::VelocityChange);
         },
         [](const Rigidbody& rb, const SceneObject&) {
             EXPECT_NEAR(rb.angularVelocity().y, 0, 1e-6f);
             EXPECT_GT(std::fabs(rb.angularVelocity().x), 0.5f);
         }},
    };
    for (const FreezeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = box(c.name, {0, 3, 0});
        Rigidbody& rb = body(o);
        rb.setConstraints(c.constraints);
        // Without angular drag, a turn that dies away can only be the work of the constraint.
        rb.setAngularDrag(0);
        c.push(rb);
        step(25);
        c.check(rb, o);
        destroy(o);
        step();
    }
}

// Runs the same push twice, once through movePosition and once by writing the transform, and
// expects the same result from both.
TEST_F(physicsRigidbody, KinematicBodiesFollowTheirTransformAndPushDynamicOnes) {
    const std::function<void(Rigidbody&, float)> drives[] = {
        [](Rigidbody& rb, float x) {
            rb.movePosition({x, 0.5f, 0});
        },
        [](Rigidbody& rb, float x) {
            rb.transform().setPosition({x, 0.5f, 0});
        },
    };
    for (size_t d = 0; d < std::size(drives); ++d) {
        SCOPED_TRACE(d);
        // A new engine for each way of driving keeps the first run's crate and pusher out of the
        // second.
        Engine fresh;
        PhysicsWorld& w = fresh.addSystem<PhysicsWorld>();
        (void)w;
        ground();
        SceneObject& pusher = box("Pusher", {-3, 0.5f, 0});
        body(pusher).setIsKinematic(true);
        SceneObject& crate = box("Crate", {0, 0.5f, 0});
        for (int i = 1; i <= 100; ++i) {
            // The pusher advances 0.04 each frame, from -3 to 1 after 100 frames.
            drives[d](body(pusher), -3 + 0.04f * static_cast<float>(i));
            fresh.frame(kStep);
        }
        EXPECT_NEAR(pusher.transform().position().x, 1, 1e-4f);
        // No one sets this velocity. It follows from the motion, 0.04 in 0.02 seconds, and is what
        // lets the pusher act on the crate as a moving body.
        EXPECT_NEAR(body(pusher).velocity().x, 2, 0.05f);
        // The crate started at 0, so reaching 1.4 means it was carried along. Boxes just touching
        // would put it at 2, and the lower limit leaves room for some overlap.
        EXPECT_GT(crate.transform().position().x, 1.4f);
    }
}

struct ForceCase {
    ForceMode mode;
    float mass;
    float expectedDv;
};

// With f = 8 and mass 4, the speed gained is 0.04 for Force, 0.16 for Acceleration, 2 for Impulse
// and 8 for VelocityChange. Force and Acceleration depend on the step length, and Force and
// Impulse on the mass.
TEST_F(physicsRigidbody, ForceModesScaleWithMassAndStep) {
    const float f = 8;
    const ForceCase cases[] = {
        {ForceMode::Force, 1, f * kStep},        {ForceMode::Force, 4, f / 4 * kStep},
        {ForceMode::Acceleration, 4, f * kStep}, {ForceMode::Impulse, 1, f},
        {ForceMode::Impulse, 4, f / 4},          {ForceMode::VelocityChange, 4, f},
    };
    int i = 0;
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(i);
        ++i;
        // The boxes stay in the world until the test ends, so they are set 10 apart to keep them
        // from touching.
        SceneObject& o = box("Box" + std::to_string(i), {0, 0, 10.0f * static_cast<float>(i)}, c.mass);
        Rigidbody& rb = body(o);
        rb.setUseGravity(false);
        rb.addForce({f, 0, 0}, c.mode);
        step();
        EXPECT_NEAR(rb.velocity().x, c.expectedDv, 1e-4f);
        // A continuous force lasts one step only.
        step();
        EXPECT_NEAR(rb.velocity().x, c.expectedDv, 1e-4f);
    }
}

TEST_F(physicsRigidbody, TorquesTurnThroughTheInertia) {
    SceneObject& o = sphere("Ball", {0, 0, 0}, 0.5f, 2);
    Rigidbody& rb = body(o);
    rb.setUseGravity(false);
    rb.setAngularDrag(0);
    // A solid sphere has 2/5 * m * r * r, here 0.2, so a turning impulse of 1 gives 5 radians per
    // second.
    const float inertia = 0.4f * 2 * 0.25f;
    EXPECT_NEAR(rb.inertiaTensor().y, inertia, 1e-4f);
    rb.addTorque({0, 1, 0}, ForceMode::Impulse);
    step();
    EXPECT_NEAR(rb.angularVelocity().y, 1 / inertia, 1e-3f);
    // Relative to the body as it has turned.
    const Vector3 spin = rb.angularVelocity() + rb.rotation() * Vector3(0, 0, 3);
    // One step at that rate has turned the body by about 0.1 radians, so its own z axis no longer
    // matches the world's. The expected spin is worked out before this step, from the rotation the
    // torque will use.
    rb.addRelativeTorque({0, 0, 3}, ForceMode::VelocityChange);
    step();
    expectNear(rb.angularVelocity(), spin, 1e-3f);

    SceneObject& other = sphere("Other", {5, 0, 0});
    body(other).setUseGravity(false);
    // The push toward +z lands at a distance of 1 on the +x side of the centre. The cross product
    // of arm and force points to -y, hence the negative turn below.
    body(other).addForceAtPosition({0, 0, 1}, {6, 0, 0}, ForceMode::Impulse);
    step();
    EXPECT_NEAR(body(other).velocity().z, 1, 1e-3f);
    EXPECT_LT(body(other).angularVelocity().y, -1);
}

// The first object gets its collider before its body, and the pair gets its body before its
// colliders, so the centre has to be right in both orders.
TEST_F(physicsRigidbody, CenterOfMassComesFromTheCollidersUnlessSet) {
    SceneObject& o = SceneObject::create("Offset");
    o.transform().setPosition({0, 5, 0});
    o.addComponent<BoxCollider>().setCenter({0, 1, 0});
    Rigidbody& rb = o.addComponent<Rigidbody>();
    expectNear(rb.centerOfMass(), {0, 1, 0}, 1e-5f);
    expectNear(rb.worldCenterOfMass(), {0, 6, 0}, 1e-5f);

    // Two unequal spheres: the centre sits toward the bigger by volume.
    SceneObject& pair = SceneObject::create("Pair");
    Rigidbody& pairBody = pair.addComponent<Rigidbody>();
    SceneObject& big = SceneObject::create("Big", &pair.transform());
    big.transform().setLocalPosition({1, 0, 0});
    big.addComponent<SphereCollider>().setRadius(0.5f);
    SceneObject& small = SceneObject::create("Small", &pair.transform());
    small.transform().setLocalPosition({-1, 0, 0});
    small.addComponent<SphereCollider>().setRadius(0.25f);
    // Volume goes with the cube of the radius, 0.125 against 0.015625. Weighted at +1 and -1, the
    // centre comes to about 0.78.
    EXPECT_NEAR(pairBody.centerOfMass().x, (0.125f - 0.015625f) / 0.140625f, 1e-4f);

    rb.setCenterOfMass({0, -1, 0});
    // No step has run yet, so the object is still at y = 5 and the centre is at 5 - 1 = 4.
    expectNear(rb.worldCenterOfMass(), {0, 4, 0}, 1e-5f);
    // A push through the centre of mass does not turn the body.
    rb.setUseGravity(false);
    rb.addForceAtPosition({10, 0, 0}, rb.worldCenterOfMass(), ForceMode::Impulse);
    step();
    expectNear(rb.angularVelocity(), Vector3::zero(), 1e-5f);
    EXPECT_GT(rb.velocity().x, 9);
    // Drops the value set by hand and goes back to the one from the collider.
    rb.resetCenterOfMass();
    expectNear(rb.centerOfMass(), {0, 1, 0}, 1e-5f);
}

TEST_F(physicsRigidbody, PositionAndTransformWritesTeleport) {
    ground();
    SceneObject& o = box("Box", {0, 0.5f, 0});
    step(10);
    body(o).setPosition({5, 5, 5});
    // The body and the transform must both show the new place at once, before a step runs.
    expectNear(body(o).position(), {5, 5, 5}, 1e-5f);
    expectNear(o.transform().position(), {5, 5, 5}, 1e-5f);
    step();
    EXPECT_NEAR(o.transform().position().x, 5, 1e-4f);
    // The box had been resting, and it has to start falling from its new place rather than stay
    // there asleep.
    EXPECT_LT(o.transform().position().y, 5);

    o.transform().setPosition({-3, 2, 0});
    o.transform().setRotation(Quaternion::euler(0, 45, 0));
    // Writes to the transform reach the body in this step. It falls only slightly in that time,
    // which the tolerance on y allows for.
    step();
    EXPECT_NEAR(o.transform().position().x, -3, 1e-3f);
    EXPECT_NEAR(o.transform().position().y, 2, 0.05f);
    EXPECT_NEAR(body(o).rotation().eulerAngles().y, 45, 0.1f);

    body(o).setRotation(Quaternion::euler(0, 90, 0));
    // The other direction needs no step: turning the body shows in the transform at once.
    EXPECT_NEAR(o.transform().eulerAngles().y, 90, 0.01f);
}

TEST_F(physicsRigidbody, SwitchingKinematicHoldsAndReleasesTheBody) {
    SceneObject& o = box("Box", {0, 5, 0});
    step(10);
    body(o).setIsKinematic(true);
    // Read before any further step, so the 20 steps below must not move the body at all.
    const float held = o.transform().position().y;
    step(20);
    EXPECT_NEAR(o.transform().position().y, held, 1e-5f);
    expectNear(body(o).velocity(), Vector3::zero(), 1e-5f);
    body(o).setIsKinematic(false);
    step(20);
    EXPECT_LT(o.transform().position().y, held - 0.5f);
    // The body restarts from rest when released. Twenty steps of gravity bring it to about -3.9
    // and drop it by about 0.82.
    EXPECT_LT(body(o).velocity().y, -3);
}

TEST_F(physicsRigidbody, AWorldAddedLaterTakesInTheObjectsAlreadyThere) {
    // This engine has no physics world while the ground and the box are being built.
    Engine fresh;
    ground();
    SceneObject& o = box("Box", {0, 2, 0});
    PhysicsWorld& late = fresh.addSystem<PhysicsWorld>();
    // Checked before any frame, so the world must take in existing objects as it is added: the box
    // is the one body, and the slab and the box are the two colliders.
    EXPECT_EQ(late.bodyCount(), 1u);
    EXPECT_EQ(late.colliderCount(), 2u);
    for (int i = 0; i < 100; ++i) fresh.frame(kStep);
    EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace rut::test
