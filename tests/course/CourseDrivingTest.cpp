// The real truck driven into course objects on the first level's ground.
#include <gtest/gtest.h>

#include "course/Agac.h"
#include "course/Canta.h"
#include "course/CourseFixture.h"
#include "course/FailArea.h"
#include "course/MudJoint.h"
#include "ui/UIManager.h"

namespace {

using coursetest::CourseGame;
using rut::Vector3;

// Drives the real truck at full gas into course objects and checks both sides of each meeting:
// what the object does to the truck and what the truck does to it. A test starts a run, places
// templates ahead of the truck along z, notes the values it will compare with, and only then
// drives. `drive` runs for a fixed time and returns the distance, while `driveTo` stops at a
// place. The results are read from the truck's body, the placed object's components and the game's
// managers.
class courseDriving : public CourseGame {
protected:
    // Full gas straight ahead for `seconds`; the distance the truck covered.
    float drive(float seconds) {
        const float z0 = body().position().z;
        press(wheelCentre());
        steps(static_cast<int>(seconds / vehicletest::kStep));
        return body().position().z - z0;
    }
    // Full gas straight ahead until the truck is past `z` or `seconds` are up.
    void driveTo(float z, float seconds) {
        press(wheelCentre());
        // One step at a time, so the loop ends on the first step past `z`. Running out of time is
        // silent, so a caller that needs the distance must check the position itself.
        for (int i = 0; i < static_cast<int>(seconds / vehicletest::kStep) && body().position().z < z; ++i)
            steps(1);
    }
    // A fresh game for a second run in the same test.
    void restart() {
        TearDown();
        SetUp();
        startRun();
    }
};

TEST_F(courseDriving, MudSlowsTheTruckAgainstTheSameRunWithoutIt) {
    startRun();
    const float plain = drive(5);
    // Only the float from the first run is kept, as the objects of that game go with it.
    restart();
    place("MudStrip", {0, 0, 4});
    place("MudStrip", {0, 0, 13});
    const float muddy = drive(5);
    EXPECT_GT(plain, 10.0f);
    EXPECT_LT(muddy, 0.8f * plain) << "plain " << plain << ", muddy " << muddy;
}

TEST_F(courseDriving, OnePassOverAMudStripSinksEachPieceByOneStep) {
    startRun();
    rut::SceneObject& strip = place("MudStrip", {0, 0, 4});
    std::vector<float> rest;
    for (rut::Transform* piece : strip.transform().children()) rest.push_back(piece->position().y);
    ASSERT_GE(rest.size(), 4u);
    // With four pieces this is 4 + 6 + 4 = 14: the strip's place, 1.5 for each piece, and 4 more
    // so the rear wheels are clear as well.
    const float past = 4 + 1.5f * rest.size() + 4;
    driveTo(past, 30);
    ASSERT_GT(body().position().z, past) << "the truck drove over the whole strip";
    for (size_t i = 0; i < rest.size(); ++i)
        EXPECT_NEAR(strip.transform().getChild(static_cast<int>(i))->position().y, rest[i] - MudJoint::kSink,
                    1e-4f)
            << "piece " << i;
}

TEST_F(courseDriving, FailAreaEndsTheRunOnce) {
    startRun();
    rut::SceneObject& pit = place("FailArea", {0, -0.5f, 22});
    // Without this, a run that never started would pass the check after the drive.
    ASSERT_TRUE(manager().gameStarted);
    drive(5);
    EXPECT_TRUE(pit.getComponent<FailArea>()->once1);
    EXPECT_FALSE(manager().gameStarted);
}

TEST_F(courseDriving, TruckBurstsATreeAndItsPiecesFall) {
    startRun();
    rut::SceneObject& tree = place("Tree", {0, 0, 10});
    std::vector<Vector3> before;
    for (rut::Transform* c : tree.transform().children()) before.push_back(c->position());
    drive(5);
    EXPECT_TRUE(tree.getComponent<Agac>()->kirik);
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        rut::Transform* c = tree.transform().getChild(static_cast<int>(i));
        EXPECT_FALSE(c->object().getComponent<rut::Rigidbody>()->isKinematic());
        EXPECT_EQ(c->object().layer(), kCarLayer);
        if ((c->position() - before[i]).magnitude() > 0.5f) ++moved;
    }
    EXPECT_GE(moved, 3) << "of " << before.size() << " pieces";
    EXPECT_GT(body().position().z, 14.0f) << "the truck drives on through the pieces";
}

TEST_F(courseDriving, CoinDrivenThroughCountsOnce) {
    startRun();
    place("Coin", {0, 0, 8});
    // The coin is judged by the difference, so the total the game starts with does not matter.
    const int coins = UIManager::Instance->totalCoin;
    drive(4);
    EXPECT_EQ(UIManager::Instance->totalCoin, coins + 1);
}

TEST_F(courseDriving, TruckRamsAHangingBagOffItsSpring) {
    startRun();
    rut::SceneObject& bag = place("HangingBag", {0, 0, 10});
    drive(4);
    EXPECT_FALSE(bag.transform().find("Bag")->object().getComponent<Canta>()->springJoint);
}

// Obstacles on the bump layer: the truck drives over a low log and on, and gives the heavy
// vibration when its body hits a barrel at speed.
TEST_F(courseDriving, TheTruckDrivesOverALowLogAndHittingABarrelGivesTheHeavyBump) {
    startRun();
    rut::SceneObject& log = place("LowLog", {0, 0, 9});
    rut::SceneObject& barrel = place("Barrel", {0, 0, 20});
    for (auto* o : {&log, &barrel})
        EXPECT_EQ(o->transform().getChild(0)->object().layer(), kBumpLayer) << o->name;
    press(wheelCentre());
    bool heavy = false;
    for (int i = 0; i < 15 / vehicletest::kStep && body().position().z < 28; ++i) {
        steps(1);
        // Latched with |= because the delay runs out again while the truck drives on, so its value
        // after the loop could already be zero.
        heavy |= car()->carpismaDelay > 0;  // a hard bump's two seconds without another
    }
    EXPECT_GT(body().position().z, 28.0f) << "over the log and on past the barrel";
    // An up.y of 0.8 is a tilt of about 37 degrees, so the truck must still be on its wheels.
    EXPECT_GT(body().transform().up().y, 0.8f);
    EXPECT_TRUE(heavy);
    EXPECT_GE(countLog("hard bump", rut::LogLevel::Diagnostic), 1);
    EXPECT_GT((at(barrel, "Drum") - Vector3{0, 0.6f, 20}).magnitude(), 1.0f) << "knocked about";
}

TEST_F(courseDriving, WheelsSplashThroughWaterThatSpringsBackBehindThem) {
    startRun();
    auto& splash = rut::SceneObject::create("Splash").addComponent<rut::ParticleSystem>();
    manager().waterParticleList = {&splash};
    rut::SceneObject& water = place("WaterStrip", {0, 0, 6});
    // The far edge is 6 + 7.5 + 0.75 = 14.25 and half the truck is 1.9, so its tail is clear of
    // the water once the body is past 16.15.
    const float strip = 6 + 1.5f * 5 + 0.75f, truckHalf = 1.35f + 0.55f;
    press(wheelCentre());
    for (int s = 0; s < 30 * 50 && body().position().z < strip + truckHalf + 0.5f; ++s) steps(1);
    ASSERT_GT(body().position().z, strip + truckHalf) << "water slows the truck but lets it through";
    EXPECT_GE(splash.playCount(), 4) << "each wheel that goes in";
    // Ten steps are 0.2 s, time for the last piece touched to come back up.
    steps(10);
    for (rut::Transform* piece : water.transform().children())
        EXPECT_FLOAT_EQ(piece->position().y, 0) << piece->object().name;
}

}  // namespace
