#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/GameFixture.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/Haptics.h"
#include "platform/tween/Tween.h"
#include "ui/UIManager.h"
#include "vehicle/CarManager.h"

// Holds the gas for the fuel clock the way the driving controller does: one SetFuelTime per physics
// step while held and while the run is on. Notes the step at which the warning and the failure came.
class GasPedal : public rut::Component {
public:
    bool held = false;
    int steps = 0;
    int warnStep = -1, failStep = -1;
    float usedBeforeWarn = -1, usedAtWarn = -1;

    void onPhysicsStep() override {
        MainManager* mm = MainManager::instance.get();
        if (!held || !mm || !mm->gameStarted || !mm->currentLevel) return;
        const bool warned = mm->fuelWarnOnce;
        const float before = mm->currentLevel->fuelTime;
        mm->SetFuelTime();
        ++steps;
        if (!warned && mm->fuelWarnOnce) {
            warnStep = steps;
            usedBeforeWarn = before;
            usedAtWarn = mm->currentLevel->fuelTime;
        }
        if (!mm->gameStarted) failStep = steps;
    }
};

// The real game without the physics world: the car's body stays where it is put.
class RunFixture : public GameFixture {
protected:
    RunFixture() { withPhysics = false; }
    void SetUp() override {
        GameFixture::SetUp();
        rut::AnalyticsSdk::reset();
        rut::Haptics::reset();
    }

    // Launches, waits for the level of the stored play position and taps to start.
    void startRun() {
        launch();
        frames(10);
        ASSERT_TRUE(MainManager::instance && MainManager::instance->currentLevel);
        ASSERT_TRUE(click("TapToStartButton"));
        frames(2);
    }
    // Runs frames until `done` holds; returns how many it took, or -1 past `limit`.
    int framesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int n = 0; n <= limit; ++n) {
            if (done()) return n;
            frames(1);
        }
        return -1;
    }
    // A run started after a claim or a continue: a fresh level with its run on.
    // A run in a level other than `old`. Held as a Ref: a freed level's address may be reused by
    // the next one, so only "the old one is gone" tells them apart.
    bool waitForNewRun(rut::Ref<Level> old, int limit = 600) {
        return framesUntil(
                   [&] {
                       MainManager* m = MainManager::instance.get();
                       return m && m->gameStarted && m->currentLevel &&
                              (!old || m->currentLevel.get() != old.get());
                   },
                   limit) >= 0;
    }

    MainManager& mm() { return *MainManager::instance; }
    Level& level() { return *mm().currentLevel; }
    UIManager& ui() { return *UIManager::Instance; }
    std::string scene() { return engine->activeScene().name(); }
    bool shown(const std::string& name) {
        rut::SceneObject* o = engine->findObject(name);
        return o && o->activeInHierarchy();
    }

    // Puts the car body so that the progress marker, 11 units ahead of it, stands at `fraction` of
    // the straight race spline of `length` units starting at the origin.
    void placeMarkerAt(float fraction, float length) {
        rut::Transform& body = *CarManager::Instance->carPosition;
        rut::Vector3 p = body.position();
        body.setPosition({0, p.y, fraction * length - 11.0f});
        frames(1);
    }

    GasPedal& pedal() { return rut::SceneObject::create("GasPedal").addComponent<GasPedal>(); }
};
