// Each wheel's tyre and wheel model on the real truck, and its splashes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WheelsFixture.h"
#include "course/WaterObj.h"
#include "course/WaterReceiver.h"
#include "platform/core/Log.h"

namespace wheelstest {
namespace {

// Which models of a wheel's tyre are drawn, as a string of 0 and 1 in catalogue order.
std::string shown(const JointedWheel& w) {
    // An empty entry counts as not drawn, so the string keeps one character per catalogue place
    // and can be compared with only().
    std::string s;
    for (auto& r : w.wheelList) s += r && r->enabled() ? '1' : '0';
    return s;
}

// The string shown() gives when only model i of the wheel's tyre is drawn (none when i is outside).
std::string only(const JointedWheel& w, int i) {
    std::string s(w.wheelList.size(), '0');
    // The sign is tested before the cast, so -1 means no model, just as an index past the end
    // does.
    if (i >= 0 && static_cast<size_t>(i) < s.size()) s[static_cast<size_t>(i)] = '1';
    return s;
}

// Destroyed objects stay in the child list until the engine removes them, so those already marked
// are left out; otherwise a replaced placeholder would count beside the new tyre.
int liveChildren(const rut::Transform& t) {
    int n = 0;
    for (rut::Transform* c : t.children())
        if (!c->object().destroyRequested()) ++n;
    return n;
}

class wheelsJointed : public WheelsGame, public testing::WithParamInterface<int> {};

TEST_P(wheelsJointed, ANewCarShowsExactlyTheWheelInUseOnEveryWheel) {
    // Stored before the launch, because each wheel picks its model while the car is being built.
    store->setInt("wheel_index", GetParam());
    startRunWithTyres();
    auto wheels = jointedWheels();
    ASSERT_EQ(wheels.size(), 4u);
    for (JointedWheel* w : wheels) {
        SCOPED_TRACE(w->object().name);
        ASSERT_TRUE(w->tireItem);
        const TireItem& tire = *w->tireItem;
        // The template's placeholder is gone; the new tyre sits on the wheel untransformed.
        EXPECT_EQ(liveChildren(w->transform()), 1);
        EXPECT_EQ(tire.transform().parent(), &w->transform());
        vehicletest::expectNear(tire.transform().localPosition(), Vector3::zero(), 1e-6f);
        vehicletest::expectNear(tire.transform().localScale(), Vector3::one(), 1e-6f);
        EXPECT_NEAR(rut::Quaternion::angle(tire.transform().localRotation(), rut::Quaternion::identity()), 0,
                    1e-3f);
        EXPECT_EQ(shown(*w), only(*w, GetParam()));
        // The wheel takes its joints and centre from the tyre it was given. Offsets, distances and
        // added scales run parallel to the joints, so all four lists need the same length.
        ASSERT_EQ(w->Joints.size(), tire.joints.size());
        ASSERT_EQ(w->offsets.size(), w->Joints.size());
        EXPECT_EQ(w->center.get(), tire.center.get());
        // Each offset is the vector from a joint to the centre in local space, so it does not
        // depend on where the truck stands.
        for (size_t i = 0; i < w->Joints.size(); ++i)
            vehicletest::expectNear(w->offsets[i], w->center->localPosition() - w->Joints[i]->localPosition(),
                                    1e-6f);
        EXPECT_EQ(w->distance, std::vector<float>(w->Joints.size(), 0.0f));
        EXPECT_EQ(w->addingScale, std::vector<float>(w->Joints.size(), 0.0f));
    }
}

INSTANTIATE_TEST_SUITE_P(wheels, wheelsJointed, testing::Values(0, 1));

class wheelsModels : public WheelsGame {};

TEST_F(wheelsModels, TheTyreHasOneModelPerCatalogueWheelAndLoadsCleanly) {
    startRunWithTyres();
    ASSERT_TRUE(manager().wheelcontainer);
    for (JointedWheel* w : jointedWheels())
        EXPECT_EQ(w->wheelList.size(), manager().wheelcontainer->wheellist.size());
    EXPECT_EQ(countLog("templates/cars/", rut::LogLevel::Error), 0) << "the truck and tyre load cleanly";
}

// Nothing is written to the store, so the wheel in use stays 0 and -1 goes back to it after any
// preview. Index 7 lies outside the list and hides every model, and the last step shows that the
// wheel recovers from that too.
TEST_F(wheelsModels, APreviewShowsOnlyThatModelAndTheWheelInUseComesBack) {
    startRunWithTyres();
    struct Step {
        int preview;  // -1: restore the wheel in use
        int shown;    // the model drawn after it; -1: none
    };
    for (Step s : {Step{1, 1}, Step{0, 0}, Step{1, 1}, Step{-1, 0}, Step{7, -1}, Step{-1, 0}}) {
        for (JointedWheel* w : jointedWheels()) {
            if (s.preview < 0)
                w->UpdateWheels();
            else
                w->OverrideWheelsForMenu(s.preview);
            EXPECT_EQ(shown(*w), only(*w, s.shown)) << "preview " << s.preview;
        }
    }
}

// With an empty template there is nothing to replace the placeholder, so it has to serve as the
// tyre and still show the stored wheel 1. Each of the four wheels logs the error once.
TEST_F(wheelsModels, WithoutATyreTemplateEachWheelKeepsItsPlaceholderShowingTheWheelInUse) {
    store->setInt("wheel_index", 1);
    startRunWithTyres(false);
    for (JointedWheel* w : jointedWheels()) {
        ASSERT_TRUE(w->tireItem);
        EXPECT_EQ(liveChildren(w->transform()), 1);
        EXPECT_EQ(shown(*w), only(*w, 1));
    }
    EXPECT_EQ(countLog("keeps its placeholder tyre", rut::LogLevel::Error), 4);
}

class wheelsContent : public WheelsGame, public testing::WithParamInterface<const char*> {};

TEST_P(wheelsContent, TemplateLoadsWithoutErrors) {
    spawn(GetParam());
    // Errors may come from start-up as well as from loading, so two frames run before the log is
    // read.
    frames(2);
    for (const rut::LogLine& l : log) EXPECT_NE(l.level, rut::LogLevel::Error) << l.text;
}

INSTANTIATE_TEST_SUITE_P(wheels, wheelsContent,
                         testing::Values(kTireTemplate, kFollowCamera, kCameraSettings,
                                         "templates/cameras/MenuCamera.json"));

class wheelsWater : public WheelsGame {
protected:
    // Call it after the run has started, since it needs the manager. The returned pointers are in
    // pool order, so a test can tell which effect should play next.
    std::vector<rut::ParticleSystem*> splashPool(int n) {
        auto& pool = rut::SceneObject::create("SplashPool");
        // This pool replaces the one the home scene gives the manager.
        manager().waterParticleList.clear();
        // Goes back to the first entry, so that the first splash plays the first effect returned.
        manager().waterParticleIndx = 0;
        std::vector<rut::ParticleSystem*> out;
        for (int i = 0; i < n; ++i) {
            auto& p = rut::SceneObject::create("Splash" + std::to_string(i), &pool.transform())
                          .addComponent<rut::ParticleSystem>();
            out.push_back(&p);
            manager().waterParticleList.emplace_back(&p);
        }
        return out;
    }
};

TEST_F(wheelsWater, DrivingThroughWaterSplashesEachWheelOnceWhereItGoesIn) {
    startRunWithTyres();
    auto splashes = splashPool(4);
    auto& water = rut::SceneObject::create("Water");
    // Six ahead of the truck and sunk a little, so the truck gets up speed and drives in from the
    // near side.
    water.transform().setPosition(body().position() + Vector3{0, -0.6f, 6});
    auto& box = water.addComponent<rut::BoxCollider>();
    box.setIsTrigger(true);
    box.setSize({6, 1.6f, 2});
    water.addComponent<WaterObj>();
    holdGas();
    steps(250);
    // Four past the water's centre means the rear wheels have been through as well, so no splash
    // is still to come.
    ASSERT_GT(body().position().z, water.transform().position().z + 4) << "through the water";
    for (rut::ParticleSystem* p : splashes) {
        // Four wheels share four effects in turn. If a wheel splashed twice, the index would wrap
        // round and one effect would show a second play.
        EXPECT_EQ(p->playCount(), 1) << p->object().name;
        // At a wheel's centre as it went in: beside the body, at axle height, at the water's edge.
        const Vector3 at = p->transform().position();
        // Compares with where the body is after the drive, which works because the truck runs
        // straight ahead.
        EXPECT_NEAR(std::abs(at.x - body().position().x), 1.05f, 0.15f);
        EXPECT_NEAR(at.y, 0.62f, 0.15f);
        // The near face is 1 before the water's centre, and a wheel's centre is still about 0.55
        // short of that face as its rim goes in.
        EXPECT_NEAR(at.z, water.transform().position().z - 1 - 0.55f, 0.4f);
    }
}

// Three effects for four wheels make the pool wrap: the fourth wheel takes effect 3 % 3 = 0 again,
// which moves to that wheel and reaches a play count of 2.
TEST_F(wheelsWater, EachSplashIsTheNextEffectOfTheManagersPoolMovedToTheWheelAndPlayed) {
    startRunWithTyres();
    auto splashes = splashPool(3);
    auto wheels = skids();
    ASSERT_EQ(wheels.size(), 4u);
    for (size_t i = 0; i < wheels.size(); ++i) {
        // As the water volume does: through the hook, with the entering collider's position.
        WaterReceiver& water = *wheels[i];
        const Vector3 at = wheels[i]->sphereCollider->transform().position();
        water.WaterEffect(at);
        rut::ParticleSystem& p = *splashes[i % splashes.size()];
        EXPECT_EQ(p.playCount(), i < splashes.size() ? 1 : 2) << i;
        EXPECT_TRUE(p.isPlaying());
        vehicletest::expectNear(p.transform().position(), at, 1e-4f);
    }
}

// With no splash pool, or one whose effects are gone, a wheel going into water plays no effect
// anywhere (the home scene's own pool included) and nothing fails.
TEST_F(wheelsWater, WithoutASplashPoolWaterPlaysNoEffect) {
    startRunWithTyres();
    const auto plays = [&] {
        int n = 0;
        for (rut::ParticleSystem* p : engine->findObjectsOfType<rut::ParticleSystem>(true))
            n += p->playCount();
        return n;
    };
    for (const bool poolDestroyed : {false, true}) {
        SCOPED_TRACE(poolDestroyed ? "a pool of destroyed effects" : "no pool");
        if (poolDestroyed)
            for (rut::ParticleSystem* p : splashPool(2)) engine->destroyImmediate(p->object());
        else
            manager().waterParticleList.clear();
        const int before = plays();
        for (WheelSkid* s : skids()) s->WaterEffect(s->sphereCollider->transform().position());
        EXPECT_EQ(plays(), before);
        EXPECT_EQ(countLog("", rut::LogLevel::Error), 0);
    }
}

}  // namespace
}  // namespace wheelstest
