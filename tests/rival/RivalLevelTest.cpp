#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "course/AiController.h"
#include "game/GameFixture.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "platform/anim/Animator.h"
#include "platform/data/Template.h"
#include "platform/spline/SplineComputer.h"

namespace {

using nlohmann::json;
using rut::Vector3;

std::string loadErrors() {
    std::string s;
    for (auto& e : rut::recentLoadErrors()) s += e.text() + "\n";
    return s;
}

using rivalContent = GameFixture;

json readAsset(const std::string& path) {
    std::ifstream in(std::string(RUT_ASSETS_DIR) + "/" + path);
    return json::parse(in);
}

const json* objectNamed(const json& scene, const std::string& name) {
    for (const json& o : scene["objects"])
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

Vector3 vec(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }

// How far a point lies from the race line, seen from above.
float offLine(const rut::SplineComputer& line, const Vector3& p) {
    Vector3 d = p - line.evaluatePosition(line.project(p));
    d.y = 0;
    return d.magnitude();
}

// Each level's rival, under an aiCarTransform standing where its scene puts it, drives that level's
// race line from the start to the finish, close beside it and always onwards.
TEST_F(rivalContent, EachLevelsRivalDrivesItsCourseToTheFinish) {
    const json build = readAsset("scenes/build.json");
    ASSERT_GE(build["scenes"].size(), 2u);
    for (size_t i = 1; i < build["scenes"].size(); ++i) {
        const std::string scenePath = build["scenes"][i];
        const std::string level = std::filesystem::path(scenePath).stem().string();
        SCOPED_TRACE(level);
        const json scene = readAsset(scenePath);
        const json* holderJson = objectNamed(scene, "RivalCar");
        const json* splineJson = objectNamed(scene, "RaceSpline");
        ASSERT_TRUE(holderJson && splineJson);
        rut::SceneObject& lineObject = rut::SceneObject::create("Line");
        auto& line = lineObject.addComponent<rut::SplineComputer>();
        std::vector<Vector3> points;
        for (const json& p : splineJson->at("components")[0]["points"]) points.push_back(vec(p));
        line.setPoints(points);

        rut::clearRecentLoadErrors();
        rut::SceneObject& holder = rut::SceneObject::create("RivalCar");
        holder.transform().setPosition(vec(holderJson->value("position", json::array({0, 0, 0}))));
        rut::SceneObject* rival = rut::instantiate(
            rut::loadTemplate("templates/course/RivalCar_" + level + ".json"), &holder.transform());
        ASSERT_NE(rival, nullptr);
        EXPECT_TRUE(rut::recentLoadErrors().empty()) << loadErrors();
        auto* anim = rival->getComponent<rut::Animator>();
        ASSERT_TRUE(anim && anim->controller && anim->controller->clip("ai_1"));
        EXPECT_FLOAT_EQ(anim->controller->clip("ai_1")->frameRate, 10);
        rut::Transform* marker = rival->transform().find("Car/enemy");
        ASSERT_NE(marker, nullptr);
        frames(1);
        float last = -1;
        for (int k = 0; k <= 20; ++k) {
            const float t = static_cast<float>(k) / 20.0f;
            anim->setNormalizedTime(t);
            const Vector3 p = marker->position();
            // Its lane is 3 units to the right, and the recorded driver is knocked up to about 6
            // aside where it bursts through props on the line, and swings up to about 9 wide
            // landing from a high crest or out of a sharp bend (the banks' fail volumes keep clear).
            EXPECT_LT(offLine(line, p), 13.0f) << "at " << t;
            const float along = line.project(p) * line.length();
            EXPECT_GT(along, last - 0.5f) << "at " << t << ": it drives backwards";
            last = along;
        }
        EXPECT_LT(last - line.length(), 8.0f);
        // The finish trigger takes the car with its nose, a few units before its centre arrives.
        EXPECT_GT(last, line.length() - 5.0f) << "the drive ends short of the finish";
        engine->destroyImmediate(holder);
        engine->destroyImmediate(lineObject);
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
    const rut::SplineComputer& line = *lv.spline;
    const float moved = (line.project(now) - line.project(start)) * line.length();
    // Ten seconds of the recorded drive, played at the level-1 pace (about 0.52 after the first
    // check, 0.82 before it).
    EXPECT_GT(moved, 15.0f);
    EXPECT_LT(moved, 40.0f);
    EXPECT_LT(offLine(line, now), 9.0f);
    EXPECT_LT(Vector3::distance(now, lv.finalPos->position()), startToFinish - 15.0f);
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
