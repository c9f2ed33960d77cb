#pragma once
// Shared pieces of the physics tests: a fresh engine with a physics world per test, builders for
// the small scenes the tests use, and a component that records contact and trigger notices.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace rut::test {

inline void expectNear(const Vector3& a, const Vector3& b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

inline bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Writes what it hears as "begin:Other", "end:Other", "enter:Other", "exit:Other"; stays are counted.
class ContactLog : public Component {
public:
    std::vector<std::string> events;
    int stays = 0;
    Contact lastBegin;
    std::function<void(const Contact&)> onBegin;

    const char* typeName() const override { return "ContactLog"; }
    void onContactBegin(const Contact& c) override {
        events.push_back("begin:" + otherName(c));
        lastBegin = c;
        // A copy: the handler may destroy this component, and the function with it.
        if (auto fn = onBegin) fn(c);
    }
    void onContactStay(const Contact&) override { ++stays; }
    void onContactEnd(const Contact& c) override { events.push_back("end:" + otherName(c)); }
    void onTriggerEnter(Collider& other) override { events.push_back("enter:" + other.object().name); }
    void onTriggerStay(Collider&) override { ++stays; }
    void onTriggerExit(Collider& other) override { events.push_back("exit:" + other.object().name); }

private:
    static std::string otherName(const Contact& c) { return c.collider ? c.collider->object().name : "?"; }
};

class PhysicsTest : public testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    Engine engine;
    PhysicsWorld& world = engine.addSystem<PhysicsWorld>();

    // One frame of one fixed step each.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(kStep);
    }

    // A static slab whose top is at y = top.
    SceneObject& ground(float top = 0, const std::string& name = "Ground") {
        SceneObject& g = SceneObject::create(name);
        g.transform().setPosition({0, top - 0.5f, 0});
        g.addComponent<BoxCollider>().setSize({40, 1, 40});
        return g;
    }

    SceneObject& box(const std::string& name, const Vector3& position, float mass = 1,
                     const Vector3& size = Vector3::one()) {
        SceneObject& o = SceneObject::create(name);
        o.transform().setPosition(position);
        o.addComponent<BoxCollider>().setSize(size);
        o.addComponent<Rigidbody>().setMass(mass);
        return o;
    }

    SceneObject& sphere(const std::string& name, const Vector3& position, float radius = 0.5f,
                        float mass = 1) {
        SceneObject& o = SceneObject::create(name);
        o.transform().setPosition(position);
        o.addComponent<SphereCollider>().setRadius(radius);
        o.addComponent<Rigidbody>().setMass(mass);
        return o;
    }

    static Rigidbody& body(SceneObject& o) { return *o.getComponent<Rigidbody>(); }
};

}  // namespace rut::test
