// The finish: a car reaching its trigger completes the level; the off-screen indicator points at it
// from the start of the race until it is switched off.
#include "course/Target.h"
#include "game/GameTypes.h"
#include "platform/fx/Camera.h"
#include "platform/indicator/OffScreenIndicator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "run/RunFixture.h"
#include "vehicle/Carcontroller.h"

namespace {

// Looks its objects up by name in the running scene, so startRun or launch has to come before the
// helpers are used.
class runFinish : public RunFixture {
protected:
    Target& finish() { return *engine->findObject("Finish")->getComponent<Target>(); }
    rut::ParticleSystem& burst() {
        return *engine->findObject("FinishBurst")->getComponent<rut::ParticleSystem>();
    }
    rut::OffScreenIndicator& indicator() {
        return *engine->findObject("TargetIndicator")->getComponent<rut::OffScreenIndicator>();
    }
    rut::Collider& carPart(const std::string& name) {
        rut::Collider* found = nullptr;
        // The name alone is not enough, since something outside the car may share it; the object
        // must also have a Carcontroller on itself or above it. The first match that carries a
        // collider is kept.
        engine->forEachObject([&](rut::SceneObject& o) {
            if (!found && o.name == name && o.getComponentInParent<Carcontroller>())
                found = o.getComponent<rut::Collider>();
        });
        EXPECT_TRUE(found) << name;
        return *found;
    }
};

struct ArrivalCase {
    const char* collider;  // a part of the car, or a rock beside the track
    bool withMarker;
    bool completes;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) {
    *os << c.collider << (c.withMarker ? "" : " at a finish without marker");
}

class runFinishArrival : public runFinish, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(runFinishArrival, OnlyACarColliderCompletesTheLevel) {
    const ArrivalCase& c = GetParam();
    startRun();
    // Takes away only the finish's reference to its marker. The marker object stays in the scene,
    // so its renderer can still be looked at below.
    if (!c.withMarker) finish().rendererObj = {};
    rut::MeshRenderer* marker = engine->findObject("FinishMarker")->getComponent<rut::MeshRenderer>();
    int wins = 0;
    const auto subscription = MainManager::OnLevelComplete.subscribe([&](Level*) { ++wins; });
    rut::Collider* other = nullptr;
    if (std::string(c.collider) == "Rock") {
        auto& rock = rut::SceneObject::create("Rock");
        other = &rock.addComponent<rut::SphereCollider>();
    } else {
        other = &carPart(c.collider);
    }
    // There is no physics world in this fixture to report the overlap, so the trigger callback is
    // called by hand.
    finish().onTriggerEnter(*other);
    EXPECT_EQ(wins, c.completes ? 1 : 0);
    // The run is over within the callback itself, before another frame has passed. The panel needs
    // its one-second delay, hence the 65 frames further down.
    EXPECT_EQ(mm().gameStarted, !c.completes);
    EXPECT_EQ(burst().isPlaying(), c.completes);
    // The marker is switched off only when the level completes and the finish knows its marker.
    // RearRightWheel completes without one, so there the renderer stays enabled.
    EXPECT_EQ(marker->enabled(), !(c.completes && c.withMarker));
    frames(65);
    EXPECT_EQ(shown("WinPanel"), c.completes);
}

INSTANTIATE_TEST_SUITE_P(run, runFinishArrival,
                         ::testing::Values(ArrivalCase{"Body", true, true},
                                           ArrivalCase{"FrontLeftWheel", true, true},
                                           ArrivalCase{"RearRightWheel", false, true},
                                           ArrivalCase{"Rock", true, false}));

TEST_F(runFinish, LaterArrivalsPlayTheBurstAgainButCompleteOnce) {
    startRun();
    int wins = 0;
    const auto subscription = MainManager::OnLevelComplete.subscribe([&](Level*) { ++wins; });
    finish().onTriggerEnter(carPart("Body"));
    // Lets the first burst run out, so that isPlaying after the second arrival can only mean it
    // was started again.
    frames(100);
    ASSERT_FALSE(burst().isPlaying());
    finish().onTriggerEnter(carPart("FrontRightWheel"));
    EXPECT_TRUE(burst().isPlaying());
    // Time enough for a second completion to open its panel, had it been accepted.
    frames(65);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(countLog("continue", rut::LogLevel::Diagnostic), 0);
}

TEST_F(runFinish, MarkerTextureScrollsTwoWidthsASecond) {
    startRun();
    frames(30);
    rut::MeshRenderer* marker = engine->findObject("FinishMarker")->getComponent<rut::MeshRenderer>();
    // The offset follows the clock itself, not the time since the race began. The tolerance of
    // 0.04 is a little more than one frame of scrolling, 2 / 60 = 0.033.
    EXPECT_NEAR(marker->material.textureOffset.x, 2.0f * rut::Time::time(), 0.04f);
    EXPECT_EQ(marker->material.textureOffset.y, 0.0f);
}

TEST_F(runFinish, IndicatorPointsAtTheFinishOnlyBetweenInitAndDisable) {
    launch();
    frames(10);
    EXPECT_EQ(indicator().targetCount(), 0u);  // enabled, but the race has not started
    EXPECT_TRUE(indicator().marks().empty());
    ASSERT_TRUE(click("TapToStartButton"));
    frames(2);
    ASSERT_EQ(indicator().targetCount(), 1u);
    ASSERT_EQ(indicator().marks().size(), 1u);
    // The mark keeps its target as an IndicatorTarget pointer, so the Target is converted to that
    // base before the addresses are compared.
    EXPECT_EQ(indicator().marks()[0].target, static_cast<rut::IndicatorTarget*>(&finish()));
    // A repeated Init must not list the same target twice.
    finish().Init();
    frames(1);
    EXPECT_EQ(indicator().targetCount(), 1u);

    finish().setEnabled(false);
    // Disabling withdraws the target at once: no frame passes before this check.
    EXPECT_EQ(indicator().targetCount(), 0u);
    finish().setEnabled(true);
    frames(1);
    // Enabling alone does not bring the target back; that takes another Init.
    EXPECT_EQ(indicator().targetCount(), 0u);
    EXPECT_TRUE(indicator().marks().empty());
    finish().Init();
    frames(1);
    EXPECT_EQ(indicator().targetCount(), 1u);

    // Switching the finish object off withdraws it too.
    finish().object().setActive(false);
    frames(1);
    EXPECT_EQ(indicator().targetCount(), 0u);
    EXPECT_TRUE(indicator().marks().empty());
}

TEST_F(runFinish, ATargetWantingNoMarksIsStillAnnouncedButDrawsNothing) {
    startRun();
    Target& t = finish();
    t.needBoxIndicator = t.needArrowIndicator = t.needDistanceText = false;
    frames(1);
    EXPECT_EQ(indicator().targetCount(), 1u);
    // The mark still exists with its three parts off, so whoever reads marks() must look at the
    // flags and not only at the size.
    ASSERT_EQ(indicator().marks().size(), 1u);
    const auto& m = indicator().marks()[0];
    EXPECT_FALSE(m.box || m.arrow || m.text);
    // From a finish at (0, 0, 150) the point is off by 3, 4 and 12, and the root of 9 + 16 + 144 =
    // 169 is 13.
    EXPECT_EQ(t.GetDistance({3, 4, 150 - 12}), 13.0f);
}

TEST_F(runFinish, IndicatorBoxesTheFinishInViewAndPointsAnArrowAtItOutOfView) {
    startRun();
    // A still camera of its own at the start, looking down the course.
    for (rut::Camera* other : engine->findObjectsOfType<rut::Camera>()) other->object().setActive(false);
    auto& cam = rut::SceneObject::create("TestCamera");
    cam.addComponent<rut::Camera>().isMain = true;
    cam.transform().setPosition({0, 5, 0});
    frames(1);
    // Makes sure the new camera is the one in use. With another main camera the canvas positions
    // below would mean nothing.
    ASSERT_EQ(rut::Camera::main(), cam.getComponent<rut::Camera>());
    ASSERT_EQ(indicator().marks().size(), 1u);
    {
        const auto& m = indicator().marks()[0];
        EXPECT_TRUE(m.box);
        EXPECT_FALSE(m.arrow);
        EXPECT_EQ(m.distanceText, "150m");
        EXPECT_NEAR(m.canvasPosition.x, 540.0f, 1.0f);  // straight ahead: the middle of the 1080-wide canvas
    }
    // At the camera's own height of 5, so the mark moves sideways only. The direction is 500
    // across to 10 ahead, nearly a right angle from the line of sight.
    finish().transform().setPosition({500, 5, 10});  // far off to the right
    frames(1);
    const auto& m = indicator().marks()[0];
    EXPECT_FALSE(m.box);
    EXPECT_TRUE(m.arrow);
    EXPECT_TRUE(m.text);
    EXPECT_NEAR(m.arrowAngle, 90.0f, 0.5f);
    // Out of view the mark is held at the right border, edgeOffset inside the 1080-wide canvas,
    // instead of following the target.
    EXPECT_NEAR(m.canvasPosition.x, 1080.0f - indicator().edgeOffset, 1.0f);
    EXPECT_NEAR(m.canvasPosition.y, 960.0f, 1.0f);
}

// With the physics world the trigger volume itself notices the car.
class runFinishPhysics : public runFinish {
protected:
    // The RunFixture constructor has already set this to false, so the later assignment here wins.
    // GoogleTest calls SetUp only after both constructors.
    runFinishPhysics() { withPhysics = true; }
};

TEST_F(runFinishPhysics, TheCarEnteringTheTriggerCompletesTheLevelAFallingRockDoesNot) {
    startRun();
    auto& rock = rut::SceneObject::create("Rock");
    // Dropped from 8 units up at the finish. At earth gravity the 6 units down to the limit
    // checked below take about 1.1 seconds, within the 90 frames that follow.
    rock.transform().setPosition({0, 8, 150});
    rock.addComponent<rut::Rigidbody>();
    rock.addComponent<rut::SphereCollider>().setRadius(0.5f);
    frames(90);
    ASSERT_LT(rock.transform().position().y, 2.0f);  // it went through the volume
    EXPECT_TRUE(mm().gameStarted);

    // Brings the finish to the car instead of driving the course. The frames after it give the
    // physics steps a chance to report the overlap, with no call to onTriggerEnter from the test.
    finish().transform().setPosition(CarManager::Instance->carPosition->position() - rut::Vector3{0, 2, 0});
    frames(5);
    EXPECT_FALSE(mm().gameStarted);
    frames(65);
    EXPECT_TRUE(shown("WinPanel"));
}

}  // namespace
