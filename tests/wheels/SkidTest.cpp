// Tyre smoke: the skid check on a bare wheel, then the real truck spinning up and locking its wheels.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "WheelsFixture.h"
#include "platform/sdk/Haptics.h"

namespace wheelstest {
namespace {

// Slip is the gap between the surface speed, omega × 0.5, and the speed along the heading,
// compared by size and not by direction: omega 10 at z speed -5 gives 5 against 5, no slip. A gap
// of 2 is an intensity of exactly one half, which is not yet enough to smoke.
struct SkidCase {
    const char* name;
    float omega;         // about the wheel's own x axis, rad/s
    Vector3 velocity;    // world
    float tyreTurn = 0;  // how far the tyre has rolled round its axle, degrees
    bool points = true;  // the contact report carries points
    bool smokeBefore = false;
    bool smokeAfter = false;
    int haptics = 0;
    int32_t lastSkid = 0;
};
void PrintTo(const SkidCase& c, std::ostream* os) { *os << c.name; }

// Wires a lone wheel, its smoke and a stand-alone car body by hand, so that speed and spin are
// exactly what a case sets. The tests call the contact hooks themselves and need no ground.
class wheelsSkid : public WheelsGame, public testing::WithParamInterface<SkidCase> {
protected:
    void SetUp() override {
        WheelsGame::SetUp();
        auto& car = rut::SceneObject::create("CarBody");
        carBody = &car.addComponent<rut::Rigidbody>();
        // Kinematic, so the body stays put while frames run.
        carBody->setIsKinematic(true);
        auto& w = rut::SceneObject::create("Wheel");
        wheelBody = &w.addComponent<rut::Rigidbody>();
        // With no gravity, no angular drag and a spin cap well above the 20 rad/s used, the
        // physics leaves the case's numbers as they were set.
        wheelBody->setUseGravity(false);
        wheelBody->setAngularDrag(0);
        wheelBody->setMaxAngularVelocity(100);
        w.addComponent<rut::SphereCollider>().setRadius(0.5f);
        skid = &w.addComponent<WheelSkid>();
        auto& s = rut::SceneObject::create("Smoke", &w.transform());
        s.addComponent<rut::ParticleSystem>().play();
        smoke = &s.addComponent<TireSmoke>();
        skid->rb = carBody;
        skid->smoke = smoke;
    }
    // The check runs on every 20th frame only.
    void toCheckFrame() {
        while (rut::Time::frameCount() % 20 != 0) steps(1);
    }
    void set(const SkidCase& c) {
        wheelBody->transform().setRotation(rut::Quaternion::euler(c.tyreTurn, 0, 0));
        wheelBody->setVelocity(c.velocity);
        // Angular velocity is a world vector, so the spin is laid along the wheel's own axle after
        // the rotation has been set.
        wheelBody->setAngularVelocity(wheelBody->transform().right() * c.omega);
        if (c.smokeBefore)
            smoke->playSmoke();
        else
            smoke->stopSmoke();
        skid->lastSkid = 0;
    }
    rut::Contact contact(bool points) const {
        rut::Contact c;
        // One default point is enough, since the cases differ only in whether the report holds
        // points at all.
        if (points) c.points.push_back({});
        return c;
    }
    rut::Rigidbody* carBody = nullptr;
    rut::Rigidbody* wheelBody = nullptr;
    WheelSkid* skid = nullptr;
    TireSmoke* smoke = nullptr;
};

TEST_P(wheelsSkid, SkidCheck) {
    const SkidCase& c = GetParam();
    toCheckFrame();
    set(c);
    EXPECT_FALSE(smoke->smoke->isPlaying() != c.smokeBefore);
    // The pulse count keeps running, so only its growth across the call belongs to the case.
    const int before = rut::Haptics::playCount();
    skid->onContactStay(contact(c.points));
    EXPECT_EQ(smoke->smoke->isPlaying(), c.smokeAfter);
    EXPECT_EQ(rut::Haptics::playCount() - before, c.haptics);
    EXPECT_EQ(skid->lastSkid, c.lastSkid);
}

INSTANTIATE_TEST_SUITE_P(
    wheels, wheelsSkid,
    testing::Values(
        // r 0.5, ω 20: surface 10 against nothing along the heading.
        SkidCase{"SpinSmokesWithALightPulse", 20, {0, 0, 0}, 0, true, false, true, 1},
        // Held by the brake while still moving at 4.
        SkidCase{"SlideSmokesWithoutAPulse", 0, {0, 0, 4}, 0, true, false, true, 0},
        SkidCase{"NearRollingStopsTheSmoke", 11, {0, 0, 5}, 0, true, true, false, 0, -1},
        SkidCase{"SpinOfIntensityExactlyHalfStopsIt", 4, {0, 0, 0}, 0, true, true, false, 0},
        SkidCase{"SlideOfIntensityExactlyHalfStopsIt", 0, {0, 0, 2}, 0, true, true, false, 0},
        // The speed along the heading is taken in world axes, whatever angle the tyre has rolled to.
        SkidCase{"RollingCleanlyIsNoSkidAtAnyTyreAngle", 10, {0, 0, 5}, 90, true, true, false, 0, -1},
        SkidCase{"RollingBackwardsIsNoSkid", 10, {0, 0, -5}, 45, true, true, false, 0, -1},
        SkidCase{"SpinWithoutContactPointsLeavesTheSmokeOff", 20, {0, 0, 0}, 0, false, false, false, 0},
        SkidCase{"SlideWithoutContactPointsLeavesTheSmokeOn", 0, {0, 0, 4}, 0, false, true, true, 0}),
    [](const testing::TestParamInfo<SkidCase>& i) { return std::string(i.param.name); });

// Uses the same wheel for plain tests. No parameter is set here, so GetParam() must not be called.
class wheelsSkidRules : public wheelsSkid {};

// One step past a check frame, a spin that would otherwise smoke and pulse has to change nothing.
TEST_F(wheelsSkidRules, OffTheTwentiethFrameNothingIsChecked) {
    toCheckFrame();
    steps(1);
    set({"spin", 20, {0, 0, 0}});
    skid->onContactStay(contact(true));
    EXPECT_FALSE(smoke->smoke->isPlaying());
    EXPECT_EQ(rut::Haptics::playCount(), 0);
}

// The stop waits for neither a check frame nor contact points, so a wheel in the air does not
// smoke on until the next check.
TEST_F(wheelsSkidRules, LeavingTheGroundStopsTheSmoke) {
    smoke->playSmoke();
    skid->onContactEnd(contact(false));
    EXPECT_FALSE(smoke->smoke->isPlaying());
}

// The spin would give a pulse if there were an emitter; without one, both hooks must get by and
// stay silent.
TEST_F(wheelsSkidRules, AWheelWithoutASmokeEmitterSkidsQuietly) {
    skid->smoke.reset();
    toCheckFrame();
    set({"spin", 20, {0, 0, 0}});
    skid->onContactStay(contact(true));
    skid->onContactEnd(contact(false));
    EXPECT_EQ(rut::Haptics::playCount(), 0);
}

// A sphere grows with its largest axis scale, here 1.2, so the radius is 0.6 although the other
// axes are smaller.
TEST_F(wheelsSkidRules, TheRadiusIsHalfTheWorldBoundsOfTheSphere) {
    wheelBody->transform().setLocalScale({1.05f, 1.2f, 0.9f});
    EXPECT_FLOAT_EQ(skid->radius(), 0.5f * 1.2f);
}

TEST_F(wheelsSkidRules, SmokeIsStoppedWhenCreated) {
    auto& s = rut::SceneObject::create("Smoke2");
    auto& ps = s.addComponent<rut::ParticleSystem>();
    // Playing before the component is added, so the stop can only come from TireSmoke's own
    // creation.
    ps.play();
    auto& ts = s.addComponent<TireSmoke>();
    EXPECT_EQ(ts.smoke.get(), &ps);
    EXPECT_FALSE(ps.isPlaying());
}

class wheelsSmoke : public WheelsGame {
protected:
    int smoking() const {
        int n = 0;
        for (WheelSkid* s : skids())
            if (s->smoke && s->smoke->smoke->isPlaying()) ++n;
        return n;
    }
    // Ice flush with the level's flat middle, from z on: tyres find no grip there.
    void iceFrom(float z) {
        auto& ice = rut::SceneObject::create("Ice");
        // The box is 1 high, so its top lies at 0.001, just above the ground and too low to act as
        // a step. Being 120 long and centred 60 further on, it begins exactly at z.
        ice.transform().setPosition({0, -0.499f, z + 60});
        auto& box = ice.addComponent<rut::BoxCollider>();
        box.setSize({30, 1, 120});
        rut::PhysicsMaterial m;
        m.friction = 0;
        // Takes the lower friction of the two surfaces, so the ice's 0 wins over the tyre's grip.
        m.frictionCombine = rut::PhysicsMaterialCombine::Minimum;
        box.setMaterial(m);
    }
    // The most wheels smoking at once over n steps.
    int smokeOver(int n) {
        // Smoke changes only at check frames and can stop again, so the peak is kept rather than
        // the last count. Sixty steps take in three checks.
        int most = 0;
        for (int i = 0; i < n; ++i) {
            steps(1);
            most = std::max(most, smoking());
        }
        return most;
    }
};

TEST_F(wheelsSmoke, GasOnIceSpinsTheWheelsIntoSmokeWithPulses) {
    startRunWithTyres();
    for (WheelSkid* s : skids()) ASSERT_TRUE(s->smoke);
    // Starts 10 behind the truck, so all the wheels stand on ice. The next 20 steps include one
    // check, which shows that standing on ice makes no smoke by itself.
    iceFrom(body().position().z - 10);
    steps(20);
    EXPECT_EQ(smoking(), 0);
    holdGas();
    EXPECT_GT(smokeOver(60), 0);
    EXPECT_GT(rut::Haptics::playCount(), 0);
    EXPECT_LT(body().velocity().magnitude(), 1.0f) << "the truck went nowhere";
}

TEST_F(wheelsSmoke, LockedWheelsSlidingOntoIceSmokeWithoutPulses) {
    startRunWithTyres();
    holdGas();
    steps(200);
    ASSERT_GT(body().velocity().magnitude(), 4.0f);
    EXPECT_EQ(smoking(), 0) << "rolling on grip";
    // The edge lies a little ahead: at over 4 per second, 40 steps of 0.02 s cover more than 3.2,
    // enough to carry the truck onto the ice.
    iceFrom(body().position().z + 2.5f);
    steps(40);
    // Counted only now, because wheels still under gas may pulse as they reach the ice. Pulses
    // after the release would belong to the slide.
    const int pulses = rut::Haptics::playCount();
    releaseGas();
    EXPECT_GT(smokeOver(60), 0);
    EXPECT_EQ(rut::Haptics::playCount(), pulses);
}

}  // namespace
}  // namespace wheelstest
