#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "course/AiController.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"

namespace rival {

using rut::Quaternion;
using rut::SceneObject;
using rut::Vector3;

inline void expectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A fresh engine and store, a game manager whose current level has the "me" and "enemy" markers
// and a finish at z = 100, and the errors logged.
class RivalTest : public ::testing::Test {
protected:
    RivalTest() {
        rut::Log::setEcho(false);
        rut::Prefs::bind(store.get());
        logId = rut::Log::addListener([this](const rut::LogLine& l) {
            if (l.level == rut::LogLevel::Error) errors.push_back(l.text);
        });
        // Kept inactive: the manager only has to hold the run's state here, not run a game.
        SceneObject& holder = SceneObject::create("Main");
        holder.setActive(false);
        manager = &holder.addComponent<MainManager>();
        MainManager::instance = rut::Ref<MainManager>(manager);
        level = &SceneObject::create("Level").addComponent<Level>();
        me = &SceneObject::create("me");
        enemy = &SceneObject::create("enemy");
        finish = &SceneObject::create("Finish");
        finish->transform().setPosition({0, 0, 100});
        level->myCar = rut::Ref<SceneObject>(me);
        level->enemyCar = rut::Ref<SceneObject>(enemy);
        level->finalPos = rut::Ref<rut::Transform>(&finish->transform());
        manager->currentLevel = rut::Ref<Level>(level);
    }
    ~RivalTest() override {
        rut::Log::removeListener(logId);
        rut::Prefs::bind(nullptr);
        rut::Log::setEcho(true);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60.0);
    }
    // Runs frames until the next one is a pace check.
    void runToBeforeCheck() {
        while ((rut::Time::frameCount() + 1) % AiController::kCheckEvery != 0) frames(1);
    }
    // A rival whose controller starts on the next frame, which is not a check frame.
    AiController& rival() {
        if ((rut::Time::frameCount() + 1) % AiController::kCheckEvery == 0) frames(1);
        SceneObject& o = SceneObject::create("RivalTruck");
        auto& anim = o.addComponent<rut::Animator>();
        auto& ai = o.addComponent<AiController>();
        ai.mAnimator = rut::Ref<rut::Animator>(&anim);
        return ai;
    }
    // The paces after the rival's first frame and after the check that follows.
    std::pair<float, float> paces(AiController& ai) {
        frames(1);
        const float start = ai.mAnimator->speed;
        runToBeforeCheck();
        EXPECT_FLOAT_EQ(ai.mAnimator->speed, start) << "the pace changed between checks";
        frames(1);
        return {start, ai.mAnimator->speed};
    }

    std::unique_ptr<rut::Store> store = rut::Store::openInMemory();
    rut::Engine engine;
    std::vector<std::string> errors;
    int logId = 0;
    MainManager* manager = nullptr;
    Level* level = nullptr;
    SceneObject* me = nullptr;
    SceneObject* enemy = nullptr;
    SceneObject* finish = nullptr;
};

}  // namespace rival
