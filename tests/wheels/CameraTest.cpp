// The follow camera on the real truck, its settings, its damping, and the menu camera's orbit.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "WheelsFixture.h"
#include "game/LevelContainer.h"
#include "platform/core/Mathf.h"
#include "platform/input/Input.h"
#include "vehicle/MenuCamera.h"

namespace wheelstest {
namespace {

using rut::Quaternion;

// Leaves y out, so the follow distance is measured along the ground and the rig's height does not
// count towards it: (3, 12, 4) gives 5.
float horizontal(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Runs the real game with a truck on the level. Both pointers are borrowed from the scene, and the
// rig takes its numbers from the settings, so the tests change the settings and then read the
// camera.
class wheelsFollowCamera : public WheelsGame {
protected:
    void SetUp() override {
        WheelsGame::SetUp();
        startRunWithTyres();
        // The home scene brings the settings and each level its follow camera; spawn them only
        // where the content has none.
        settings = CameraSettings::instance ? CameraSettings::instance.get()
                                            : spawn(kCameraSettings).getComponent<CameraSettings>();
        rig = CarCameraScript::instance ? CarCameraScript::instance.get()
                                        : spawn(kFollowCamera).getComponent<CarCameraScript>();
        // Gives objects that were just spawned time to register. The two checks below then show
        // that the tests hold the registered pair and not a duplicate that is about to go.
        steps(2);
        ASSERT_EQ(CarCameraScript::instance.get(), rig);
        ASSERT_EQ(CameraSettings::instance.get(), settings);
    }
    // The rig follows this child of the car, not the car's body, and it is looked up afresh on
    // each call.
    rut::Transform& target() const { return car()->cameraTarget->transform(); }
    rut::Transform& cam() const { return rig->transform(); }
    rut::Camera& view() const { return *rig->getComponentInChildren<rut::Camera>(); }
    // The pose the rig is to have after each frame while it follows.
    void expectFollowing() {
        const Vector3 to = target().position() - cam().position();
        // Distance is checked on the ground only, but the direction below uses the full vector, so
        // a camera high above the target must also tilt down to it.
        EXPECT_NEAR(horizontal(to), settings->distance, 1e-3f);
        vehicletest::expectNear(cam().forward(), to.normalized(), 1e-3f);
        EXPECT_FLOAT_EQ(view().fieldOfView, settings->fov);
        // The rig also writes to the target: the settings' yUzaklik becomes its local z, which
        // moves the point looked at along the car.
        EXPECT_FLOAT_EQ(target().localPosition().z, settings->yUzaklik);
    }
    CameraSettings* settings = nullptr;
    CarCameraScript* rig = nullptr;
};

// Checks the pose after every one of 150 frames under gas, so a single lagging frame fails with
// its number in the trace. Failing the run must then freeze position, direction and field of view
// together.
TEST_F(wheelsFollowCamera, FollowsTheCarAndStopsWhereItIsWhenTheRunFails) {
    EXPECT_EQ(rig->target.get(), &target());
    EXPECT_EQ(rut::Camera::main(), &view());
    holdGas();
    for (int i = 0; i < 150; ++i) {
        steps(1);
        SCOPED_TRACE(i);
        expectFollowing();
    }
    // The truck needs speed before the run fails, or it would not roll on and a still camera would
    // prove nothing.
    ASSERT_GT(body().velocity().magnitude(), 2.0f);
    manager().GameFail(false);
    steps(1);
    EXPECT_TRUE(rig->stopTrace);
    const Vector3 at = cam().position(), looking = cam().forward(), carAt = target().position();
    // Planted by hand as a marker: a rig that still followed would write the settings' fov over it
    // in the next frames.
    view().fieldOfView = 33;
    steps(100);
    EXPECT_GT((target().position() - carAt).magnitude(), 0.1f) << "the car rolled on";
    vehicletest::expectNear(cam().position(), at, 1e-5f);
    vehicletest::expectNear(cam().forward(), looking, 1e-5f);
    EXPECT_EQ(view().fieldOfView, 33) << "no longer touched";
}

// Both settings start at 0, far from rest. Each 0.02 s step closes 0.011 of the gap, so after 600
// steps about 0.989^600 = 0.0013 of it is left: 0.016 of height and 0.03 degrees, well inside the
// 0.1 allowed.
TEST_F(wheelsFollowCamera, AtRestItSettlesTwelveAboveAndTwentyFiveDegreesOffTheHeading) {
    settings->height = 0;
    settings->yRotation = 0;
    for (int i = 0; i < 600; ++i) steps(1);
    // From 40 up the settings head for other values, so the resting figures hold only while the
    // truck is this slow.
    EXPECT_LT(manager().carKMH, 40);
    EXPECT_NEAR(settings->height, 12, 0.1f);
    EXPECT_NEAR(settings->yRotation, 25, 0.1f);
    // The wrapped difference still reads 25 when the two headings lie on either side of 0. The
    // tolerance is wider than for the setting, since the rig adds its own damping.
    EXPECT_NEAR(rut::Mathf::deltaAngle(target().eulerAngles().y, cam().eulerAngles().y), 25, 0.5f);
    EXPECT_NEAR(cam().position().y - target().position().y, 12, 0.2f);
    expectFollowing();
}

// The win writes 9 into the rig alone and leaves the settings at 13. The next physics step copies
// the settings over it, so the 9 does not last.
TEST_F(wheelsFollowCamera, AWinSetsTheHeightToNineUntilTheNextPhysicsStepTakesTheSettingsAgain) {
    settings->height = 13;
    manager().GameCompleted();
    EXPECT_EQ(rig->height, 9);
    steps(1);
    // The settings drift on towards their resting height in every frame after the step.
    EXPECT_NEAR(rig->height, settings->height, 0.05f);
    for (int i = 0; i < 200; ++i) steps(1);
    EXPECT_NEAR(rig->height, settings->height, 0.05f);
    // Unlike a failed run, a win leaves the rig following, so its height above the target still
    // tracks the settings.
    EXPECT_FALSE(rig->stopTrace);
    EXPECT_NEAR(cam().position().y - target().position().y, settings->height, 0.2f);
}

class wheelsCameraSettings : public WheelsGame {};

TEST_F(wheelsCameraSettings, OneSurvivesLoadsAndALaterDuplicateRemovesItself) {
    startRunWithTyres();
    CameraSettings* first = CameraSettings::instance ? CameraSettings::instance.get()
                                                     : spawn(kCameraSettings).getComponent<CameraSettings>();
    steps(1);
    // The Ref turns false once its object is destroyed, so it can be tested after the duplicate
    // has removed itself, where a plain reference would dangle.
    rut::Ref<rut::SceneObject> second(&spawn(kCameraSettings));
    steps(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(CameraSettings::instance.get(), first);
    // Loading Home puts both rules to the test: the first settings must outlive the scene change,
    // and the copy that Home brings must give way, which leaves exactly one.
    ASSERT_TRUE(click("HomeButton"));
    frames(30);
    ASSERT_EQ(engine->activeScene().name(), "Home");
    EXPECT_EQ(CameraSettings::instance.get(), first);
    EXPECT_EQ(engine->findObjectsOfType<CameraSettings>().size(), 1u);
}

// One frame moves each value by (goal - value) × 0.55 × frame time. The goals are 12 and 25 below
// a speed of 40, and 15 and 0 from 40 up. At 39 a height of 15 becomes 15 - 3 × 0.011 = 14.967.
struct SpeedCase {
    const char* name;
    int32_t kmh;
    float dt;
    float height, yRotation;  // before the frame
    float heightAfter, yRotationAfter;
};
// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class wheelsCameraSpeed : public WheelsGame, public testing::WithParamInterface<SpeedCase> {};

TEST_P(wheelsCameraSpeed, HeightAndSideAngleFollowTheSpeedFigure) {
    const SpeedCase& c = GetParam();
    // A bare manager, so that no car overwrites the speed figure.
    auto& gm = rut::SceneObject::createDormant(engine->activeScene(), "GM");
    auto& mm = gm.addComponent<MainManager>();
    // The object is still dormant here, so the level string and the container are in place before
    // awaken() starts the manager.
    mm.remoteLevelString = "0";
    mm.container = std::make_shared<LevelContainer>();
    engine->awaken({&gm});
    auto& s = rut::SceneObject::create("Settings").addComponent<CameraSettings>();
    // Lets the settings start up before the case's values go in. Set any earlier, they would
    // already have drifted by this frame.
    frames(1);
    s.height = c.height;
    s.yRotation = c.yRotation;
    mm.carKMH = c.kmh;
    engine->frame(c.dt);
    EXPECT_NEAR(s.height, c.heightAfter, 1e-4f);
    EXPECT_NEAR(s.yRotation, c.yRotationAfter, 1e-4f);
    // Without the manager the settings stay.
    engine->destroyImmediate(gm);
    engine->frame(c.dt);
    EXPECT_NEAR(s.height, c.heightAfter, 1e-4f);
}

// f = 0.55 × frame time: 0.011 at 50 frames a second.
INSTANTIATE_TEST_SUITE_P(
    wheels, wheelsCameraSpeed,
    testing::Values(SpeedCase{"SlowRisesTowardTwelveAndSwingsToTwentyFive", 0, 0.02f, 0, 0, 0.132f, 0.275f},
                    SpeedCase{"ThirtyNineIsStillSlow", 39, 0.02f, 15, 0, 15 - 3 * 0.011f, 0.275f},
                    SpeedCase{"FortyGoesTowardFifteenStraightBehind", 40, 0.02f, 12, 25, 12 + 3 * 0.011f,
                              25 - 25 * 0.011f},
                    SpeedCase{"ALongFrameMovesFurther", 80, 0.25f, 12, 25, 12 + 3 * 0.1375f,
                              25 - 25 * 0.1375f}),
    [](const testing::TestParamInfo<SpeedCase>& i) { return std::string(i.param.name); });

// The heading moves by the shorter turn × min(1, 3 × dt), the height by its gap × min(1, 2 × dt).
// From 10 to 350 the shorter turn is -20, and 0.06 of it gives 8.8. At 0.5 s both fractions reach
// 1, so the pose is met at once without overshoot.
struct DampCase {
    const char* name;
    bool manual;
    float dt;
    float heading, wanted, headingAfter;
    float y, yAfter;  // camera height over a target at 0, with the follow height 10
};
void PrintTo(const DampCase& c, std::ostream* os) { *os << c.name; }

class wheelsCameraDamping : public WheelsGame, public testing::WithParamInterface<DampCase> {};

TEST_P(wheelsCameraDamping, OneFrameOfFollowing) {
    const DampCase& c = GetParam();
    // Keeps the half-second case from being cut to a shorter frame, which would stop short of the
    // wanted pose.
    engine->time().maximumDeltaTime = 1;
    auto& t = rut::SceneObject::create("Target");
    auto& o = rut::SceneObject::create("Rig");
    auto& rig = o.addComponent<CarCameraScript>();
    rig.isformanual = c.manual;
    rig.target = &t.transform();
    // The first frame starts the script. The pose is set only afterwards, so that exactly one
    // frame of damping is measured.
    frames(1);
    // The expected poses are worked out from these defaults, so a changed default fails here
    // first.
    EXPECT_EQ(rig.distance, 18);
    EXPECT_EQ(rig.height, 10);
    // Already the full 18 behind the target for a heading of 0, so any sideways movement comes
    // from the turn alone.
    const Vector3 start{0, c.y, -18};
    o.transform().setPositionAndRotation(start, Quaternion::euler(0, c.heading, 0));
    rig.rotationVector.y = c.wanted;
    engine->frame(c.dt);
    EXPECT_NEAR(rut::Mathf::deltaAngle(c.headingAfter, o.transform().eulerAngles().y), 0, 1e-3f);
    EXPECT_NEAR(o.transform().position().y, c.yAfter, 1e-4f);
    if (c.manual) {
        // The rig stands behind the damped heading, not the wanted one. At 6 degrees that is x =
        // -18 × sin 6 = -1.88 and z = -18 × cos 6 = -17.90.
        const Vector3 behind = Quaternion::euler(0, c.headingAfter, 0) * Vector3::forward() * -18.0f;
        EXPECT_NEAR(o.transform().position().x, behind.x, 1e-3f);
        EXPECT_NEAR(o.transform().position().z, behind.z, 1e-3f);
    } else {
        vehicletest::expectNear(o.transform().position(), start, 1e-6f);
    }
}

// Turning 3 and height 2 per second: fractions 0.06 and 0.04 at 50 frames a second.
INSTANTIATE_TEST_SUITE_P(
    wheels, wheelsCameraDamping,
    testing::Values(DampCase{"FiftyFramesASecond", true, 0.02f, 0, 100, 6, 0, 0.4f},
                    DampCase{"AHalfSecondFrameJumpsToTheWantedPose", true, 0.5f, 0, 100, 100, 0, 10},
                    DampCase{"TurnsThroughZeroTheShortWay", true, 0.02f, 10, 350, 8.8f, 10, 10},
                    DampCase{"TurnsThroughOneEightyTheShortWay", true, 0.02f, 170, 190, 171.2f, 10, 10},
                    DampCase{"WithoutACarManagerOnlyAManualCameraFollows", false, 0.02f, 0, 100, 0, 3, 3}),
    [](const testing::TestParamInfo<DampCase>& i) { return std::string(i.param.name); });

struct OrbitCase {
    const char* name;
    rut::Vector2 offset;  // window pixels from the press point, y down
    float pitchAfter, yawAfter;
};
void PrintTo(const OrbitCase& c, std::ostream* os) { *os << c.name; }

class wheelsMenuCamera : public WheelsGame, public testing::WithParamInterface<OrbitCase> {};

// The offset from the press point sets a turning speed, not an angle: 100 pixels add 10 degrees in
// each of the three steps, so the yaw ends at 30. Pitch is held between 0 and 40, which a 400
// pixel drag reaches in the first step.
TEST_P(wheelsMenuCamera, HoldingAwayFromThePressPointTurnsAtARateOfTheOffset) {
    const OrbitCase& c = GetParam();
    auto& o = rut::SceneObject::create("MenuCam");
    // Starts midway between the pitch limits, so that drags up and down both have room to move.
    o.transform().setEulerAngles({20, 0, 0});
    auto& m = o.addComponent<MenuCamera>();
    const rut::Vector2 p{270, 480};
    rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, p});
    // The press alone must not turn the camera; it only records where the finger went down.
    steps(1);
    EXPECT_NEAR(o.transform().eulerAngles().x, 20, 1e-3f);
    EXPECT_NEAR(m.dragOrigin.x, 270, 1e-6f);
    // A single move event serves all three steps, so the turning has to go on without new input.
    rut::Input::queuePointer({rut::PointerInput::Kind::Move, 0, {p.x + c.offset.x, p.y + c.offset.y}});
    steps(3);  // held still away from the press point
    EXPECT_NEAR(o.transform().eulerAngles().x, c.pitchAfter, 1e-2f);
    EXPECT_NEAR(rut::Mathf::deltaAngle(0, o.transform().eulerAngles().y), c.yawAfter, 1e-2f);
    rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, {p.x + c.offset.x, p.y + c.offset.y}});
    steps(1);
    // Taken after the step that handles the release, so only turning in later steps counts as a
    // failure.
    const Vector3 released = o.transform().eulerAngles();
    steps(3);
    vehicletest::expectNear(o.transform().eulerAngles(), released, 1e-4f);
}

// 5 degrees per pixel per second: 100 pixels over a 0.02 s frame is 10 degrees.
INSTANTIATE_TEST_SUITE_P(wheels, wheelsMenuCamera,
                         testing::Values(OrbitCase{"HoldingRightTurnsRight", {100, 0}, 20, 30},
                                         OrbitCase{"HoldingLeftTurnsLeft", {-50, 0}, 20, -15},
                                         OrbitCase{"DraggingUpLowersThePitch", {0, -20}, 14, 0},
                                         OrbitCase{"DraggingFarUpStopsAtLevel", {0, -400}, 0, 0},
                                         OrbitCase{"DraggingFarDownStopsAtForty", {0, 400}, 40, 0}),
                         [](const testing::TestParamInfo<OrbitCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace wheelstest
