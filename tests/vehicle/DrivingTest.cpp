// The truck driven through the real path: the finger on SteeringWheel, clicks on GearButton, in
// the first level on its physics ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/GameFixture.h"
#include "game/GameTypes.h"
#include "game/MainManager.h"
#include "platform/data/Template.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tween.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/MonsterTruckController.h"

namespace {

using rut::Vector2;
using rut::Vector3;

class vehicleDriving : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        launch();
        frames(10);
        ASSERT_TRUE(click("TapToStartButton"));
        frames(2);
        ASSERT_TRUE(car());
    }

    Carcontroller* car() const { return CarManager::Instance ? CarManager::Instance->myCar.get() : nullptr; }
    rut::Rigidbody& body() const { return *car()->truck->rb; }
    float speed() const { return body().velocity().magnitude(); }
    Vector3 position() const { return body().position(); }
    // Top speed from the axle motors' 540 degrees per second at the wheel's radius.
    float topSpeed() const {
        auto* w = car()->truck->wheels[0].get();
        float radius = w->getComponent<rut::SphereCollider>()->radius() * w->transform().lossyScale().x;
        return 540.0f * rut::Mathf::Deg2Rad * radius;
    }
    Vector2 wheelCentre() {
        Vector2 c;
        EXPECT_TRUE(rut::UISystem::screenCenterOf(*engine->findObject("SteeringWheel"), c));
        return c;
    }
    void press(const Vector2& p) { rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, p}); }
    void move(const Vector2& p) { rut::Input::queuePointer({rut::PointerInput::Kind::Move, 0, p}); }
    void release(const Vector2& p) { rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, p}); }
    // Presses at the top of the wheel and circles the finger clockwise to the bottom: full right lock.
    void holdAtFullRightLock() {
        Vector2 c = wheelCentre();
        const float r = 90;  // inside the wheel image, outside the dead circle
        press({c.x, c.y - r});
        frames(1);
        for (int deg = 10; deg <= 180; deg += 10) {
            float a = static_cast<float>(deg) * rut::Mathf::Deg2Rad;
            move({c.x + r * std::sin(a), c.y - r * std::cos(a)});
            frames(1);
        }
    }
    // Runs frames while checking that the rig stays finite and upright.
    void driveFor(double seconds, int fps = 60) {
        int n = static_cast<int>(seconds * fps);
        for (int i = 0; i < n; ++i) {
            engine->frame(1.0 / fps);
            Vector3 p = position(), v = body().velocity();
            ASSERT_TRUE(std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z)) << "frame " << i;
            minUp = std::min(minUp, body().transform().up().y);
        }
    }
    float minUp = 1;
};

TEST_F(vehicleDriving, StandingStillSettlesWithoutDrift) {
    frames(120);
    EXPECT_LT(speed(), 0.05f);
    Vector3 start = position();
    // A tap frees the car without giving gas for long.
    Vector2 c = wheelCentre();
    press(c);
    frames(1);
    release(c);
    driveFor(3);
    EXPECT_LT(speed(), 0.05f);
    EXPECT_LT((position() - start).magnitude(), 0.3f);
}

TEST_F(vehicleDriving, FullGasNearsTopSpeedThenLockedWheelsStopIt) {
    // Flat ground of one box: on the level's heightfield a truck standing on locked wheels creeps
    // sideways at a few centimetres a second where its wheels rest on triangle edges.
    auto& g = rut::SceneObject::create("FlatGround");
    g.transform().setPosition({0, -0.499f, 40});
    g.addComponent<rut::BoxCollider>().setSize({40, 1, 120});
    Vector2 c = wheelCentre();
    press(c);
    float last = 0;
    int rising = 0;
    for (int s = 0; s < 5; ++s) {
        driveFor(1);
        int kmh = MainManager::instance->carKMH;
        if (kmh > last) ++rising;
        last = static_cast<float>(kmh);
    }
    EXPECT_GE(rising, 2);
    EXPECT_GT(speed(), 0.85f * topSpeed()) << "top " << topSpeed();
    EXPECT_LT(speed(), 1.15f * topSpeed());
    EXPECT_GT(position().z, 12.0f);
    Vector3 at = position();
    release(c);
    driveFor(2);
    EXPECT_LT((position() - at).magnitude(), 3.0f);
    EXPECT_LT(speed(), 0.1f);
    driveFor(2);  // the body rocks on its springs a moment longer
    EXPECT_LT(speed(), 0.05f);
    EXPECT_GT(minUp, 0.9f);
}

TEST_F(vehicleDriving, WithTheWheelCentredItKeepsItsLineWithinThirtyCentimetresOverFiftyMetres) {
    // Flat ground of one box in place of the level's.
    engine->findObject("Ground")->setActive(false);
    auto& g = rut::SceneObject::create("FlatGround");
    g.transform().setPosition({0, -0.5f, 60});
    g.addComponent<rut::BoxCollider>().setSize({60, 1, 200});
    frames(30);
    const Vector3 start = position();
    press(wheelCentre());
    float widest = 0, knuckle = 0, knuckleLate = 0;
    while (position().z - start.z < 50 && engine->time().time < 60) {
        driveFor(0.1);
        widest = std::max(widest, std::fabs(position().x - start.x));
        for (int i : {0, 1}) {  // the front ones, which steer
            const auto& j = car()->truck->steeringJoint[i];
            if (!j) continue;
            knuckle = std::max(knuckle, std::fabs(j->angle()));
            if (position().z - start.z > 25) knuckleLate = std::max(knuckleLate, std::fabs(j->angle()));
        }
    }
    ASSERT_GE(position().z - start.z, 50);
    EXPECT_LT(widest, 0.3f);
    // Degrees off straight: a little give while the truck gathers speed, none once it runs.
    EXPECT_LT(knuckle, 1.5f);
    EXPECT_LT(knuckleLate, 0.2f);
    EXPECT_GT(minUp, 0.9f);
}

TEST_F(vehicleDriving, ClimbsATwentyFiveDegreeSlope) {
    // A ramp whose top face starts just below the ground 6 units ahead of the start.
    auto& ramp = rut::SceneObject::create("Ramp");
    ramp.transform().setPosition({0, 7.70f, 24.33f});
    ramp.transform().setRotation(rut::Quaternion::euler(-25, 0, 0));
    ramp.addComponent<rut::BoxCollider>().setSize({12, 1, 40});
    press(wheelCentre());
    float top = 0;
    for (int s = 0; s < 20 && top < 6; ++s) {
        driveFor(1);
        top = std::max(top, position().y);
    }
    EXPECT_GT(top, 6.0f) << "the truck stalled on the slope";
    EXPECT_GT(minUp, 0.5f);
}

TEST_F(vehicleDriving, FullLockTurnsACircleWithoutRollingOver) {
    // The circle is wider than the road: the banks' fail volumes would end the run on its way.
    if (rut::SceneObject* banks = engine->findObject("BankFails")) rut::destroy(*banks);
    holdAtFullRightLock();
    float yaw = 0, prev = body().transform().eulerAngles().y;
    for (int i = 0; i < 18 * 60 && yaw < 360; ++i) {
        driveFor(1.0 / 60);
        float now = body().transform().eulerAngles().y;
        yaw += rut::Mathf::deltaAngle(prev, now);
        prev = now;
    }
    EXPECT_GE(yaw, 360.0f) << "turned " << yaw << " degrees";
    EXPECT_GT(minUp, 0.6f);
}

TEST_F(vehicleDriving, ReverseGearBacksUp) {
    ASSERT_TRUE(click("GearButton"));
    frames(1);
    EXPECT_EQ(car()->forward, -1);
    press(wheelCentre());
    driveFor(3);
    EXPECT_LT(position().z, -2.0f);
}

TEST_F(vehicleDriving, MudSpattersTheTruckAndTheSpatterClearsLater) {
    auto* strip = rut::instantiate(rut::loadTemplate("templates/course/MudStrip.json"));
    ASSERT_TRUE(strip);
    strip->transform().setPosition({0, 0, 8});
    auto spattered = [&] {
        int n = 0;
        engine->forEachObject([&](rut::SceneObject& o) {
            if (o.name == "MudPiece")
                if (auto* r = o.getComponent<rut::MeshRenderer>(); r && r->enabled()) ++n;
        });
        return n;
    };
    EXPECT_EQ(spattered(), 0);
    press(wheelCentre());
    int most = 0;
    for (int s = 0; s < 8; ++s) {
        driveFor(1);
        most = std::max(most, spattered());
    }
    EXPECT_GT(most, 0) << "driving through mud shows spatters on the truck";
    frames(60 * 7);  // about 5 s after the next 40-frame check they are hidden again
    EXPECT_EQ(spattered(), 0);
}

class FrameRate : public vehicleDriving, public ::testing::WithParamInterface<int> {};

TEST_P(FrameRate, RigStaysTogetherWhateverTheFrameRate) {
    press(wheelCentre());
    driveFor(4, GetParam());
    EXPECT_GT(speed(), 0.5f * topSpeed());
    EXPECT_LT(speed(), 1.5f * topSpeed());
    // The parts stay where the joints hold them.
    auto& t = *car()->truck;
    for (auto& w : t.wheels) EXPECT_LT((w->position() - body().position()).magnitude(), 3.0f);
    EXPECT_GT(minUp, 0.9f);
}

INSTANTIATE_TEST_SUITE_P(vehicle, FrameRate, ::testing::Values(20, 30, 60, 144));

}  // namespace
