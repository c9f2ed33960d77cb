#include <gtest/gtest.h>

#include <string>

#include "course/AiController.h"
#include "game/GameFixture.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "platform/anim/Animator.h"
#include "platform/data/Template.h"

namespace {

using rut::Vector3;

std::string loadErrors() {
    std::string s;
    for (auto& e : rut::recentLoadErrors()) s += e.text() + "\n";
    return s;
}

using rivalContent = GameFixture;

// Each level's rival, under an aiCarTransform standing where the scenes put it, drives its race
// spline from the start to the finish 3 units to the right of the player's line.
TEST_F(rivalContent, EachLevelsRivalDrivesItsCourseToTheFinish) {
    struct Case {
        const char* level;
        float finishZ;
    };
    for (const Case& c : {Case{"Level1", 150}, Case{"Level2", 200}, Case{"Level3", 260}}) {
        SCOPED_TRACE(c.level);
        rut::clearRecentLoadErrors();
        rut::SceneObject& holder = rut::SceneObject::create("RivalCar");
        holder.transform().setPosition({3, 0, 0});
        rut::SceneObject* rival =
            rut::instantiate(rut::loadTemplate(std::string("templates/course/RivalCar_") + c.level + ".json"),
                             &holder.transform());
        ASSERT_NE(rival, nullptr);
        EXPECT_TRUE(rut::recentLoadErrors().empty()) << loadErrors();
        auto* anim = rival->getComponent<rut::Animator>();
        ASSERT_TRUE(anim && anim->controller);
        EXPECT_FLOAT_EQ(anim->controller->clip("ai_1")->frameRate, 10);
        rut::Transform* marker = rival->transform().find("Car/enemy");
        ASSERT_NE(marker, nullptr);
        frames(1);
        for (float t : {0.0f, 0.5f, 1.0f}) {
            anim->setNormalizedTime(t);
            const Vector3 p = marker->position();
            EXPECT_NEAR(p.x, 3, 1e-3f) << t;
            EXPECT_NEAR(p.y, 0, 1e-3f) << t;
            EXPECT_NEAR(p.z, c.finishZ * t, 0.05f) << t;
        }
        EXPECT_NEAR(rival->transform().find("Car")->eulerAngles().y, 0, 1e-3f);
        engine->destroyImmediate(holder);
    }
}

// A rival placed under the current level's aiCarTransform, as the level scenes hold it.
rut::SceneObject* placeRival(Level& lv, const std::string& level) {
    rut::Transform& holder = *lv.aiCarTransform;
    while (holder.childCount() > 0) rut::Engine::current().destroyImmediate(holder.getChild(0)->object());
    rut::clearRecentLoadErrors();
    return rut::instantiate(rut::loadTemplate("templates/course/RivalCar_" + level + ".json"), &holder);
}

// The rival in the first level, placed where the scene's aiCarTransform holds it, moves its
// "enemy" marker down the course at the paced playback speed.
TEST_F(rivalContent, InTheFirstLevelTheRivalsMarkerMovesAlongTheCourse) {
    launch();
    frames(10);
    ASSERT_TRUE(MainManager::instance && MainManager::instance->currentLevel);
    Level& lv = *MainManager::instance->currentLevel;
    ASSERT_TRUE(lv.aiCarTransform && lv.finalPos);
    rut::SceneObject* rival = placeRival(lv, "Level1");
    ASSERT_NE(rival, nullptr);
    EXPECT_TRUE(rut::recentLoadErrors().empty()) << loadErrors();
    rut::Transform* marker = rival->transform().find("Car/enemy");
    ASSERT_NE(marker, nullptr);
    frames(1);
    const Vector3 start = marker->position();
    const float startToFinish = Vector3::distance(start, lv.finalPos->position());
    auto* anim = rival->getComponent<rut::Animator>();
    ASSERT_NE(anim, nullptr);

    frames(600);
    const Vector3 now = marker->position();
    // Ten seconds at 4.5 units a second, played at the level-1 pace (about 0.52 after the first
    // check, 0.82 before it).
    EXPECT_GT(now.z - start.z, 20.0f);
    EXPECT_LT(now.z - start.z, 30.0f);
    EXPECT_NEAR(now.x, 3, 0.01f);  // its lane, 3 units right of the player's line
    EXPECT_LT(Vector3::distance(now, lv.finalPos->position()), startToFinish - 20.0f);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_NEAR(anim->speed, 0.5f + 0.5f / 22.0f, 1e-4f);
}

TEST_F(rivalContent, HoldingDebugKeyOneSpeedsTheRivalsDriveUp) {
    launch();
    frames(10);
    ASSERT_TRUE(MainManager::instance && MainManager::instance->currentLevel);
    rut::SceneObject* rival = placeRival(*MainManager::instance->currentLevel, "Level1");
    ASSERT_NE(rival, nullptr);
    auto* anim = rival->getComponent<rut::Animator>();
    ASSERT_NE(anim, nullptr);
    // Away from a pace check, which would set the pace back for that one frame.
    while (rut::Time::frameCount() % AiController::kCheckEvery > 30) frames(1);
    rut::Input::queueKeyDown(rut::Key::Alpha1);
    frames(2);
    EXPECT_FLOAT_EQ(anim->speed, 7);
    rut::Input::queueKeyUp(rut::Key::Alpha1);
    frames(1);
}

}  // namespace
