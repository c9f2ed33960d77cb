// Putting the chosen car into a scene: the run's car at a start point, the showroom car.
#include <gtest/gtest.h>

#include <string>

#include "VehicleFixture.h"
#include "garage/CarContainer.h"
#include "vehicle/MainCarSelector.h"

namespace vehicletest {
namespace {

using rut::Quaternion;
using rut::RigidbodyConstraints;

// Counts direct children that carry a Carcontroller. Cars already marked for destruction are left
// out, since they can stay in the tree until the destruction is carried out.
int carsUnder(const rut::Transform& t) {
    int n = 0;
    for (rut::Transform* ch : t.children())
        if (!ch->object().destroyRequested() && ch->object().getComponent<Carcontroller>()) ++n;
    return n;
}

class vehicleSpawn : public VehicleGame, public testing::WithParamInterface<bool> {};

// The parameter decides whether the new car starts stopped: with true, isGameCompleted is set and
// the wheels get drag 99; with false, they keep drag 0. In both cases the body is held along x and
// z.
TEST_P(vehicleSpawn, CreateCarPlacesTheCarUnderTheStartPointAndStopsItWhenMain) {
    const bool main = GetParam();
    launch();
    frames(10);
    CarManager& cm = *CarManager::Instance;
    // This reference would turn empty if CreateCar() destroyed the car, so it can be tested after
    // the call.
    rut::Ref<Carcontroller> runCar = cm.myCar;
    ASSERT_TRUE(runCar);
    rut::SceneObject& start = rut::SceneObject::create("TestStart");
    start.transform().setPositionAndRotation({12, 3, -7}, Quaternion::euler(0, 70, 0));
    cm.CreateCar(&start.transform(), main);
    Carcontroller* c = cm.myCar.get();
    ASSERT_TRUE(c);
    EXPECT_NE(c, runCar.get());
    EXPECT_TRUE(runCar) << "an earlier car is never destroyed";
    EXPECT_EQ(Carcontroller::carController.get(), c);
    EXPECT_EQ(c->transform().parent(), &start.transform());
    expectNear(c->transform().position(), {12, 3, -7}, 1e-4f);
    expectNear(c->transform().forward(), Quaternion::euler(0, 70, 0) * Vector3::forward(), 1e-4f);
    EXPECT_EQ(cm.carPosition.get(), &c->bodyObj->transform());
    // The template's own placement of the body under the root is kept.
    expectNear(c->bodyObj->transform().localPosition(), {0, 1.25f, 0}, 1e-4f);
    EXPECT_EQ(c->isGameCompleted, main);
    EXPECT_EQ(c->truck->rb->constraints(),
              RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ);
    for (auto& w : c->truck->wheels) {
        EXPECT_EQ(w->drag(), main ? 99 : 0);
        EXPECT_EQ(w->angularDrag(), main ? 99 : 0.05f);
        // A fresh store gives power level 1.
        expectNear(w->transform().localScale(), Vector3::one() * 1.05f, 1e-5f);
    }
    // Held along x and z until the wheel is first touched.
    steps(25);
    // Height is left out: y is not frozen, so the body may drop during these steps.
    const Vector3 at = c->bodyObj->transform().position();
    EXPECT_NEAR(at.x, 12, 0.01f);
    EXPECT_NEAR(at.z, -7, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(vehicle, vehicleSpawn, testing::Bool(),
                         [](const auto& info) { return info.param ? "Main" : "Run"; });

// A showroom with its selector, in an empty scene.
class vehicleShowroom : public VehicleGame {
protected:
    void SetUp() override {
        VehicleGame::SetUp();
        rut::SceneObject* cmObj = rut::instantiate(rut::loadTemplate("templates/CarManager.json"));
        ASSERT_TRUE(cmObj);
        rut::SceneObject& floor = rut::SceneObject::create("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<rut::BoxCollider>().setSize({60, 1, 60});
        point = &rut::SceneObject::create("ShowroomPoint");
        point->transform().setPositionAndRotation({4, 0, 2}, Quaternion::euler(0, 180, 0));
        rut::SceneObject& o = rut::SceneObject::create("Selector");
        selector = &o.addComponent<MainCarSelector>();
        // The selector shows a car when it starts, so both fields are set before the first step
        // runs.
        selector->carContainer = cmObj->getComponent<CarManager>()->container;
        selector->carPosition = rut::Ref<rut::Transform>(&point->transform());
    }
    rut::SceneObject* point = nullptr;
    MainCarSelector* selector = nullptr;
};

// CreateCar() destroys the car that Carcontroller::carController points at, wherever it stands,
// and puts the chosen one under carPosition. The static reference moves to whichever car was made
// last, so the calls here pass it from car to car.
TEST_F(vehicleShowroom, EachCallReplacesTheMostRecentCarWithTheChosenOne) {
    steps(1);
    ASSERT_EQ(carsUnder(point->transform()), 1) << "the selector shows a car when it starts";
    rut::Ref<Carcontroller> first = Carcontroller::carController;
    selector->CreateCar(3, 4);
    rut::Ref<Carcontroller> second = Carcontroller::carController;
    EXPECT_NE(first.get(), second.get());
    // The replaced car is gone after this step, so the reference is checked afterwards.
    steps(1);
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(carsUnder(point->transform()), 1);
    EXPECT_EQ(second->transform().parent(), &point->transform());
    expectNear(second->transform().localPosition(), Vector3::zero(), 1e-6f);
    expectNear(second->transform().position(), {4, 0, 2}, 1e-5f);
    // The point is turned by 180 degrees about y, so the car under it faces back.
    expectNear(second->transform().forward(), Vector3::back(), 1e-5f);
    EXPECT_FALSE(second->isGameCompleted) << "the showroom car is not stopped";

    // A car made elsewhere later (the market's) is the one the next call replaces.
    rut::SceneObject& market = rut::SceneObject::create("MarketPoint");
    market.transform().setPosition({-20, 0, 0});
    const Car* chosen = selector->carContainer->getCurrentCar();
    ASSERT_TRUE(chosen);
    // Instantiating the template is enough to make this car the most recent one; the selector has
    // no part in it.
    rut::instantiate(chosen->templateObj, &market.transform());
    rut::Ref<Carcontroller> marketCar = Carcontroller::carController;
    selector->CreateCar(-1, -1);
    steps(1);
    EXPECT_FALSE(marketCar);
    // The second car was no longer the most recent one, so it survives next to the new car, which
    // makes two under the point.
    EXPECT_TRUE(second);
    EXPECT_EQ(carsUnder(market.transform()), 0);
    EXPECT_EQ(carsUnder(point->transform()), 2);
}

TEST_F(vehicleShowroom, WithNoEarlierCarOrADestroyedOneTheFirstStepIsSkipped) {
    steps(1);
    rut::Ref<Carcontroller> shown = Carcontroller::carController;
    ASSERT_TRUE(shown);
    // Destroyed at once, so the static reference is already empty when CreateCar() runs: there is
    // nothing to remove, and the car is still made.
    engine->destroyImmediate(shown->object());
    ASSERT_FALSE(Carcontroller::carController);
    selector->CreateCar(0, 0);
    steps(1);
    EXPECT_EQ(carsUnder(point->transform()), 1);
}

}  // namespace
}  // namespace vehicletest
