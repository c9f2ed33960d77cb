/*
 * Checks which layers collide and what rays report, using small scenes built in code. The layer
 * tests change the ignore matrix, run frames, and read from a box's height whether it rested on a
 * slab or fell through. The ray tests cast straight down from y = 10, so each expected distance is
 * 10 minus the height of a top face. They run no frames, so colliders must be visible to queries
 * as soon as they are added.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/physics/Physics.h"

namespace rut::test {
namespace {

using physicsLayers = PhysicsTest;
using physicsRaycast = PhysicsTest;

// Each case builds its own engine, so an ignored pair does not carry over to the next. The
// fixture's ground() and box() name no engine, and their objects land in the newest one, which is
// the one stepped here.
TEST_F(physicsLayers, MatrixDecidesWhichLayersCollide) {
    struct Case {
        const char* name;
        int slabLayer, boxLayer;
        int ignoreA, ignoreB;
        bool collides;
    };
    // The last row gives the pair as 5 and 3 while the slab is on 3 and the box on 5, so the rule
    // has to work in either order.
    const Case cases[] = {
        {"9 against 9 ignored", 9, 9, 9, 9, false},
        {"9 against 0 still collides", 0, 9, 9, 9, true},
        {"0 against 0 untouched", 0, 0, 9, 9, true},
        {"3 against 5 ignored", 3, 5, 5, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        PhysicsWorld& w = fresh.addSystem<PhysicsWorld>();
        Physics::ignoreLayerCollision(c.ignoreA, c.ignoreB);
        // Asked with the layers swapped, because the matrix is symmetric.
        EXPECT_TRUE(w.getIgnoreLayerCollision(c.ignoreB, c.ignoreA));
        SceneObject& slab = ground(0, "Slab");
        slab.setLayer(c.slabLayer);
        SceneObject& o = box("Box", {0, 1, 0});
        o.setLayer(c.boxLayer);
        // Sixty frames are 1.2 seconds. A box that meets the slab rests with its centre at 0.5,
        // half its height. One that passes through drops about 7.2 from y = 1, far below the limit
        // of -2.
        for (int i = 0; i < 60; ++i) fresh.frame(kStep);
        if (c.collides) {
            EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f);
        } else {
            EXPECT_LT(o.transform().position().y, -2);
        }
    }
}

TEST_F(physicsLayers, ChangesTakeEffectWhileRunning) {
    ground();
    SceneObject& o = box("Box", {0, 0.5f, 0});
    step(30);
    EXPECT_FALSE(Physics::getIgnoreLayerCollision(0, 7));
    // The box is still on layer 0, so it keeps resting until it moves to layer 7 below.
    Physics::ignoreLayerCollision(0, 7);
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(7, 0));
    step(10);
    EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f);
    o.setLayer(7);
    // A resting body may have fallen asleep, and a sleeping body would not start to fall just
    // because its support no longer counts.
    body(o).wakeUp();
    step(30);
    EXPECT_LT(o.transform().position().y, -0.5f);

    SceneObject& p = box("Second", {3, 0.5f, 0});
    p.setLayer(7);
    step(20);
    // Twenty steps drop the box by about 0.82, from 0.5 to roughly -0.32, which leaves it inside
    // the slab.
    EXPECT_LT(p.transform().position().y, 0);
    Physics::ignoreLayerCollision(0, 7, false);
    // The box is lifted out and stopped before the next step. Otherwise the restored collision
    // would start from a deep overlap with a falling box.
    p.transform().setPosition({3, 0.5f, 0});
    body(p).setVelocity(Vector3::zero());
    step(30);
    EXPECT_NEAR(p.transform().position().y, 0.5f, 0.02f);
}

TEST_F(physicsRaycast, ReportsTheNearestHitOnTheMaskedLayers) {
    SceneObject& floor = ground();
    SceneObject& shelf = SceneObject::create("Shelf");
    shelf.transform().setPosition({0, 2, 0});
    shelf.setLayer(4);
    shelf.addComponent<BoxCollider>();
    SceneObject& crate = box("Crate", {5, 3, 0});
    body(crate).setIsKinematic(true);

    struct Case {
        const char* name;
        Vector3 origin;
        float maxDistance;
        LayerMask mask;
        SceneObject* expected;
        float distance;
    };
    // The unit shelf at y = 2 has its top at 2.5, giving 7.5, and the crate at y = 3 has its top
    // at 3.5, giving 6.5. The floor's top is at 0. A ray of length 5 ends at y = 5, above them
    // all.
    const Case cases[] = {
        {"shelf first", {0, 10, 0}, 100, LayerMask::all(), &shelf, 7.5f},
        {"shelf masked out", {0, 10, 0}, 100, LayerMask::of({0}), &floor, 10},
        {"too short", {0, 10, 0}, 5, LayerMask::all(), nullptr, 0},
        {"a body", {5, 10, 0}, 100, LayerMask::all(), &crate, 6.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool found = Physics::raycast(c.origin, Vector3::down(), c.maxDistance, c.mask, hit);
        // Stops the test on a mismatch, so the hit is read only when there is one.
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(&hit.collider->object(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        expectNear(hit.point, c.origin + Vector3::down() * c.distance, 1e-3f);
        expectNear(hit.normal, Vector3::up(), 1e-3f);
        // The floor and the shelf have no Rigidbody, so both sides are null for them, while the
        // crate must report its own.
        EXPECT_EQ(hit.rigidbody.get(), c.expected->getComponent<Rigidbody>());
    }
}

TEST_F(physicsRaycast, SkipsTriggersUnlessAskedAndTheIgnoreLayerByDefault) {
    ground();
    SceneObject& gate = SceneObject::create("Gate");
    gate.transform().setPosition({0, 3, 0});
    gate.addComponent<BoxCollider>().setIsTrigger(true);
    SceneObject& hidden = SceneObject::create("Hidden");
    hidden.transform().setPosition({0, 6, 0});
    hidden.setLayer(Physics::kIgnoreRaycastLayer);
    hidden.addComponent<BoxCollider>();

    RaycastHit hit;
    // With no mask given, the ray passes Hidden because of its layer and Gate because it is a
    // trigger, though both lie above the ground.
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider->object().name, "Ground");
    // The last argument lets triggers in, and the mask of layer 0 still leaves Hidden out.
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, Vector3::down(), 100, LayerMask::of({0}), hit, true));
    EXPECT_EQ(hit.collider->object().name, "Gate");
    // A mask that names all layers includes the ignore layer too, so only the default skips it.
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, Vector3::down(), 100, LayerMask::all(), hit));
    EXPECT_EQ(hit.collider->object().name, "Hidden");

    const auto all = Physics::raycastAll({0, 10, 0}, Vector3::down(), 100, LayerMask::all(), true);
    std::vector<std::string> names;
    for (const RaycastHit& h : all) names.push_back(h.collider->object().name);
    // Hits come nearest first, at distances 3.5, 6.5 and 10.
    EXPECT_EQ(names, (std::vector<std::string>{"Hidden", "Gate", "Ground"}));
    // A zero direction is answered with no hit.
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, Vector3::zero()));
}

TEST_F(physicsRaycast, FindsTheChildColliderOfACompoundBody) {
    SceneObject& rig = SceneObject::create("Rig");
    Rigidbody& rb = rig.addComponent<Rigidbody>();
    rb.setIsKinematic(true);
    for (int i = 0; i < 2; ++i) {
        SceneObject& part = SceneObject::create(i == 0 ? "Upper" : "Lower", &rig.transform());
        part.transform().setLocalPosition({0, i == 0 ? 2.0f : 0.0f, 0});
        // Upper gets layer 1 and Lower layer 2, so a mask can pick one part of the body.
        part.setLayer(i + 1);
        part.addComponent<BoxCollider>();
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, Vector3::down(), 100, LayerMask::all(), hit));
    EXPECT_EQ(hit.collider->object().name, "Upper");
    // The hit names the child as the collider's object but the parent's body as the rigidbody.
    EXPECT_EQ(hit.rigidbody.get(), &rb);
    // The mask goes by the layer of the child, so the ray passes through Upper to Lower, whose top
    // is at 0.5.
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, Vector3::down(), 100, LayerMask::of({2}), hit));
    EXPECT_EQ(hit.collider->object().name, "Lower");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

TEST_F(physicsRaycast, SeesMovedStaticsAfterSyncTransforms) {
    SceneObject& post = SceneObject::create("Post");
    post.addComponent<BoxCollider>();
    EXPECT_TRUE(Physics::raycast({0, 10, 0}, Vector3::down()));
    post.transform().setPosition({20, 0, 0});
    // No frame runs after the move, so this call is what brings the new position to the queries.
    Physics::syncTransforms();
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, Vector3::down()));
    EXPECT_TRUE(Physics::raycast({20, 10, 0}, Vector3::down()));
}

}  // namespace
}  // namespace rut::test
