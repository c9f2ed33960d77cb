// Bodies nobody moves cost nothing, and that changes nothing the game can see: a kinematic body
// left alone falls asleep and wakes however it is moved, a platform that slept still carries its
// rider, and triggers still hear enter, stay and exit from the car's layer and from kinematic props.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace rut::test {
namespace {

using physicsIdle = PhysicsTest;
using Events = std::vector<std::string>;

// In the tree test the car is put on this layer, while the tree's trigger and its pieces keep the
// layer they were created with. The trigger therefore has to hear a body from a layer other than
// its own.
constexpr int kCarLayer = 9;
constexpr int kRestSteps = 300;  // six seconds: a platform sleeps after two, its rider two after that

// The trigger gets no Rigidbody of its own, so whatever it hears comes from the bodies inside it.
// The returned object lets a test add a ContactLog to the same object as the collider.
SceneObject& trigger(const std::string& name, const Vector3& at, const Vector3& size) {
    SceneObject& o = SceneObject::create(name);
    o.transform().setPosition(at);
    auto& c = o.addComponent<BoxCollider>();
    c.setSize(size);
    c.setIsTrigger(true);
    return o;
}

SceneObject& kinematicBox(const std::string& name, const Vector3& at, Transform* parent = nullptr) {
    SceneObject& o = SceneObject::create(name, parent);
    o.transform().setPosition(at);
    o.addComponent<BoxCollider>();
    o.addComponent<Rigidbody>().setIsKinematic(true);
    return o;
}

TEST_F(physicsIdle, AKinematicBodyInATriggerGoesQuietUntilMovedOut) {
    struct Case {
        const char* name;
        // Called once before every frame. All three ways shift the piece by 0.1 m, so the checks
        // after the loop are the same for each case.
        std::function<void(SceneObject& holder, SceneObject& piece, int step)> move;  // per step, 60 steps
    };
    const Case cases[] = {
        {"its transform",
         [](SceneObject&, SceneObject& p, int) {
             p.transform().setPosition(p.transform().position() + Vector3(0.1f, 0, 0));
         }},
        {"movePosition",
         [](SceneObject&, SceneObject& p, int) {
             // The next target is built from the body's own position, so each call asks for 0.1 m
             // beyond where the body stands.
             Rigidbody& rb = *p.getComponent<Rigidbody>();
             rb.movePosition(rb.position() + Vector3(0.1f, 0, 0));
         }},
        {"its parent",
         [](SceneObject& h, SceneObject&, int) {
             // Nothing on the piece is called here. Its world position changes through the parent
             // alone, and the sleeping body still has to notice.
             h.transform().setPosition(h.transform().position() + Vector3(0.1f, 0, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own engine and world, built before its objects, so sleep states and
        // logged events can't carry over from the case before.
        Engine fresh;
        fresh.addSystem<PhysicsWorld>();
        ContactLog& gate = trigger("Gate", {0, 0, 0}, {3, 3, 3}).addComponent<ContactLog>();
        SceneObject& holder = SceneObject::create("Holder");
        SceneObject& piece = kinematicBox("Piece", {0, 0, 0}, &holder.transform());
        for (int i = 0; i < kRestSteps; ++i) fresh.frame(kStep);
        EXPECT_EQ(gate.events, Events{"enter:Piece"});
        // Stays while it was awake, then none once it slept.
        const int stays = gate.stays;
        // Without this check the comparison below would also pass if stays were never reported at
        // all.
        EXPECT_GT(stays, 0);
        for (int i = 0; i < 50; ++i) fresh.frame(kStep);
        // Fifty further frames must add no stay, which is how the test sees from outside that the
        // body sleeps.
        EXPECT_EQ(gate.stays, stays);
        for (int i = 0; i < 60; ++i) {
            c.move(holder, piece, i);
            fresh.frame(kStep);
        }
        // 60 moves of 0.1 m make 6.0 m. The tolerance is half a move, so losing a single one fails
        // the test.
        EXPECT_NEAR(piece.transform().position().x, 6.0f, 0.05f);
        // The whole log is compared, so a second enter on waking would fail as surely as a missing
        // exit.
        EXPECT_EQ(gate.events, (Events{"enter:Piece", "exit:Piece"}));
        EXPECT_GT(gate.stays, stays);  // awake again while it left
    }
}

TEST_F(physicsIdle, APlatformThatSleptStillCarriesItsRider) {
    SceneObject& platform = SceneObject::create("Platform");
    // Half a metre thick and centred on the origin, so the top is at y = 0.25. The one-metre rider
    // rests with its centre at 0.75 and starts a centimetre above that.
    platform.addComponent<BoxCollider>().setSize({4, 0.5f, 4});
    Rigidbody& pb = platform.addComponent<Rigidbody>();
    pb.setIsKinematic(true);
    SceneObject& rider = box("Rider", {0, 0.76f, 0});
    step(kRestSteps);
    // The rest of the test means nothing with a rider that is awake, so it stops here if the rider
    // has not fallen asleep.
    ASSERT_TRUE(body(rider).isSleeping());
    const float restY = rider.transform().position().y;
    // Up by a metre over a second, as the shaking platform moves, then back down.
    for (int i = 1; i <= 50; ++i) {
        // Each step raises the target by 0.02 m in 0.02 s, a speed of 1 m/s. At i = 50 the
        // platform stands at y = 1.
        pb.movePosition({0, 0.02f * static_cast<float>(i), 0});
        step();
    }
    EXPECT_NEAR(rider.transform().position().y, restY + 1.0f, 0.05f);
    for (int i = 49; i >= 0; --i) {
        pb.movePosition({0, 0.02f * static_cast<float>(i), 0});
        step();
    }
    // Half a second for the rider to settle before its height is compared with the one it slept
    // at.
    step(25);
    EXPECT_NEAR(rider.transform().position().y, restY, 0.05f);
    EXPECT_NEAR(rider.transform().position().x, 0, 0.05f);
}

TEST_F(physicsIdle, ATreesTriggerHearsTheCarPassThroughAmongItsSleepingPieces) {
    Physics::ignoreLayerCollision(kCarLayer, kCarLayer);
    // The gate reaches from y = 0 to 4 and from x = -1.5 to 1.5. The car's ball, radius 0.4 at
    // height 3.6, passes just under its top.
    SceneObject& tree = trigger("Tree", {0, 2, 0}, {3, 4, 3});
    ContactLog& log = tree.addComponent<ContactLog>();
    kinematicBox("Trunk", {0, 1, 0}, &tree.transform());
    kinematicBox("Crown", {0, 2.5f, 0}, &tree.transform());
    step(kRestSteps);
    // The order of the two enters is left open: whatever was logged becomes the start of the
    // expected list.
    const Events pieces = log.events;
    EXPECT_EQ(pieces.size(), 2u);

    // The car goes through high above the pieces, gravity off, at 5 m/s.
    SceneObject& car = sphere("Car", {-6, 3.6f, 0}, 0.4f);
    car.setLayer(kCarLayer);
    body(car).setUseGravity(false);
    body(car).setVelocity({5, 0, 0});
    // Taken while the pieces sleep, so the difference later is the car's alone. Pieces woken by
    // the passing car would push it well above 38.
    const int staysBefore = log.stays;
    step(150);
    Events expected = pieces;
    expected.push_back("enter:Car");
    expected.push_back("exit:Car");
    EXPECT_EQ(log.events, expected);
    // About 3.8 m inside the gate at 0.1 m a step.
    EXPECT_NEAR(log.stays - staysBefore, 38, 3);
}

TEST_F(physicsIdle, ASleepingHierarchyHearsEveryChangeMadeToIt) {
    constexpr int kQuietLayer = 5;
    struct Case {
        const char* name;
        bool dynamicA;  // piece A a body without gravity rather than a kinematic one
        std::function<void(SceneObject& a, Transform& elsewhere, int step)> act;  // per step, 60 steps
        Events then;
    };
    const Case cases[] = {
        {"A moved under another root that then moves",
         false,
         [](SceneObject& a, Transform& elsewhere, int i) {
             // The move to the new parent happens once, at step 0. From then on only the new root
             // moves, so the world has to follow A's new place in the hierarchy.
             if (i == 0) a.transform().setParent(&elsewhere);
             elsewhere.setPosition(elsewhere.position() + Vector3(0.1f, 0, 0));
         },
         {"exit:A"}},
        {"A on a layer the gate ignores",
         false,
         [](SceneObject& a, Transform&, int i) {
             if (i == 0) a.setLayer(kQuietLayer);
         },
         {"exit:A"}},
        {"A given a velocity",
         true,
         [](SceneObject& a, Transform&, int i) {
             // At 5 m/s the 60 steps, 1.2 s, carry A about 6 m, far out of a gate that ends 1.5 m
             // from its centre.
             if (i == 0) a.getComponent<Rigidbody>()->setVelocity({5, 0, 0});
         },
         {"exit:A"}},
        {"a third piece put beside the sleeping ones",
         false,
         [](SceneObject&, Transform& elsewhere, int i) {
             // C appears between A and B, which lie at z = -0.6 and 0.6. Neither of them may be
             // announced again because of it.
             if (i == 0) kinematicBox("C", {0, 0, 0}, &elsewhere);
         },
         {"enter:C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        fresh.addSystem<PhysicsWorld>();
        Physics::ignoreLayerCollision(0, kQuietLayer);
        ContactLog& gate = trigger("Gate", {0, 0, 0}, {3, 3, 3}).addComponent<ContactLog>();
        SceneObject& holder = SceneObject::create("Holder");
        // The dynamic A is assembled by hand because kinematicBox would make its body kinematic.
        SceneObject& a = c.dynamicA ? SceneObject::create("A", &holder.transform())
                                    : kinematicBox("A", {0, 0, -0.6f}, &holder.transform());
        if (c.dynamicA) {
            a.transform().setPosition({0, 0, -0.6f});
            a.addComponent<BoxCollider>();
            a.addComponent<Rigidbody>().setUseGravity(false);
        }
        // B hangs under a root of its own, so a change to A's branch should leave B without any
        // new event.
        SceneObject& other = SceneObject::create("Other");
        kinematicBox("B", {0, 0, 0.6f}, &other.transform());
        SceneObject& elsewhere = SceneObject::create("Elsewhere");
        for (int i = 0; i < kRestSteps; ++i) fresh.frame(kStep);
        ASSERT_EQ(gate.events, (Events{"enter:A", "enter:B"}));
        // Asleep: no more stays.
        const int stays = gate.stays;
        for (int i = 0; i < 20; ++i) fresh.frame(kStep);
        ASSERT_EQ(gate.stays, stays);
        for (int i = 0; i < 60; ++i) {
            c.act(a, elsewhere.transform(), i);
            fresh.frame(kStep);
        }
        // The expected log is the two first enters followed by the case's own events, so an extra
        // notice from B fails the test too.
        Events expected{"enter:A", "enter:B"};
        expected.insert(expected.end(), c.then.begin(), c.then.end());
        EXPECT_EQ(gate.events, expected);
    }
}

}  // namespace
}  // namespace rut::test
