// The driving controller of the player car in a real run of the first level.
#include <gtest/gtest.h>

#include <string>

#include "VehicleFixture.h"
#include "platform/core/Mathf.h"
#include "ui/UIManager.h"

namespace vehicletest {
namespace {

using rut::RigidbodyConstraints;

class vehicleCarcontroller : public VehicleGame {
protected:
    float curve(float t) const { return rut::Mathf::clamp01(manager().carGasCurve.evaluate(t)); }
    rut::SceneObject& brakeLight() const { return *car()->frenObj; }
    // The speed the controller reads at its next step.
    void setSpeed(float v) { body().setVelocity({0, v, 0}); }
};

TEST_F(vehicleCarcontroller, SpeedFigureIsSpeedTimesSixPointSixAndItsTextChangesOnlyEveryThirtiethFrame) {
    startRun();
    ASSERT_TRUE(UIManager::Instance && UIManager::Instance->kmhText);
    const std::string& shown = UIManager::Instance->kmhText->text;
    std::string expected = shown;
    int updates = 0;
    for (int i = 0; i < 65; ++i) {
        const int frame = rut::Time::frameCount() + 1;
        const bool due = frame % 30 == 0;
        // Due frames use exactly 10: the figure is 66 and the text shows twice that, 132. On other
        // frames the speed stays below 10 (at most 1 + 0.13 * 64 = 9.32), so a text refreshed
        // early would not match.
        const float v = due ? 10.0f : 1.0f + 0.13f * static_cast<float>(i);
        setSpeed(v);
        steps(1);
        SCOPED_TRACE(frame);
        EXPECT_EQ(manager().carKMH, static_cast<int>(v * 6.6f));
        if (due) {
            EXPECT_EQ(manager().carKMH, 66);
            expected = "132";
            ++updates;
        }
        EXPECT_EQ(shown, expected);
    }
    // Any 65 frames in a row hold two or three multiples of 30, so this count also depends on the
    // frame at which startRun() returns.
    EXPECT_EQ(updates, 2);
}

TEST_F(vehicleCarcontroller, HeldGasClimbsTheGasCurveInFourSecondsAndAReleaseOnlyPartlyUnwindsIt) {
    startRun();
    Level& level = *manager().currentLevel;
    const float fuel0 = level.fuelTime, time0 = manager().GameTime;
    car()->OnGas(true);
    steps(1);
    EXPECT_FLOAT_EQ(car()->gasTimer, 0.25f * kStep);
    // The force is taken from the curve before the timer advances, so during the climb it lags the
    // timer by one step: the first step uses curve(0).
    EXPECT_FLOAT_EQ(car()->maxAng, 600 * curve(0));
    steps(1);
    EXPECT_FLOAT_EQ(car()->maxAng, 600 * curve(0.25f * kStep));
    int held = 2;
    for (; car()->gasTimer < 1 && held < 300; ++held) steps(1);
    EXPECT_NEAR(held, 200, 1) << "a full ramp takes 4 s";
    EXPECT_LT(car()->gasTimer, 1.0f + 0.25f * kStep + 1e-4f);
    const float top = car()->gasTimer;
    // Brings the total to 225 held steps whatever held came to: 201 gives 24 more. The fuel and
    // clock checks below count on that total.
    steps(25 - (held - 200));
    EXPECT_EQ(car()->gasTimer, top) << "the ramp stops at the curve's end";
    EXPECT_FLOAT_EQ(car()->maxAng, 600 * curve(top));
    EXPECT_FLOAT_EQ(truck().torque, car()->maxAng);
    EXPECT_EQ(truck().angularSpeed, 540);
    EXPECT_EQ(truck().verticalInput, 1);
    for (auto& j : truck().wheelJoints) {
        EXPECT_EQ(j->motor().targetVelocity, 540);
        EXPECT_FLOAT_EQ(j->motor().force, truck().torque);
    }
    // Held in place before the first touch, the car is stuck: the push timer runs.
    EXPECT_EQ(car()->maxAngIttirme, 1.6f);
    EXPECT_GT(car()->maxAngIttirmeTimer, 0);
    // Fuel and the run clock advance one step per held step.
    EXPECT_NEAR(level.fuelTime - fuel0, 225 * kStep, 1e-3f);
    EXPECT_NEAR(manager().GameTime - time0, 225 * kStep, 1e-3f);

    car()->OnGas(false);
    const float force = car()->maxAng;
    steps(50);
    // 50 steps are one second, so the timer unwinds at 0.8 a second against 0.25 while climbing.
    EXPECT_NEAR(car()->gasTimer, top - 0.8f, 1e-3f);
    // The force decays on its own path, losing the fraction kStep at each step, and does not
    // follow the curve back down: with kStep at 0.02 about 36% is left.
    EXPECT_NEAR(car()->maxAng, force * std::pow(1 - kStep, 50.0f), 1e-2f);
    EXPECT_EQ(truck().verticalInput, 0);
    EXPECT_EQ(car()->stackTimer, 0);
    for (auto& j : truck().wheelJoints) EXPECT_EQ(j->motor().force, 0) << "no drive without gas";

    const float resume = car()->gasTimer;
    car()->OnGas(true);
    steps(1);
    // The ramp picks up at the leftover timer, about 0.2, and not at zero; the force jumps back
    // onto the curve instead of growing from its decayed value.
    EXPECT_FLOAT_EQ(car()->maxAng, 600 * curve(resume));
}

TEST_F(vehicleCarcontroller, ReleasedGasLocksTheWheelsAndShowsTheBrakeLightHeldGasFreesThem) {
    startRun();
    car()->OnGas(true);
    steps(5);
    car()->OnGas(false);
    // The light switches inside OnGas() itself, before a physics step has run; the wheels wait for
    // the next step.
    EXPECT_TRUE(brakeLight().activeSelf());
    car()->stackTimer = 1;
    car()->onPhysicsStep();
    for (auto& w : truck().wheels) EXPECT_EQ(w->angularDrag(), 3e7f);
    for (size_t i : {2u, 3u})
        EXPECT_EQ(bodyOf(truck().wheelJoints[i])->constraints(), RigidbodyConstraints::FreezeRotationX) << i;
    EXPECT_EQ(car()->stackTimer, 0);
    EXPECT_EQ(truck().verticalInput, 0);

    car()->OnGas(true);
    EXPECT_FALSE(brakeLight().activeSelf());
    car()->onPhysicsStep();
    for (auto& w : truck().wheels) EXPECT_EQ(w->angularDrag(), 0);
    for (size_t i : {2u, 3u})
        EXPECT_EQ(bodyOf(truck().wheelJoints[i])->constraints(), RigidbodyConstraints::None) << i;
    EXPECT_EQ(truck().verticalInput, 1);
}

TEST_F(vehicleCarcontroller, ReverseGearDrivesTheMotorsBackward) {
    startRun();
    const int pulses = rut::Haptics::playCount();
    car()->OnGearChanged(false);
    EXPECT_EQ(car()->forward, -1);
    EXPECT_EQ(rut::Haptics::playCount(), pulses + 1);
    EXPECT_EQ(rut::Haptics::lastPattern(), rut::Haptics::Pattern::MediumImpact);
    car()->OnGas(true);
    steps(3);
    EXPECT_EQ(truck().verticalInput, -1);
    for (auto& j : truck().wheelJoints) EXPECT_EQ(j->motor().targetVelocity, -540);
    car()->OnGearChanged(true);
    steps(1);
    EXPECT_EQ(truck().verticalInput, 1);
}

// One kind of slide: factor scales the motor force, wheelDrag is put on the wheels until recovery
// is over, and recoverySteps counts the steps in which the factor climbs back to 1. The stronger
// slide starts lower and takes one step longer.
struct Slide {
    bool strong;
    float factor, wheelDrag;
    int recoverySteps;
};
class vehicleCarcontrollerSlide : public vehicleCarcontroller, public testing::WithParamInterface<Slide> {};

TEST_P(vehicleCarcontrollerSlide, ScalesTheMotorForceAStepLateAndDragsTheWheelsUntilItWearsOff) {
    const Slide c = GetParam();
    startRun();
    // Held for the whole test, since released gas would lock the wheels with its own drag and hide
    // the slide's.
    car()->OnGas(true);
    steps(100);
    car()->SetKaymaEfekti(c.strong);
    steps(1);
    EXPECT_EQ(car()->yavaslama, c.factor);
    EXPECT_FLOAT_EQ(truck().torque, car()->maxAng) << "this step still used the old factor";
    steps(1);
    EXPECT_FLOAT_EQ(truck().torque, c.factor * car()->maxAng);
    for (auto& w : truck().wheels) EXPECT_EQ(w->angularDrag(), c.wheelDrag);
    int pinned = 2;
    while (car()->yavaslama == c.factor && pinned < 20) {
        steps(1);
        ++pinned;
    }
    // The last step counted already raised the factor, so it is taken off here and recovery starts
    // from 1. At 0.02 s a step, 1/9 s is 5.6 steps, rounded up to 6.
    EXPECT_EQ(pinned - 1, 6) << "one slide lasts 1/9 s";
    int recovery = 1;
    while (car()->yavaslama < 1 && recovery < 20) {
        steps(1);
        ++recovery;
    }
    EXPECT_EQ(car()->yavaslama, 1.0f);
    EXPECT_EQ(recovery, c.recoverySteps);
    // The wheels keep the slide's drag through the step in which the factor reaches 1; the next
    // step frees them.
    for (auto& w : truck().wheels) EXPECT_EQ(w->angularDrag(), c.wheelDrag);
    steps(1);
    for (auto& w : truck().wheels) EXPECT_EQ(w->angularDrag(), 0) << "free again once recovered";
    EXPECT_TRUE(car()->kaymaOnce);
}

INSTANTIATE_TEST_SUITE_P(vehicle, vehicleCarcontrollerSlide,
                         testing::Values(Slide{false, 0.19f, 154555, 7}, Slide{true, 0.11f, 354555, 8}),
                         [](const auto& info) { return info.param.strong ? "StrongMud" : "Slippery"; });

class vehicleCarcontrollerEnd : public vehicleCarcontroller, public testing::WithParamInterface<bool> {};

TEST_P(vehicleCarcontrollerEnd, WinStopsTheWheelsAndFailAlsoDragsTheBody) {
    const bool fail = GetParam();
    startRun();
    car()->OnGas(true);
    car()->OnSteer(35);
    steps(20);
    // Read before the event, as a win must leave both at these values while a fail sets them to 4.
    const float drag = body().drag(), angularDrag = body().angularDrag();
    Level* lv = manager().currentLevel.get();
    if (fail)
        manager().OnLevelFail.invoke(lv);
    else
        MainManager::OnLevelComplete.invoke(lv);
    EXPECT_TRUE(car()->isGameCompleted);
    for (auto& w : truck().wheels) {
        EXPECT_EQ(w->drag(), 99);
        EXPECT_EQ(w->angularDrag(), 99);
    }
    EXPECT_EQ(body().drag(), fail ? 4 : drag);
    EXPECT_EQ(body().angularDrag(), fail ? 4 : angularDrag);
    // Stopped: the inputs are held at zero whatever the controls say, and the clock stands.
    const float clock = manager().GameTime;
    // Gas would normally give an input of 1 and clear the wheel drag; after the end of the level
    // neither happens.
    car()->OnGas(true);
    steps(5);
    EXPECT_EQ(truck().verticalInput, 0);
    EXPECT_EQ(truck().horizontalInput, 0);
    EXPECT_EQ(manager().GameTime, clock);
    for (auto& w : truck().wheels) EXPECT_EQ(w->angularDrag(), 99);
    MainManager::OnLevelStart.invoke(lv);
    EXPECT_FALSE(car()->isGameCompleted);
}

INSTANTIATE_TEST_SUITE_P(vehicle, vehicleCarcontrollerEnd, testing::Bool(),
                         [](const auto& info) { return info.param ? "Fail" : "Win"; });

// The pulse is the same MediumImpact in all four cases; a strong bump shows in carpismaDelay being
// set to 2. With 50 steps to a second, the second bump comes after 1 s, inside the cool-down, and
// the third 101 steps after the first, at 2.02 s. By the last one the cool-down is over again, so
// its speed of 1.2 alone keeps it from counting as strong.
TEST_F(vehicleCarcontroller, HardBumpsGiveAStrongPulseAtMostEveryTwoSecondsAndSlowOnesAMediumOne) {
    startRun();
    struct Bump {
        int stepsBefore;
        float speed;
        bool strong;
    };
    // A strong bump, a second one a second later, one after the cool-down, and one too slow.
    for (const Bump b : {Bump{0, 5, true}, Bump{50, 5, false}, Bump{51, 5, true}, Bump{101, 1.2f, false}}) {
        steps(b.stepsBefore);
        SCOPED_TRACE(rut::Time::frameCount());
        const int pulses = rut::Haptics::playCount();
        const float delay = car()->carpismaDelay;
        setSpeed(b.speed);
        car()->OnTrigger();
        EXPECT_EQ(rut::Haptics::playCount(), pulses + 1);
        EXPECT_EQ(rut::Haptics::lastPattern(), rut::Haptics::Pattern::MediumImpact);
        EXPECT_EQ(car()->carpismaDelay, b.strong ? 2.0f : delay);
    }
}

TEST_F(vehicleCarcontroller, FinishedRunStillReportsSpeedAndCoolsDownButLeavesTheInputs) {
    startRun();
    manager().finish = true;
    car()->OnGas(true);
    car()->carpismaDelay = 1;
    // Marker values: if they survive the step, the inputs and the torque were left alone even
    // though the gas is held.
    truck().verticalInput = 0.5f;
    truck().horizontalInput = 0.25f;
    truck().torque = 7;
    const float clock = manager().GameTime;
    setSpeed(4);
    car()->onPhysicsStep();
    EXPECT_EQ(manager().carKMH, 26);
    EXPECT_FLOAT_EQ(car()->carpismaDelay, 1 - kStep);
    EXPECT_EQ(truck().verticalInput, 0.5f);
    EXPECT_EQ(truck().horizontalInput, 0.25f);
    EXPECT_EQ(truck().torque, 7);
    EXPECT_EQ(car()->gasTimer, 0);
    EXPECT_EQ(manager().GameTime, clock);
}

TEST_F(vehicleCarcontroller, RKeyReloadsTheLevelScene) {
    startRun();
    // The reference turns empty when its level is destroyed. That is the proof of a reload, as the
    // scene name alone could not tell the new scene from the old.
    rut::Ref<Level> before(manager().currentLevel);
    rut::Input::queueKeyDown(rut::Key::R);
    steps(1);
    rut::Input::queueKeyUp(rut::Key::R);
    steps(1);
    EXPECT_FALSE(before);
    EXPECT_EQ(engine->activeScene().name(), "Level1");
}

TEST_F(vehicleCarcontroller, WheelSizeFollowsTheStoredPowerLevelAndAnUpgradeStoresOneMore) {
    store->setInt("getupgradepowerrr_0", 5);
    startRun();
    // Size is 1 + 0.05 per level: level 5 gives 1.25.
    for (auto& w : truck().wheels) expectNear(w->transform().localScale(), Vector3::one() * 1.25f, 1e-5f);
    store->setInt("getupgradepowerrr_0", 10);
    car()->UpgradeWheels();
    EXPECT_EQ(store->getInt("getupgradepowerrr_0", 0), 11);
    for (auto& w : truck().wheels) expectNear(w->transform().localScale(), Vector3::one() * 1.5f, 1e-5f);
    car()->UpgradeWheels();
    EXPECT_EQ(store->getInt("getupgradepowerrr_0", 0), 12);
    // The stored level goes on to 12 but the size stays at 1.5, which level 10 already reaches.
    for (auto& w : truck().wheels) expectNear(w->transform().localScale(), Vector3::one() * 1.5f, 1e-5f);
}

}  // namespace
}  // namespace vehicletest
