// Terrain hazards met by probes standing in for the car's colliders and for other objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "course/Agac.h"
#include "course/Coin.h"
#include "course/CourseFixture.h"
#include "course/Deprem.h"
#include "course/DepremTrigger.h"
#include "course/FailArea.h"
#include "course/Fracture.h"
#include "course/MudJoint.h"
#include "course/MudPieces.h"
#include "course/WaterObj.h"
#include "course/WaterReceiver.h"
#include "platform/fx/Camera.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/sdk/Haptics.h"
#include "ui/FxMngr.h"
#include "vehicle/TruckFx.h"

namespace {

using coursetest::CourseGame;
using coursetest::kSite;
using rut::Vector3;

// Checks how each hazard, pickup and breakable reacts to small probes moved into its trigger,
// without driving the truck. A test places a template at `kSite`, steps once where it needs the
// resting state, then uses `enter` and `leave` to move probes between the parking place and the
// trigger. `carProbe` counts as part of the player's car because it hangs under the car's root,
// while a plain `probe` on the same layer is a loose piece. Most variations come from parameter
// tables, and effects are observed through counters, flags and piece heights read before and
// after.
Carcontroller& theCar() { return *CarManager::Instance->myCar; }

// Each course object that only reacts to the car layer, and how its reaction shows. The ones that
// count the car (pickups and hazards) also ignore loose pieces on that layer; breakables burst
// whatever on the car layer hits them.
struct CarOnly {
    // Both the template to load and the name of the test case, so it must be unique in the table
    // and hold only characters that are valid in a test name.
    const char* templ;
    // A plain function pointer, so the lambdas in the table cannot capture and must reach their
    // state through the hazard or `theCar()`.
    bool (*reacted)(rut::SceneObject& hazard);
    bool loosePiecesCount = false;
};
// The two patches leave their mark on the car rather than on themselves. The strips are judged by
// absolute height, which works because `kSite` is at y = 0.
const CarOnly kCarOnly[] = {
    {"SlipperyPatch", [](rut::SceneObject&) { return theCar().kaymaTime > 0; }},
    {"DesertPatch", [](rut::SceneObject&) { return theCar().kaymaTime > 0; }},
    {"MudStrip", [](rut::SceneObject& h) { return h.transform().find("Piece0")->position().y < -0.1f; }},
    {"WaterStrip", [](rut::SceneObject& h) { return h.transform().find("Piece0")->position().y < -0.1f; }},
    {"EarthquakeTrigger", [](rut::SceneObject& h) { return h.getComponent<DepremTrigger>()->once; }},
    {"FailArea", [](rut::SceneObject& h) { return h.getComponent<FailArea>()->once1; }},
    {"Coin", [](rut::SceneObject& h) { return h.getComponent<Coin>()->actived; }},
    {"Tree", [](rut::SceneObject& h) { return h.getComponent<Agac>()->kirik; }, true},
    {"Crate", [](rut::SceneObject& h) { return h.getComponent<Fracture>()->onc; }, true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `CarOnly`. Failures then show the template's name instead of the struct's bytes.
void PrintTo(const CarOnly& c, std::ostream* os) { *os << c.templ; }

class courseCarOnly : public CourseGame, public ::testing::WithParamInterface<CarOnly> {};

// The probes that must be ignored go first, since flags such as `once` would hide a wrong reaction
// if the car had already set them.
TEST_P(courseCarOnly, IgnoresOtherLayersAndReactsToTheCarLayer) {
    startRun();
    // The patches are detected by this value being above zero, so anything left from the start of
    // the run would look like a reaction.
    theCar().kaymaTime = 0;
    rut::SceneObject& hazard = place(GetParam().templ);
    steps(1);
    const Vector3 inside = kSite + Vector3{0, 0.5f, 0};
    for (int layer : {0, 8, 10, 17}) {
        auto& other = probe(layer);
        enter({&other}, inside, 3);
        EXPECT_FALSE(GetParam().reacted(hazard)) << "layer " << layer;
        leave(other);
    }
    // On the car's layer but not under its root, which is the difference between a loose piece and
    // `carProbe`.
    auto& loose = probe(kCarLayer, "BrokenPiece");
    enter({&loose}, inside, 3);
    EXPECT_EQ(GetParam().reacted(hazard), GetParam().loosePiecesCount) << "a loose piece on the car layer";
    leave(loose);
    // Three steps are 0.06 s, so a water piece is read while still down; it is back at its height
    // after 0.1 s.
    enter({&carProbe()}, inside, 3);
    EXPECT_TRUE(GetParam().reacted(hazard));
}

INSTANTIATE_TEST_SUITE_P(course, courseCarOnly, ::testing::ValuesIn(kCarOnly),
                         [](const auto& info) { return std::string(info.param.templ); });

using courseHazards = CourseGame;

TEST_F(courseHazards, EarthquakeTriggerFiresItsListAndShakesTheCameraOnce) {
    startRun();
    // The test needs a main camera to look for tweens on, so one is made if the level brought
    // none.
    if (!rut::Camera::main())
        rut::SceneObject::create("TestCamera").addComponent<rut::Camera>().isMain = true;
    rut::Transform& cam = rut::Camera::main()->transform();
    // Clears tweens already running on the camera, so that those counted later come from the
    // trigger.
    rut::TweenSystem::current()->killTweensOf(cam);
    auto& trigger = *place("EarthquakeTrigger").getComponent<DepremTrigger>();
    int fired = 0;
    trigger.OnTrigger.addListener([&](const std::string&) { ++fired; });
    auto& wheel = carProbe();
    int shakes = 0;
    for (int pass = 0; pass < 2; ++pass) {
        enter({&wheel}, kSite + Vector3{0, 1, 0});
        // Killing the tweens also counts them. The shake of the first pass is removed here, so a
        // second one would be seen as new and bring the sum to 2.
        shakes += rut::TweenSystem::current()->killTweensOf(cam);
        leave(wheel);
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(shakes, 1);
}

TEST_F(courseHazards, ShakingPlatformWakesFromItsTriggerListAndSprings) {
    startRun();
    rut::SceneObject& site = place("ShakingPlatform");
    rut::SceneObject& platform = site.transform().find("Platform")->object();
    const float rest = platform.transform().position().y;
    steps(5);
    ASSERT_FALSE(platform.activeSelf());
    enter({&carProbe()}, kSite + Vector3{0, 1, 0}, 2);
    ASSERT_TRUE(platform.activeSelf());
    steps(50);
    // 52 steps after the entry the first leg of 50 is over; the wide tolerance leaves room for the
    // start of the next.
    EXPECT_NEAR(platform.transform().position().y, rest + 1, 0.05f);
    steps(230);
    EXPECT_NEAR(platform.transform().position().y, rest + 1, 1e-3f);
    // Height alone could be a platform passing through its top, so the legs left must be zero too.
    EXPECT_EQ(platform.getComponent<Deprem>()->kalanTekrarSayisi, 0);
}

struct Legs {
    int32_t tekrarSayisi;
    int physicsSteps;
    float rise;  // NaN: legs still running
    float yaylanmaSuresi = 1;
};
void PrintTo(const Legs& c, std::ostream* os) {
    *os << c.tekrarSayisi << " legs, " << c.physicsSteps << " steps";
}
class courseDeprem : public CourseGame, public ::testing::WithParamInterface<Legs> {};

TEST_P(courseDeprem, SpringsItsLegsOnceAndRests) {
    const Legs& c = GetParam();
    const Vector3 start{0, 2, 0};
    auto& o = rut::SceneObject::create("Platform");
    o.transform().setPosition(start);
    o.addComponent<rut::Rigidbody>().setIsKinematic(true);
    o.addComponent<rut::BoxCollider>();
    auto& d = o.addComponent<Deprem>();
    d.tekrarSayisi = c.tekrarSayisi;
    d.yaylanmaSuresi = c.yaylanmaSuresi;
    steps(1 + c.physicsSteps);
    const Vector3 p = o.transform().position();
    // NaN never equals anything, itself included, so the marker has to be tested with `isnan`.
    if (std::isnan(c.rise)) {  // still on its legs: at one end or the other
        // Legs of no length jump between the ends, so the height is either 2 or 3, depending on
        // how many have been used up.
        EXPECT_TRUE(std::fabs(p.y - start.y) < 2e-3f || std::fabs(p.y - start.y - 1) < 2e-3f) << p.y;
        EXPECT_GT(d.kalanTekrarSayisi, 0);
    } else {
        vehicletest::expectNear(p, start + Vector3{0, c.rise, 0}, 2e-3f);
    }
}

// One leg takes 50 steps of 0.02 s; legs go up, down, up, ... one unit each.
INSTANTIATE_TEST_SUITE_P(course, courseDeprem,
                         ::testing::Values(Legs{0, 300, 0}, Legs{5, 300, 1}, Legs{1, 300, 1}, Legs{2, 300, 0},
                                           Legs{3, 300, 1}, Legs{3, 10, 1, 0}, Legs{100000, 20, NAN, 0}),
                         [](const auto& info) {
                             // The suffix keeps the two cases with three legs apart, as GoogleTest
                             // refuses duplicate names: "3Legs" and "3LegsOfNoLength".
                             return std::to_string(info.param.tekrarSayisi) + "Legs" +
                                    (info.param.yaylanmaSuresi > 0 ? "" : "OfNoLength");
                         });

TEST_F(courseHazards, MudGivesWayOncePerPassOfTheCarHoweverManyOfItsCollidersAndVibratesOnce) {
    startRun();
    rut::SceneObject& mud = place("MudStrip");
    auto& splash = theCar().object().addComponent<rut::ParticleSystem>();
    // The car is given a particle system of the test's own, so its play count holds just the mud
    // splashes of this test.
    theCar().camurParticle = &splash;
    steps(1);
    const float rest = at(mud, "Piece0").y;
    const Vector3 inside = kSite + Vector3{0, 0.5f, 0};
    // The haptics count is a running total, so pulses are measured from here.
    const int pulses = rut::Haptics::playCount();
    auto& a = carProbe();
    auto& b = carProbe();
    auto& c = carProbe();
    enter({&a, &b, &c}, inside);
    EXPECT_NEAR(at(mud, "Piece0").y, rest - MudJoint::kSink, 1e-4f);
    EXPECT_EQ(splash.playCount(), 1);
    EXPECT_TRUE(theCar().isSlowly);
    // One collider out and in again while the others are still in: the same pass.
    leave(a);
    // `b` and `c` have stayed inside, so the car never left and the piece must not sink a second
    // time.
    enter({&a}, inside, 3);
    EXPECT_NEAR(at(mud, "Piece0").y, rest - MudJoint::kSink, 1e-4f);
    // Out altogether, and a second pass.
    for (auto* p : {&a, &b, &c}) leave(*p, 1);
    // 60 steps are 1.2 s, far longer than water needs to come back, which shows that mud does not.
    // The second pass sinks and splashes again, but adds no vibration.
    enter({&b}, inside, 60);
    EXPECT_NEAR(at(mud, "Piece0").y, rest - 2 * MudJoint::kSink, 1e-4f) << "mud stays down";
    EXPECT_EQ(splash.playCount(), 2);
    EXPECT_EQ(rut::Haptics::playCount(), pulses + 1);
}

class courseWater : public CourseGame, public ::testing::WithParamInterface<int> {};

TEST_P(courseWater, WaterComesBackToItsHeightAfterATenthOfASecond) {
    startRun();
    rut::SceneObject& water = place("WaterStrip");
    steps(1);
    const float rest = at(water, "Piece0").y;
    std::vector<rut::SceneObject*> wheels;
    for (int i = 0; i < GetParam(); ++i) wheels.push_back(&carProbe());
    // All the wheels arrive in one step, so with four of them the piece gets several entries
    // before it has begun to return.
    enter(wheels, kSite + Vector3{0, 0.5f, 0});
    EXPECT_LT(at(water, "Piece0").y, rest - 0.15f);
    EXPECT_FALSE(theCar().isSlowly) << "water does not slow hard";
    // Four steps after the entry, 0.08 s, the piece must still be down.
    steps(3);
    EXPECT_LT(at(water, "Piece0").y, rest - 0.01f);
    steps(5);  // 0.1 s and the frame that ends it
    EXPECT_FLOAT_EQ(at(water, "Piece0").y, rest);
    // Watches on for another 0.6 s, in case an entry from one of the other wheels moves the piece
    // once it has returned.
    steps(30);
    EXPECT_FLOAT_EQ(at(water, "Piece0").y, rest);
}

// One wheel, and four arriving in the same step.
INSTANTIATE_TEST_SUITE_P(course, courseWater, ::testing::Values(1, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Wheels"; });

// Takes water effects under a type name of its choosing: "WheelSkid" stands in for the wheel's
// tyre effects, any other name for some other component that happens to have the method.
class StandInReceiver : public rut::Component, public WaterReceiver {
public:
    explicit StandInReceiver(const char* type) : type_(type) {}
    const char* typeName() const override { return type_; }
    void WaterEffect(const Vector3& p) override { splashes.push_back(p); }
    std::vector<Vector3> splashes;

private:
    // Keeps the pointer and not a copy, so the text must outlive the component; the tests pass
    // string literals.
    const char* type_;
};

struct Splash {
    int layer;
    bool skid;
    bool onCar = true;  // under the player car's root
};
void PrintTo(const Splash& c, std::ostream* os) {
    *os << "layer " << c.layer << (c.skid ? " with" : " without") << (c.onCar ? "" : " off the car");
}
class courseWaterSplash : public CourseGame, public ::testing::WithParamInterface<Splash> {};

TEST_P(courseWaterSplash, SplashesOnlyForTheWheelEffectCollidersOfThePlayersCar) {
    startRun();
    place("WaterStrip");
    auto& p = GetParam().onCar ? carProbe() : probe(GetParam().layer);
    // `carProbe` puts its object on the car layer, so the case's own layer has to be set
    // afterwards. That gives the case of a collider under the car's root but on layer 0.
    p.setLayer(GetParam().layer);
    // Has the same `WaterEffect` method under another type name, and must stay without splashes in
    // every case.
    auto& other = p.addComponent<StandInReceiver>("TireSmoke");
    auto* skid = GetParam().skid ? &p.addComponent<StandInReceiver>("WheelSkid") : nullptr;
    const Vector3 where = kSite + Vector3{0.5f, 0.3f, 3};
    enter({&p}, where);
    if (skid && GetParam().onCar) {
        ASSERT_EQ(skid->splashes.size(), 1u);
        vehicletest::expectNear(skid->splashes[0], where, 1e-4f);
    }
    EXPECT_TRUE(other.splashes.empty());
}

// The first case expects a splash on layer 0: being under the car's root matters there, not the
// layer.
INSTANTIATE_TEST_SUITE_P(course, courseWaterSplash,
                         ::testing::Values(Splash{0, true}, Splash{kCarLayer, true}, Splash{kCarLayer, false},
                                           Splash{17, false}, Splash{kCarLayer, true, false}),
                         [](const auto& info) {
                             return "Layer" + std::to_string(info.param.layer) +
                                    (info.param.skid ? "Skid" : "NoSkid") +
                                    (info.param.onCar ? "" : "OffTheCar");
                         });

struct Spatter {
    const char* templ;
    bool shows;
};
void PrintTo(const Spatter& c, std::ostream* os) { *os << c.templ; }
class courseSpatter : public CourseGame, public ::testing::WithParamInterface<Spatter> {};

TEST_P(courseSpatter, MudShowsASpatterWhateverItsLayerButWaterDoesNot) {
    startRun();
    rut::SceneObject& strip = place(GetParam().templ);
    steps(1);
    const float rest = at(strip, "Piece0").y;
    auto& spatter = probe(0, "MudPiece");
    auto& look = spatter.addComponent<rut::MeshRenderer>();
    // Starts hidden, so an enabled renderer afterwards can only mean that the strip showed it.
    look.setEnabled(false);
    enter({&spatter}, kSite + Vector3{0, 0.5f, 0});
    EXPECT_EQ(look.enabled(), GetParam().shows);
    EXPECT_FLOAT_EQ(at(strip, "Piece0").y, rest) << "only the car lowers a piece";
}

INSTANTIATE_TEST_SUITE_P(course, courseSpatter,
                         ::testing::Values(Spatter{"MudStrip", true}, Spatter{"WaterStrip", false}),
                         [](const auto& info) { return std::string(info.param.templ); });

class courseMudPieces : public CourseGame {
protected:
    // Frames at 60 a second until the spatter looks hidden; its frame count.
    int framesUntilHidden(const rut::MeshRenderer& r) {
        int n = 0;
        // The cap ends the loop for a spatter that never hides, and the count then fails the
        // caller's upper bound instead of hanging.
        while (r.enabled() && n < 1000) {
            frames(1);
            ++n;
        }
        return n;
    }
    // Stops on a frame that is a multiple of `kCheckEvery`, so a spatter shown now waits a whole
    // interval for the next check. Without it the wait would vary with the frame the test happened
    // to start on.
    void toJustAfterACheck() {
        while (rut::Time::frameCount() % MudPieces::kCheckEvery != 0) frames(1);
    }
};

TEST_F(courseMudPieces, SpatterHidesFiveSecondsAfterTheNextCheckAndAgainWhenReshown) {
    auto& o = rut::SceneObject::create("MudPiece");
    auto& look = o.addComponent<rut::MeshRenderer>();
    look.setEnabled(false);
    o.addComponent<MudPieces>();
    frames(2);
    toJustAfterACheck();
    look.setEnabled(true);
    const int showFor = 300;  // 5 s at 60 frames a second
    int n = framesUntilHidden(look);
    // One interval until a check sees the spatter, then 300 frames of showing, with two frames of
    // slack either way.
    EXPECT_GE(n, showFor + MudPieces::kCheckEvery - 2);
    EXPECT_LE(n, showFor + MudPieces::kCheckEvery + 2);
    // Mud that shows it again at once, before any check saw it hidden, starts a fresh timer.
    look.setEnabled(true);
    n = framesUntilHidden(look);
    // The frame of this second showing is not lined up with a check, so the wait before the timer
    // starts can be anything from nothing to a full interval.
    EXPECT_GE(n, showFor - 2);
    EXPECT_LE(n, showFor + MudPieces::kCheckEvery + 2);
}

}  // namespace

// What the player sees where the car meets each of them: the burst's kind, and the mud caked on the
// truck (mud adds to it, water washes it off, the rest leave it as it was).
struct BurstCase {
    const char* templ;
    const char* burst;
    int dirtChange;  // -1, 0 or +1
};
const BurstCase kBursts[] = {
    {"MudStrip", "mud", +1},
    {"WaterStrip", "water", -1},
    {"FailArea", "crash", 0},
    {"Coin", "coin", 0},
};

void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.templ; }

class courseBursts : public CourseGame, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(courseBursts, TheCarMeetingItStartsItsBurstOnceAndLeavesTheTruckAsDirtyAsItShould) {
    startRun();
    place(GetParam().templ);
    steps(1);
    TruckFx* fx = TruckFx::ofPlayer();
    ASSERT_TRUE(fx);
    // The middle of the range leaves room for both more mud and less, and 0.5 is exact in binary,
    // so an untouched value still compares equal.
    fx->dirt = 0.5f;
    // Empties the record of bursts, so the next call returns those the probe causes.
    FxMngr::takeBursts();
    enter({&carProbe()}, kSite + Vector3{0, 0.5f, 0}, 3);
    const std::vector<std::string> b = FxMngr::takeBursts();
    EXPECT_EQ(std::count(b.begin(), b.end(), std::string(GetParam().burst)), 1)
        << ::testing::PrintToString(b);
    const int change = fx->dirt > 0.5f ? 1 : fx->dirt < 0.5f ? -1 : 0;
    EXPECT_EQ(change, GetParam().dirtChange) << fx->dirt;
    // The spray and the burst's particles are gone a few seconds on.
    steps(300);
    // Looks for the effect by its object name, such as "Fx_mud", 300 steps or 6 s after the burst.
    EXPECT_EQ(rut::Engine::current().findObject(std::string("Fx_") + GetParam().burst), nullptr);
}

INSTANTIATE_TEST_SUITE_P(course, courseBursts, ::testing::ValuesIn(kBursts),
                         [](const auto& info) { return std::string(info.param.templ); });

TEST_F(courseHazards, CakedMudTintsTheTrucksPaintAndWashesOffWithIt) {
    startRun();
    TruckFx* fx = TruckFx::ofPlayer();
    ASSERT_TRUE(fx);
    steps(1);
    auto parts = theCar().object().getComponentsInChildren<rut::MeshRenderer>();
    // Spatter pieces also have renderers under the car, but they are not paint and must not be the
    // part that is compared.
    std::erase_if(parts, [](const rut::MeshRenderer* r) { return r->object().name == "MudPiece"; });
    ASSERT_FALSE(parts.empty());
    const rut::Color clean = parts.front()->material.tint;
    fx->dirt = 1;
    // The tint follows `dirt` when the game steps, so each change needs a step before the colour
    // is read.
    steps(1);
    const rut::Color caked = parts.front()->material.tint;
    EXPECT_LT(caked.b, clean.b * 0.7f);
    EXPECT_LT(caked.b, caked.r) << "brown, not grey";
    fx->dirt = 0;
    steps(1);
    EXPECT_FLOAT_EQ(parts.front()->material.tint.b, clean.b);
}
