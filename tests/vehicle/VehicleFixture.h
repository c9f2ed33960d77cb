#pragma once
// The real game content with physics and tweens, for the vehicle tests. Runs are started through
// the same taps a player makes; the vehicle tests then step the engine at 50 frames a second, so
// every frame is exactly one physics step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/GameFixture.h"
#include "game/GameTypes.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "platform/data/Template.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/sdk/Haptics.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/MonsterTruckController.h"
#include "vehicle/SteerNew.h"

namespace vehicletest {

using rut::Vector2;
using rut::Vector3;

inline constexpr float kStep = 0.02f;
inline constexpr const char* kTruckTemplate = "templates/cars/MonsterTruck.json";

inline void expectNear(const Vector3& a, const Vector3& b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class VehicleGame : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        rut::Haptics::reset();
    }
    void TearDown() override {
        for (auto t : steerTokens) SteerNew::OnSteer.remove(t);
        for (auto t : gasTokens) SteerNew::OnGas.remove(t);
        steerTokens.clear();
        gasTokens.clear();
        GameFixture::TearDown();
    }

    // Launches into the first level and taps to start, as a player does.
    void startRun() {
        launch();
        frames(10);
        ASSERT_TRUE(click("TapToStartButton"));
        frames(2);
        ASSERT_TRUE(car());
    }
    // Frames of exactly one physics step each.
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine->frame(kStep);
    }

    Carcontroller* car() const { return CarManager::Instance ? CarManager::Instance->myCar.get() : nullptr; }
    MonsterTruckController& truck() const { return *car()->truck; }
    rut::Rigidbody& body() const { return *truck().rb; }
    MainManager& manager() const { return *MainManager::instance; }
    static rut::Rigidbody* bodyOf(const rut::Ref<rut::HingeJoint>& j) {
        return j ? j->getComponent<rut::Rigidbody>() : nullptr;
    }

    rut::SceneObject* visible(const std::string& name) const {
        rut::SceneObject* o = nullptr;
        engine->forEachObject([&](rut::SceneObject& c) {
            if (!o && c.name == name && rut::UISystem::isVisibleUI(c)) o = &c;
        });
        return o;
    }
    std::string textNamed(const std::string& name) const {
        rut::SceneObject* o = engine->findObject(name);
        auto* t = o ? o->getComponent<rut::Text>() : nullptr;
        return t ? t->text : "<missing>";
    }

    // Window pixels, origin top left.
    Vector2 wheelCentre() const {
        Vector2 c;
        rut::SceneObject* w = engine->findObject("SteeringWheel");
        EXPECT_TRUE(w && rut::UISystem::screenCenterOf(*w, c));
        return c;
    }
    // A point on a circle of radius r about the wheel's centre, `deg` degrees clockwise from the top.
    Vector2 onCircle(float deg, float r = 80) const {
        Vector2 c = wheelCentre();
        float a = deg * rut::Mathf::Deg2Rad;
        return {c.x + r * std::sin(a), c.y - r * std::cos(a)};
    }
    static void press(const Vector2& p) { rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, p}); }
    static void move(const Vector2& p) { rut::Input::queuePointer({rut::PointerInput::Kind::Move, 0, p}); }
    static void release(const Vector2& p) { rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, p}); }

    SteerNew& steeringWheel() const { return *engine->findObject("SteeringWheel")->getComponent<SteerNew>(); }

    // Records what the steering wheel publishes.
    void listen() {
        steerTokens.push_back(SteerNew::OnSteer.add([this](float v) { steer.push_back(v); }));
        gasTokens.push_back(SteerNew::OnGas.add([this](bool g) { gas.push_back(g); }));
    }
    std::vector<float> steer;
    std::vector<bool> gas;
    std::vector<rut::Event<float>::Token> steerTokens;
    std::vector<rut::Event<bool>::Token> gasTokens;
};

}  // namespace vehicletest
