/*
 * Checks which objects hear about touches and overlaps, in what order and with what data.
 * ContactLog components write begin, end, enter and exit as "kind:other object's name", count
 * stays separately and keep the last begin for inspection. An event goes to the object holding the
 * collider and also to the object holding its body, when these differ. Logs are attached before
 * the first step, so nothing is missed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace rut::test {
namespace {

using physicsContacts = PhysicsTest;
using Events = std::vector<std::string>;

TEST_F(physicsContacts, BeginStayAndEndFollowTheTouch) {
    ContactLog& groundLog = ground().addComponent<ContactLog>();
    SceneObject& o = box("Box", {0, 2, 0});
    ContactLog& log = o.addComponent<ContactLog>();
    step(60);
    EXPECT_EQ(log.events, Events{"begin:Ground"});
    EXPECT_EQ(groundLog.events, Events{"begin:Box"});
    // The box lands after about 0.55 s, or 28 steps, which leaves some 32 steps of touching.
    EXPECT_GT(log.stays, 10);

    const Contact& c = log.lastBegin;
    // Each side gets the contact from its own point of view: thisCollider is the listener's,
    // collider and rigidbody are the other's. The static ground has no body, so rigidbody is empty
    // here.
    EXPECT_EQ(c.thisCollider.get(), o.getComponent<Collider>());
    EXPECT_EQ(c.collider->object().name, "Ground");
    EXPECT_FALSE(c.rigidbody);
    ASSERT_FALSE(c.points.empty());
    for (const ContactPoint& p : c.points) {
        expectNear(p.normal, Vector3::up(), 1e-3f);
        EXPECT_NEAR(p.point.y, 0, 0.05f);
        // Points are also reported across a small gap, up to the contact offset, so separation may
        // be slightly positive.
        EXPECT_LE(p.separation, world.contactOffset());
    }
    // The ground came up at the falling box at about sqrt(2 g h).
    EXPECT_NEAR(c.relativeVelocity.y, std::sqrt(2 * 9.81f * 1.5f), 0.3f);
    EXPECT_GT(c.impulse.y, 0);
    // The same touch seen from the ground: the normal points toward the listener, so it is
    // reversed.
    expectNear(groundLog.lastBegin.points.front().normal, Vector3::down(), 1e-3f);
    EXPECT_EQ(groundLog.lastBegin.rigidbody.get(), &body(o));

    body(o).setPosition({0, 5, 0});
    // Two steps let the end arrive, yet are too short for the box to fall back and begin again.
    step(2);
    // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(log.events, (Events{"begin:Ground", "end:Ground"}));
    EXPECT_EQ(groundLog.events, (Events{"begin:Box", "end:Box"}));
}

TEST_F(physicsContacts, GoToTheColliderObjectAndTheBodyObjectOnceEach) {
    ContactLog& groundLog = ground().addComponent<ContactLog>();
    SceneObject& car = SceneObject::create("Car");
    car.transform().setPosition({0, 1, 0});
    car.addComponent<Rigidbody>();
    ContactLog& carLog = car.addComponent<ContactLog>();
    SceneObject& wheel = SceneObject::create("Wheel", &car.transform());
    wheel.transform().setLocalPosition({0, -0.25f, 0});
    wheel.addComponent<SphereCollider>().setRadius(0.25f);
    ContactLog& wheelLog = wheel.addComponent<ContactLog>();
    step(60);
    EXPECT_EQ(carLog.events, Events{"begin:Ground"});
    EXPECT_EQ(wheelLog.events, Events{"begin:Ground"});
    // The other side hears one event, named after the collider's object; the car is reached
    // through rigidbody.
    EXPECT_EQ(groundLog.events, Events{"begin:Wheel"});
    EXPECT_EQ(carLog.lastBegin.thisCollider.get(), wheel.getComponent<Collider>());
    EXPECT_EQ(groundLog.lastBegin.rigidbody->object().name, "Car");
}

TEST_F(physicsContacts, TriggersReportEnterAndExitToBothSides) {
    ground();
    SceneObject& gate = SceneObject::create("Gate");
    gate.transform().setPosition({0, 3, 0});
    auto& g = gate.addComponent<BoxCollider>();
    // The gate spans 2.75 to 3.25, so a ball of radius 0.5 enters at 3.75 and leaves at 2.25, well
    // before it lands.
    g.setSize({3, 0.5f, 3});
    g.setIsTrigger(true);
    ContactLog& gateLog = gate.addComponent<ContactLog>();
    SceneObject& ball = sphere("Ball", {0, 5, 0});
    ContactLog& ballLog = ball.addComponent<ContactLog>();
    step(90);
    EXPECT_EQ(ballLog.events, (Events{"enter:Gate", "exit:Gate", "begin:Ground"}));
    EXPECT_EQ(gateLog.events, (Events{"enter:Ball", "exit:Ball"}));
}

TEST_F(physicsContacts, TriggersOnABodyReportToItsObjectToo) {
    ContactLog& groundLog = ground().addComponent<ContactLog>();
    SceneObject& car = SceneObject::create("Car");
    car.transform().setPosition({0, 3, 0});
    car.addComponent<Rigidbody>();
    ContactLog& carLog = car.addComponent<ContactLog>();
    car.addComponent<BoxCollider>();
    SceneObject& sensor = SceneObject::create("Sensor", &car.transform());
    // The sensor reaches 0.3 m below the car's box, so its enter comes before the box's begin. It
    // also overlaps that box, but colliders of one body do not report each other.
    sensor.transform().setLocalPosition({0, -0.5f, 0});
    auto& s = sensor.addComponent<SphereCollider>();
    s.setRadius(0.3f);
    s.setIsTrigger(true);
    ContactLog& sensorLog = sensor.addComponent<ContactLog>();
    step(90);
    EXPECT_EQ(sensorLog.events, Events{"enter:Ground"});
    EXPECT_EQ(carLog.events, (Events{"enter:Ground", "begin:Ground"}));
    EXPECT_EQ(groundLog.events, (Events{"enter:Sensor", "begin:Car"}));
    // The trigger rides along and does not hold the body up.
    EXPECT_NEAR(car.transform().position().y, 0.5f, 0.02f);
}

TEST_F(physicsContacts, DestroyingInsideABeginIsSafe) {
    struct Case {
        const char* name;
        std::function<void(Engine&, SceneObject& self, const Contact&)> act;
    };
    const Case cases[] = {
        {"itself at once", [](Engine& e, SceneObject& self, const Contact&) { e.destroyImmediate(self); }},
        {"the other at once",
         [](Engine& e, SceneObject&, const Contact& c) { e.destroyImmediate(c.collider->object()); }},
        {"itself at the frame's end", [](Engine& e, SceneObject& self, const Contact&) { e.destroy(self); }},
        {"its collider at once", [](Engine& e, SceneObject& self,
                                    const Contact&) { e.destroyImmediate(*self.getComponent<Collider>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine per case keeps the damage of one from reaching the next; fresh.frame drives
        // it instead of step().
        Engine fresh;
        fresh.addSystem<PhysicsWorld>();
        ground().addComponent<ContactLog>();
        SceneObject& o = box("Box", {0, 1, 0});
        ContactLog& first = o.addComponent<ContactLog>();
        // A second listener on the same object, which the first may destroy before its turn. After
        // the frames o and first may be gone, so only this Ref, which turns false with its target,
        // is read.
        Ref<ContactLog> second(&o.addComponent<ContactLog>());
        first.onBegin = [&](const Contact& contact) { c.act(fresh, o, contact); };
        for (int i = 0; i < 60; ++i) fresh.frame(kStep);
        if (second) {
            // At most a begin and the end that follows when the other side vanishes.
            EXPECT_LE(second->events.size(), 2u);
        }
    }
}

TEST_F(physicsContacts, IgnoredLayersSendNothing) {
    Physics::ignoreLayerCollision(9, 9);
    SceneObject& slab = ground();
    slab.setLayer(9);
    ContactLog& groundLog = slab.addComponent<ContactLog>();
    SceneObject& o = box("Box", {0, 1, 0});
    o.setLayer(9);
    // Without the rule the box would land after about 16 steps, so 60 are enough for the silence
    // to count.
    step(60);
    EXPECT_TRUE(groundLog.events.empty());
}

}  // namespace
}  // namespace rut::test
