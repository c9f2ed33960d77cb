// The on-screen controls through real pointer events: the steering wheel (also the gas pedal), the
// gear button, and the older steering wheel whose first press starts the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "VehicleFixture.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIManager.h"
#include "vehicle/Gear.h"
#include "vehicle/Steering.h"

namespace vehicletest {
namespace {

using rut::RigidbodyConstraints;

// Drives the newer wheel during a started run. The tests read the gas and steer records, which
// begin empty, so a test can compare the whole gas history or just the latest value.
class vehicleSteer : public VehicleGame {
protected:
    void SetUp() override {
        VehicleGame::SetUp();
        startRun();
        listen();
    }
    float wheelAngle() const { return steeringWheel().wheelAngle; }
    // The image's turn on screen, clockwise positive.
    float imageTurn() const {
        // The z angle grows counter-clockwise, hence the minus sign, and deltaAngle brings it into
        // the half turn on either side of zero. A wheel turned 85 degrees clockwise may read 275
        // or -85, and both give 85.
        return -rut::Mathf::deltaAngle(0, steeringWheel().transform().localEulerAngles().z);
    }
    // Circles the finger from `from` to `to` degrees clockwise (negative steps: counter-clockwise).
    void circle(float from, float to, float stepDeg = 10) {
        // Rounding up keeps a step at or below stepDeg and lands the last one exactly on `to`: 0
        // to 85 takes 9 steps of about 9.4 degrees. The steps must stay small, because two distant
        // points do not tell which way round the finger went. Equal angles give no move at all.
        const int n = static_cast<int>(std::ceil(std::fabs(to - from) / stepDeg));
        for (int i = 1; i <= n; ++i) {
            move(onCircle(from + (to - from) * static_cast<float>(i) / static_cast<float>(n)));
            frames(1);
        }
    }
};

TEST_F(vehicleSteer, PressHoldsTheGasAndOnlyTheFirstTouchFreesTheCarBody) {
    EXPECT_EQ(body().constraints(),
              RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ)
        << "the car stands held until the wheel is touched";
    press(onCircle(0));
    frames(1);
    EXPECT_EQ(gas, std::vector<bool>{true});
    EXPECT_TRUE(car()->isMoving);
    EXPECT_TRUE(steeringWheel().firstTouch);
    EXPECT_EQ(body().constraints(), RigidbodyConstraints::None);
    release(onCircle(0));
    frames(1);
    EXPECT_EQ(gas, (std::vector<bool>{true, false}));
    EXPECT_FALSE(car()->isMoving);
    // This constraint serves as a marker. If the second press freed the body again, it would read
    // None instead.
    body().setConstraints(RigidbodyConstraints::FreezePositionX);
    press(onCircle(0));
    frames(1);
    EXPECT_EQ(body().constraints(), RigidbodyConstraints::FreezePositionX);
    EXPECT_EQ(gas.back(), true);
}

TEST_F(vehicleSteer, CirclingTheFingerTurnsTheWheelToItsStopAndTheFrontWheelsToFullLock) {
    for (const float dir : {1.0f, -1.0f}) {  // +1 clockwise
        SCOPED_TRACE(dir);
        press(onCircle(0));
        frames(1);
        circle(0, dir * 85);
        EXPECT_NEAR(wheelAngle(), dir * 85, 0.1f);
        EXPECT_NEAR(imageTurn(), dir * 85, 0.1f);
        // The steering angle is the wheel's share of its 120 degree stop times 35, so 85 degrees
        // gives about 24.8.
        EXPECT_NEAR(steer.back(), dir * 85 / 120 * 35, 0.05f);
        // On past the stop, round the far side and back up to the top.
        circle(dir * 85, dir * 355);
        // The finger ends 355 degrees round, close to where it began, but the wheel stays at 120.
        // It follows the finger's accumulated travel, not its position alone.
        EXPECT_EQ(wheelAngle(), dir * 120);
        EXPECT_EQ(SteerNew::steeringInput, dir);
        EXPECT_EQ(steer.back(), dir * 35);
        EXPECT_EQ(truck().horizontalInput, dir);
        steps(1);
        EXPECT_EQ(truck().steeringJoint[0]->spring().targetPosition, dir * truck().MaxTurnAngle);
        EXPECT_EQ(truck().steeringJoint[1]->spring().targetPosition, dir * truck().MaxTurnAngle);
        release(onCircle(355 * dir));
        // From 120 degrees at 650 degrees per second the wheel needs 12 frames, so 60 are ample.
        // The pass in the other direction relies on starting from zero.
        frames(60);
        ASSERT_EQ(wheelAngle(), 0);
    }
}

TEST_F(vehicleSteer, InsideTheDeadCircleTheWheelHoldsAndLeavingItDoesNotJump) {
    // The second argument is the distance from the centre: 10 and 15 lie inside the dead circle,
    // 80 lies outside.
    press(onCircle(0, 10));
    frames(1);
    for (float d : {45.0f, 90.0f, 135.0f}) {
        move(onCircle(d, 15));
        frames(1);
    }
    EXPECT_EQ(wheelAngle(), 0);
    // Out of the circle at the angle the finger already had: no turn yet, then it follows.
    move(onCircle(135, 80));
    frames(1);
    // The finger's angle is tracked inside the circle even though the wheel holds. Measured from
    // the press at 0 instead, leaving at 135 would throw the wheel to its stop.
    EXPECT_NEAR(wheelAngle(), 0, 1e-3f);
    move(onCircle(150, 80));
    frames(1);
    EXPECT_NEAR(wheelAngle(), 15, 0.05f);
}

TEST_F(vehicleSteer, ReleasedAtNinetyDegreesTheWheelSpringsBackToExactlyZero) {
    press(onCircle(0));
    frames(1);
    circle(0, 90);
    ASSERT_NEAR(wheelAngle(), 90, 0.05f);
    // Dropping the earlier values leaves just the spring-back for the order check below.
    steer.clear();
    release(onCircle(90));
    frames(1);
    EXPECT_EQ(gas.back(), false);
    const float perFrame = 650.0f / 60.0f;
    EXPECT_NEAR(wheelAngle(), 90 - perFrame, 0.05f) << "the first pass runs at the release";
    int framesToZero = 1;
    while (wheelAngle() != 0 && framesToZero < 60) {
        frames(1);
        ++framesToZero;
    }
    // At about 10.83 degrees a frame, eight frames leave 3.3 degrees, and the ninth stops at zero
    // instead of overshooting.
    EXPECT_EQ(framesToZero, 9) << "about 0.14 s at 60 frames a second";
    EXPECT_EQ(wheelAngle(), 0);
    EXPECT_NEAR(imageTurn(), 0, 1e-4f);
    ASSERT_FALSE(steer.empty());
    EXPECT_EQ(steer.back(), 0);
    // Read backwards the values must not decrease, so in time order they fall or stay equal.
    EXPECT_TRUE(std::is_sorted(steer.rbegin(), steer.rend())) << "it only ever falls back";
    const size_t sent = steer.size();
    frames(5);
    EXPECT_EQ(steer.size(), sent) << "the spring-back ends at zero";
}

TEST_F(vehicleSteer, APressDuringSpringBackDoesNotStopIt) {
    press(onCircle(0));
    frames(1);
    circle(0, 90);
    release(onCircle(90));
    frames(2);
    // Two passes have brought 90 down to about 68.3. The wheel must still be off zero here, or the
    // press would not meet a spring-back in progress.
    const float returning = wheelAngle();
    ASSERT_GT(returning, 0);
    press(onCircle(90));
    frames(1);
    EXPECT_EQ(gas.back(), true);
    EXPECT_LT(wheelAngle(), returning);
    // The finger is held still, so it adds no turn of its own, and ten frames cover the remaining
    // distance of under 60 degrees.
    frames(10);
    EXPECT_EQ(wheelAngle(), 0) << "still pulled back while held";
    EXPECT_TRUE(car()->isMoving);
}

TEST_F(vehicleSteer, FirstGearClickSelectsReverseAndTheCarFollows) {
    rut::SceneObject& button = *visible("GearButton");
    Gear& gear = *button.getComponent<Gear>();
    std::vector<bool> heard;
    const auto subscription = Gear::onGearChanged.subscribe([&](bool up) { heard.push_back(up); });
    // The haptics count may include earlier pulses, so the check compares against this starting
    // value.
    const int pulses = rut::Haptics::playCount();
    ASSERT_TRUE(click("GearButton"));
    frames(1);
    EXPECT_FALSE(gear.isGearUp);
    EXPECT_EQ(gear.myImg->sprite, gear.off);
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(car()->forward, -1);
    EXPECT_EQ(rut::Haptics::playCount(), pulses + 1);
    EXPECT_EQ(rut::Haptics::lastPattern(), rut::Haptics::Pattern::MediumImpact);
    EXPECT_LT(button.transform().localScale().x, 1.0f);
    frames(30);
    expectNear(button.transform().localScale(), Vector3::one() * 0.9f, 1e-5f);
    // A second click restarts the press from full size and flips back to forward.
    ASSERT_TRUE(click("GearButton"));
    frames(1);
    EXPECT_TRUE(gear.isGearUp);
    EXPECT_EQ(gear.myImg->sprite, gear.on);
    EXPECT_EQ(car()->forward, 1);
    // The button was resting at 0.9, so a scale above 0.95 one frame after the click shows that
    // the animation began again from full size.
    EXPECT_GT(button.transform().localScale().x, 0.95f);
    frames(30);
    expectNear(button.transform().localScale(), Vector3::one() * 0.9f, 1e-5f);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

// The older wheel, placed on the gameplay screen before the run has been started.
class vehicleSteering : public VehicleGame {};

TEST_F(vehicleSteering, FirstPressFreesTheCarSwitchesToTheGameItemsLogsAndStartsTheLevel) {
    launch();
    frames(10);
    ASSERT_TRUE(car());
    UIManager& ui = *UIManager::Instance;
    ASSERT_TRUE(ui.menuItems->activeInHierarchy());
    ASSERT_FALSE(ui.gameItems->activeInHierarchy());
    // The wheel hangs beside the menu items, not under them, so it stays on screen when the first
    // press hides them and can take the second press.
    rut::SceneObject& panel = ui.menuItems->transform().parent()->object();
    rut::SceneObject& image = rut::SceneObject::create("OldWheel", &panel.transform());
    image.addComponent<rut::RectTransform>().sizeDelta = {400, 400};
    auto& graphic = image.addComponent<rut::Image>();
    auto& steering = rut::SceneObject::create("OldSteering").addComponent<Steering>();
    steering.UI_Element = rut::Ref<rut::Graphic>(&graphic);
    std::vector<bool> heard;
    const auto subscription = Steering::OnGas.subscribe([&](bool g) { heard.push_back(g); });
    frames(1);
    Vector2 c;
    ASSERT_TRUE(rut::UISystem::screenCenterOf(image, c));
    // Confirms that nothing covers the wheel at this point; otherwise the press would go to
    // another graphic.
    ASSERT_EQ(rut::UISystem::hitTest(c), &graphic);
    // The level's own car reference is still empty although car() already finds one. It is filled
    // when the run starts, which makes it the sign checked after the press.
    ASSERT_FALSE(manager().currentLevel->myCar);
    press(c);
    frames(1);
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_TRUE(steering.wheelBeingHeld);
    EXPECT_EQ(body().constraints(), RigidbodyConstraints::None);
    EXPECT_FALSE(ui.menuItems->activeInHierarchy());
    EXPECT_TRUE(ui.gameItems->activeInHierarchy());
    EXPECT_EQ(countLog("555", rut::LogLevel::Error), 1);
    EXPECT_TRUE(manager().currentLevel->myCar) << "the level's run has started";
    release(c);
    frames(1);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(steering.wheelBeingHeld);
    press(c);
    frames(1);
    EXPECT_EQ(countLog("555", rut::LogLevel::Error), 1) << "only the first press";
}

}  // namespace
}  // namespace vehicletest
