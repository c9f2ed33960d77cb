#pragma once
// The real game with a run under way, plus what the course tests build: course templates placed
// in the level and probes, small kinematic bodies that stand in for one collider of the player's car
// (on the car layer, under the car's root), for a loose piece on the car layer, or for anything
// else, moved into trigger volumes by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/data/Template.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/VehicleFixture.h"

namespace coursetest {

using rut::Vector3;
using vehicletest::kStep;

// Behind the truck's start, on flat ground and out of its way.
inline const Vector3 kSite{8, 0, -20};
// Where probes wait until a test moves them in.
inline const Vector3 kParking{-8, 5, -40};

class CourseGame : public vehicletest::VehicleGame {
protected:
    static rut::SceneObject& place(const std::string& name, const Vector3& at = kSite) {
        rut::SceneObject* o = rut::instantiate(rut::loadTemplate("templates/course/" + name + ".json"), at,
                                               rut::Quaternion::identity());
        EXPECT_TRUE(o) << name;
        return *o;
    }
    static rut::SceneObject& probe(int layer, const std::string& name = "Probe") {
        auto& o = rut::SceneObject::create(name);
        o.setLayer(layer);
        o.transform().setPosition(kParking);
        o.addComponent<rut::Rigidbody>().setIsKinematic(true);
        o.addComponent<rut::SphereCollider>().setRadius(0.2f);
        return o;
    }
    // One more collider of the player's car.
    static rut::SceneObject& carProbe(const std::string& name = "CarProbe") {
        rut::SceneObject& o = probe(kCarLayer, name);
        o.transform().setParent(&CarManager::Instance->myCar->transform());
        return o;
    }
    // Several probes into the same place within one step, as a car's colliders arrive together.
    void enter(const std::vector<rut::SceneObject*>& probes, const Vector3& at, int stepsAfter = 1) {
        for (auto* p : probes) p->transform().setPosition(at);
        steps(stepsAfter);
    }
    void leave(rut::SceneObject& p, int stepsAfter = 2) {
        p.transform().setPosition(kParking);
        steps(stepsAfter);
    }
    static Vector3 at(const rut::SceneObject& o, const std::string& child) {
        const rut::Transform* t = o.transform().find(child);
        EXPECT_TRUE(t) << child;
        return t ? t->position() : Vector3::zero();
    }
};

}  // namespace coursetest
