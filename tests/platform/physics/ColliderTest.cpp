/*
 * Drops bodies onto static geometry and reads the height at which they come to rest, so a wrong
 * size, scale, offset or surface shows up as a wrong y. The fixture supplies the ground,
 * ready-made boxes and spheres, and step(n), which advances the simulation by n fixed steps of
 * 0.02 s. Colliders on an object with a Rigidbody, or on its children, move with that body; those
 * without one form static scenery. Shapes are set up before the first step, except where a test
 * changes or disables one later.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/physics/Physics.h"

namespace rut::test {
namespace {

using physicsCollider = PhysicsTest;

struct RestCase {
    const char* name;
    std::function<void(SceneObject&)> build;
    // Height of the object's origin at rest, which differs from the shape's centre when the
    // collider is offset.
    float restY;
};

TEST_F(physicsCollider, EachShapeRestsOnTheGroundAtItsSize) {
    ground();
    // The corners of a unit cube, handed over without triangle indices, so the shape comes from
    // the points alone.
    const std::vector<Vector3> cube = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                                       {0.5f, 0.5f, -0.5f},   {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                       {-0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, 0.5f}};
    const RestCase cases[] = {
        {"box",
         [](SceneObject& o) {
             o.addComponent<BoxCollider>().setSize({1, 2, 1});
         },
         1},
        {"sphere", [](SceneObject& o) { o.addComponent<SphereCollider>().setRadius(0.5f); }, 0.5f},
        {"upright capsule",
         [](SceneObject& o) {
             auto& c = o.addComponent<CapsuleCollider>();
             c.setRadius(0.3f);
             // The height includes both round caps: an upright capsule of height 2 rests with its
             // centre at 1.
             c.setHeight(2);
         },
         1},
        {"lying capsule",
         [](SceneObject& o) {
             auto& c = o.addComponent<CapsuleCollider>();
             c.setRadius(0.3f);
             c.setHeight(2);
             c.setDirection(CapsuleDirection::Z);
         },
         0.3f},
        {"convex mesh", [&](SceneObject& o) { o.addComponent<MeshCollider>().setMesh(cube, {}); }, 0.5f},
        {"scaled sphere",
         [](SceneObject& o) {
             // The object's scale multiplies the radius: 0.5 * 2 = 1, the expected rest height.
             o.transform().setLocalScale({2, 2, 2});
             o.addComponent<SphereCollider>().setRadius(0.5f);
         },
         1},
        {"offset box",
         [](SceneObject& o) {
             auto& b = o.addComponent<BoxCollider>();
             // The box spans 0.5 to 1.5 above the origin, so the origin ends 0.5 below the ground.
             b.setCenter({0, 1, 0});
         },
         -0.5f},
    };
    float x = -15;
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = SceneObject::create(c.name);
        // Earlier shapes stay in the scene, so each gets its own spot 4 m further on: -11, -7, up
        // to 13.
        o.transform().setPosition({x += 4, 3, 0});
        c.build(o);
        // Without this the upright capsule could topple and rest at its radius instead.
        o.addComponent<Rigidbody>().setConstraints(RigidbodyConstraints::FreezeRotation);
        step(120);
        EXPECT_NEAR(o.transform().position().y, c.restY, 0.02f);
    }
}

TEST_F(physicsCollider, ChildCollidersMakeOneCompoundBody) {
    ground();
    SceneObject& bell = SceneObject::create("Dumbbell");
    bell.transform().setPosition({0, 2, 0});
    Rigidbody& rb = bell.addComponent<Rigidbody>();
    std::vector<Collider*> ends;
    for (float x : {-1.0f, 1.0f}) {
        SceneObject& end = SceneObject::create(x < 0 ? "Left" : "Right", &bell.transform());
        end.transform().setLocalPosition({x, 0, 0});
        ends.push_back(&end.addComponent<SphereCollider>());
    }
    step(150);
    // Two spheres but one body: the children join the parent's, and the static ground is not
    // counted.
    EXPECT_EQ(world.bodyCount(), 1u);
    for (Collider* c : ends) EXPECT_EQ(c->attachedRigidbody(), &rb);
    EXPECT_NEAR(bell.transform().position().y, 0.5f, 0.02f);
    EXPECT_LT(Quaternion::angle(bell.transform().rotation(), Quaternion::identity()), 1.0f);
    // Without the body the colliders stay where they are, static.
    destroy(rb);
    step();
    for (Collider* c : ends) EXPECT_EQ(c->attachedRigidbody(), nullptr);
    const Vector3 before = bell.transform().position();
    step(20);
    expectNear(bell.transform().position(), before, 1e-6f);
}

TEST_F(physicsCollider, StaticScaleAppliesToTheShape) {
    SceneObject& slab = SceneObject::create("Slab");
    // The unit box becomes 2 high, its top at 1, so a unit box on it rests at 1.5.
    slab.transform().setLocalScale({20, 2, 20});
    slab.addComponent<BoxCollider>();
    SceneObject& o = box("Box", {0, 3, 0});
    step(120);
    EXPECT_NEAR(o.transform().position().y, 1.5f, 0.02f);
}

TEST_F(physicsCollider, StaticTriangleMeshHoldsBodies) {
    SceneObject& floor = SceneObject::create("Floor");
    // The winding makes both triangles face up. The ball at (1, 1) and the ray at (3, 3) come down
    // on the diagonal they share, so a gap along it would show.
    floor.addComponent<MeshCollider>().setMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}},
                                               {0, 2, 1, 0, 3, 2});
    SceneObject& ball = sphere("Ball", {1, 2, 1});
    step(120);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({3, 5, 3}, Vector3::down(), 10, LayerMask::all(), hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-4f);
    EXPECT_EQ(hit.collider.get(), floor.getComponent<MeshCollider>());
}

TEST_F(physicsCollider, TerrainIsAHeightfieldFromTheObjectOrigin) {
    // Rising along x from 0 to 2 (heights 0..1 times a scale of 2) over 10 m by 10 m.
    SceneObject& land = SceneObject::create("Land");
    land.transform().setPosition({-5, 0, -5});
    TerrainCollider& t = land.addComponent<TerrainCollider>();
    std::vector<float> heights;
    // Row by row along z with x running fastest; 11 samples a side make 10 cells of 1 m.
    for (int z = 0; z < 11; ++z)
        for (int x = 0; x < 11; ++x) heights.push_back(static_cast<float>(x) / 10);
    t.setHeights(heights, 11, 11);
    t.setSize({10, 10});
    t.setHeightScale(2);
    EXPECT_NEAR(t.heightAt(5, 5), 1, 1e-5f);
    for (float x : {-4.5f, 0.0f, 2.5f}) {
        RaycastHit hit;
        // World x is 5 less than terrain x: at -4.5 the surface is 0.5 / 10 * 2 = 0.1 high.
        ASSERT_TRUE(Physics::raycast({x, 10, 1}, Vector3::down(), 20, LayerMask::all(), hit)) << x;
        EXPECT_NEAR(hit.point.y, (x + 5) / 10 * 2, 1e-3f);
        EXPECT_GT(hit.normal.y, 0.9f);
        EXPECT_LT(hit.normal.x, -0.1f);
    }
    SceneObject& o = box("Crate", {0, 4, 0});
    o.getComponent<Rigidbody>()->setConstraints(RigidbodyConstraints::FreezeRotation |
                                                RigidbodyConstraints::FreezePositionX |
                                                RigidbodyConstraints::FreezePositionZ);
    step(120);
    // The level crate touches with its uphill edge at x = 0.5, where the ground is 1.1 high, hence
    // the wide tolerance.
    EXPECT_NEAR(o.transform().position().y, 1 + 0.5f, 0.3f);
}

TEST_F(physicsCollider, TriggersLetBodiesThroughAndDisabledCollidersVanish) {
    ground();
    SceneObject& gate = SceneObject::create("Gate");
    gate.transform().setPosition({0, 2, 0});
    auto& g = gate.addComponent<BoxCollider>();
    // The gate spans 1.5 to 2.5; were it solid, the box would stop at 3.
    g.setSize({4, 1, 4});
    g.setIsTrigger(true);
    SceneObject& o = box("Box", {0, 4, 0});
    step(120);
    EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f);

    engine.findObject("Ground")->getComponent<BoxCollider>()->setEnabled(false);
    // A body asleep on the ground might not notice that its support has gone.
    body(o).wakeUp();
    step(30);
    EXPECT_LT(o.transform().position().y, 0);
}

TEST_F(physicsCollider, ChangingASizeRebuildsTheShape) {
    ground();
    SceneObject& o = box("Box", {0, 1, 0});
    step(60);
    EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f);
    // Growing about its centre sinks the box 1 m into the ground, and the solver has to push it
    // out to 1.5.
    o.getComponent<BoxCollider>()->setSize({1, 3, 1});
    body(o).setConstraints(RigidbodyConstraints::FreezeRotation);
    step(90);
    EXPECT_NEAR(o.transform().position().y, 1.5f, 0.02f);
}

}  // namespace
}  // namespace rut::test
