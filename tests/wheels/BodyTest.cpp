// Bump feedback from the truck's body, and the levels' one-shot car triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "WheelsFixture.h"
#include "platform/sdk/Haptics.h"
#include "vehicle/CarBody.h"
#include "vehicle/CarTriggerEvent.h"

namespace wheelstest {
namespace {

// One row of the beam test: the layer the beam is put on, the value forced into gameStarted, and
// whether a haptic pulse with its cooldown and camera shake must follow.
struct BumpCase {
    const char* name;
    int layer;
    bool started;
    bool feedback;
};
// googletest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const BumpCase& c, std::ostream* os) { *os << c.name; }

class wheelsBump : public WheelsGame, public testing::WithParamInterface<BumpCase> {
protected:
    // A beam across the road that the wheels pass under and the body runs into.
    rut::SceneObject& beam(int layer) {
        // The beam is sized from where the truck stands at the moment of the call, so let it
        // settle first. With the body at y = 1, bodyTop is 1.45 and the beam's underside 1.20,
        // which requires every wheel top to be below 1.10.
        const float bodyTop = body().position().y + 0.1f + 0.35f;
        float wheelTop = 0;
        for (auto& w : truck().wheels)
            wheelTop = std::max(wheelTop, w->position().y + w->getComponent<WheelSkid>()->radius());
        const float bottom = bodyTop - 0.25f;
        EXPECT_GT(bottom, wheelTop + 0.1f);
        auto& b = rut::SceneObject::create("Beam");
        b.setLayer(layer);
        // The box is 1 high and centred on its object, so half its height is added to put the
        // underside at bottom.
        b.transform().setPosition({body().position().x, bottom + 0.5f, body().position().z + 6});
        b.addComponent<rut::BoxCollider>().setSize({8, 1, 0.4f});
        return b;
    }
};

TEST_P(wheelsBump, RunningTheBodyIntoABeam) {
    const BumpCase& c = GetParam();
    startRunWithTyres();
    // The level's own follow camera, or one spawned where the content has none.
    rut::SceneObject& cam =
        CarCameraScript::instance ? CarCameraScript::instance->object() : spawn(kFollowCamera);
    // Shake is measured as the local rotation of the rig's first child, so the rig's own turning
    // to follow the truck doesn't count.
    rut::Transform& view = *cam.transform().getChild(0);
    // Only the bump may pulse: the skid pulses need smoke emitters.
    for (WheelSkid* s : skids()) s->smoke.reset();
    steps(60);
    ASSERT_TRUE(body().object().getComponent<CarBody>());
    EXPECT_EQ(body().object().getComponent<CarBody>()->car.get(), car());
    beam(c.layer);
    // Overwritten only once the run is going, so the false case still has a truck that drives into
    // the beam.
    manager().gameStarted = c.started;
    const int before = rut::Haptics::playCount();
    holdGas();
    float impactSpeed = 0, shake = 0;
    const float startZ = body().position().z;
    // Stops at the first pulse, or after 250 steps (5 s) when none comes. The speed is sampled
    // before each step, so it ends up as the speed going into the impact, not what the collision
    // left.
    for (int i = 0; i < 250 && rut::Haptics::playCount() == before; ++i) {
        impactSpeed = body().velocity().magnitude();
        steps(1);
    }
    steps(1);
    shake = rut::Quaternion::angle(view.localRotation(), rut::Quaternion::identity());
    EXPECT_GT(body().position().z, startZ + 2) << "the truck drove up to the beam";
    EXPECT_EQ(rut::Haptics::playCount() > before, c.feedback);
    if (c.feedback) {
        // Above 1.2: the heavy feedback, held off for 2 s, with the camera shaking.
        EXPECT_GT(impactSpeed, 1.2f);
        EXPECT_GT(car()->carpismaDelay, 0);
        EXPECT_GT(shake, 0.01f);
    } else {
        EXPECT_EQ(car()->carpismaDelay, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(wheels, wheelsBump,
                         testing::Values(BumpCase{"ObstacleInARun", CarBody::kObstacleLayer, true, true},
                                         BumpCase{"ObstacleBeforeTheRunStarted", CarBody::kObstacleLayer,
                                                  false, false},
                                         BumpCase{"OtherLayer", 0, true, false}),
                         [](const testing::TestParamInfo<BumpCase>& i) { return std::string(i.param.name); });

class wheelsTrigger : public WheelsGame {
protected:
    // The box is a trigger, so the truck passes through it. The listener captures the fixture and
    // counts into fired.
    CarTriggerEvent& trigger(const Vector3& at) {
        auto& o = rut::SceneObject::create("LevelTrigger");
        o.transform().setPosition(at);
        auto& box = o.addComponent<rut::BoxCollider>();
        box.setIsTrigger(true);
        box.setSize({8, 4, 1});
        auto& t = o.addComponent<CarTriggerEvent>();
        t.ontrigger.addListener([this](const std::string&) { ++fired; });
        return t;
    }
    int fired = 0;
};

TEST_F(wheelsTrigger, TheCarDrivingThroughFiresItOnceForAllItsColliders) {
    startRunWithTyres();
    CarTriggerEvent& t = trigger(body().position() + Vector3{0, 0, 5});
    holdGas();
    for (int i = 0; i < 200; ++i) steps(1);
    // The box reaches only 0.5 past its centre, so at 3 past it the body's origin is well clear.
    ASSERT_GT(body().position().z, t.transform().position().z + 3) << "through and out again";
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(t.once1);
}

// Calls the handlers directly with no run started, so the outcome depends on layer and order
// alone, not on physics.
TEST_F(wheelsTrigger, OnlyTheFirstEntryOfAColliderOnTheCarLayerFires) {
    CarTriggerEvent& t = trigger({0, 0, 0});
    auto& other = rut::SceneObject::create("Other").addComponent<rut::SphereCollider>();
    auto& carPart = rut::SceneObject::create("CarPart").addComponent<rut::SphereCollider>();
    carPart.object().setLayer(CarTriggerEvent::kCarLayer);
    struct Entry {
        rut::Collider* by;
        int fired;
    };
    // The expected counts are running totals: the other layer leaves 0, the car part makes it 1,
    // and both later entries leave it at 1.
    for (Entry e : {Entry{&other, 0}, Entry{&carPart, 1}, Entry{&carPart, 1}, Entry{&other, 1}}) {
        t.onTriggerEnter(*e.by);
        EXPECT_EQ(fired, e.fired) << e.by->object().name;
    }
    t.onTriggerExit(carPart);
    t.onTriggerEnter(carPart);
    EXPECT_EQ(fired, 1) << "it never re-arms";
}

}  // namespace
}  // namespace wheelstest
