// The world's edges on every level of the play order: the real truck driven off the course the ways
// a new player does (backwards off the start, up a bank and over the side, past the finish beside
// it) either ends its run as a crash within two seconds of leaving the playable area, or is held
// inside it. And the banks: driven off the road at a right angle, the truck crashes within two
// seconds of the road's edge, in the camera's view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <ostream>
#include <string>

#include "course/CourseFixture.h"
#include "game/Level.h"
#include "game/PrefManager.h"
#include "platform/fx/Camera.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/spline/SplineComputer.h"
#include "ui/UIManager.h"

namespace {

using coursetest::kStep;
using rut::Quaternion;
using rut::Vector3;

// The playable area ends this far inside the shaped ground's border (the level builder's inset).
constexpr float kEdgeInset = 5.0f;
// Leaving it ends the run within this long.
constexpr float kFailWithin = 2.0f;
// The road's half width (the level builder's default), where the banks' fail volumes are measured from.
constexpr float kRoadHalfWidth = 3.5f;

enum class Way { Reverse, BankRight, BankLeft, PastFinish };

struct Case {
    Way way;
    const char* name;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The ground of the level in play, and where the truck starts.
class courseEdges : public coursetest::CourseGame {
protected:
    struct Area {
        float x0, z0, x1, z1, lowest;
    };
    // The ground the level shaped, and the area inside the world's edges.
    static Area playable() {
        rut::SceneObject* g = rut::Engine::current().findObject("Ground");
        EXPECT_TRUE(g);
        auto* tc = g ? g->getComponent<rut::TerrainCollider>() : nullptr;
        if (!tc) return {};
        const Vector3 p = g->transform().position();
        const auto& h = tc->heights();
        return {p.x + kEdgeInset, p.z + kEdgeInset, p.x + tc->size().x - kEdgeInset,
                p.z + tc->size().y - kEdgeInset, p.y + *std::min_element(h.begin(), h.end())};
    }
    static bool inside(const Area& a, const Vector3& p) {
        return p.x > a.x0 && p.x < a.x1 && p.z > a.z0 && p.z < a.z1 && p.y > a.lowest - 1;
    }
    // The shaped ground's height under a place.
    static float groundAt(const Vector3& p) {
        rut::SceneObject* g = rut::Engine::current().findObject("Ground");
        auto* tc = g ? g->getComponent<rut::TerrainCollider>() : nullptr;
        if (!tc) return 0;
        const Vector3 o = g->transform().position();
        return o.y + tc->heightAt(p.x - o.x, p.z - o.z);
    }
    static Vector3 rightOf(const Vector3& f) { return Vector3{f.z, 0, -f.x}.normalized(); }
    // A place along the course (a fraction) where the ground rises beside the road on that side,
    // not falls away into a drop.
    static float bankAt(const rut::SplineComputer& spline, float sign) {
        for (float f : {0.4f, 0.3f, 0.5f, 0.6f, 0.2f, 0.7f, 0.8f}) {
            const rut::SplineSample s = spline.evaluate(f);
            if (groundAt(s.position + rightOf(s.forward) * (16 * sign)) > groundAt(s.position) + 1) return f;
        }
        ADD_FAILURE() << "no bank on that side";
        return 0.4f;
    }
    // Where the case starts the truck: the level's start point is moved there as the level scene
    // loads, before the car is placed on it.
    static void moveStart(Way way) {
        rut::SceneObject* splineObj = rut::Engine::current().findObject("RaceSpline");
        rut::SceneObject* start = rut::Engine::current().findObject("StartPoint");
        auto* spline = splineObj ? splineObj->getComponent<rut::SplineComputer>() : nullptr;
        if (!spline || !start) return;
        Vector3 at, heading;
        if (way == Way::BankRight || way == Way::BankLeft) {
            // On the road's edge where a bank rises beside it, facing straight up it.
            const float sign = way == Way::BankRight ? 1.0f : -1.0f;
            const rut::SplineSample s = spline->evaluate(bankAt(*spline, sign));
            at = s.position + rightOf(s.forward) * (kRoadHalfWidth * sign);
            heading = rightOf(s.forward) * sign;
        } else {
            // Beside the finish's gate, inside the banks' fail volumes, heading on past it.
            const rut::SplineSample s = spline->evaluate(1.0f);
            at = s.position - s.forward * 20 + rightOf(s.forward) * 8;
            heading = s.forward;
        }
        at.y = groundAt(at) + 0.5f;
        start->transform().setPosition(at);
        start->transform().setRotation(
            Quaternion::euler(0, std::atan2(heading.x, heading.z) * rut::Mathf::Rad2Deg, 0));
    }
};

class courseWorldEdge : public courseEdges, public ::testing::WithParamInterface<Case> {};

TEST_P(courseWorldEdge, LeavingTheCourseEndsTheRunAsACrashOrABarrierHoldsTheTruck) {
    const Way way = GetParam().way;
    int levels = 0;
    for (int index = 0;; ++index) {
        if (index > 0) {
            TearDown();
            SetUp();
        }
        PrefManager::setScene(index);
        if (way != Way::Reverse) engine->sceneLoaded.add([way](rut::Scene&) { moveStart(way); });
        startRun();
        MainManager& mm = manager();
        if (static_cast<int>(mm.levelList.size()) <= index) break;
        ++levels;
        const std::string scene = rut::Engine::current().activeScene().name();
        SCOPED_TRACE(scene);
        ASSERT_TRUE(mm.currentLevel && mm.currentLevel->spline);
        steps(10);
        const Area area = playable();
        if (way == Way::Reverse) {
            ASSERT_TRUE(click("GearButton"));
            steps(2);
        }
        press(wheelCentre());
        float leftAt = -1, endedAt = -1, t = 0;
        const float fuel = mm.currentLevel->fuelTimeMax;
        for (; t < fuel - 1 && endedAt < 0; t += kStep) {
            steps(1);
            if (leftAt < 0 && !inside(area, body().position())) leftAt = t;
            if (!mm.gameStarted) endedAt = t;
            if (leftAt >= 0 && t > leftAt + kFailWithin) break;
        }
        const Vector3 p = body().position();
        if (endedAt >= 0) steps(static_cast<int>(2.5f / kStep));  // the end panel follows
        const bool won = visible("WinPanel");
        if (leftAt < 0) {
            // Held inside, or the run ended before the body crossed the line (a wheel in the edge's
            // volume, the course's own pits, or the finish's gate): never out of gas.
            const char* how = endedAt < 0 ? "held inside" : won ? "won" : "crashed before leaving";
            std::cout << scene << ": " << how << " at " << p.x << ", " << p.y << ", " << p.z << "\n";
            if (endedAt >= 0 && !won) {
                EXPECT_NE(textNamed("FailTitle"), "OUT OF GAS");
            }
            continue;
        }
        std::cout << scene << ": left after " << leftAt << " s, run ended after " << endedAt << " s\n";
        ASSERT_GE(endedAt, 0) << "still running " << kFailWithin << " s after leaving, at " << p.x << ", "
                              << p.y << ", " << p.z;
        EXPECT_LE(endedAt, leftAt + kFailWithin);
        EXPECT_FALSE(won);
        EXPECT_TRUE(visible("FailPanel"));
        EXPECT_NE(textNamed("FailTitle"), "OUT OF GAS");
    }
    EXPECT_GE(levels, 1);
}

// The level number and the place along its course (a fraction) where the truck leaves the road,
// and to which side.
struct OffRoad {
    int level;
    float at;
    float side;
    const char* name;
};
void PrintTo(const OffRoad& c, std::ostream* os) { *os << c.name; }

class courseBankFail : public courseEdges, public ::testing::WithParamInterface<OffRoad> {};

TEST_P(courseBankFail, DrivenOffTheRoadAtARightAngleTheTruckCrashesWithinTwoSecondsOfItsEdgeInView) {
    const OffRoad c = GetParam();
    PrefManager::setScene(c.level - 1);
    engine->sceneLoaded.add([c](rut::Scene&) {
        rut::SceneObject* splineObj = rut::Engine::current().findObject("RaceSpline");
        rut::SceneObject* start = rut::Engine::current().findObject("StartPoint");
        auto* spline = splineObj ? splineObj->getComponent<rut::SplineComputer>() : nullptr;
        if (!spline || !start) return;
        // On the line, facing straight off it.
        const rut::SplineSample s = spline->evaluate(c.at);
        const Vector3 heading = rightOf(s.forward) * c.side;
        Vector3 at = s.position;
        at.y = groundAt(at) + 0.5f;
        start->transform().setPosition(at);
        start->transform().setRotation(
            Quaternion::euler(0, std::atan2(heading.x, heading.z) * rut::Mathf::Rad2Deg, 0));
    });
    startRun();
    MainManager& mm = manager();
    ASSERT_EQ(rut::Engine::current().activeScene().name(), "Level" + std::to_string(c.level));
    ASSERT_TRUE(mm.currentLevel && mm.currentLevel->spline);
    const rut::SplineComputer& spline = *mm.currentLevel->spline;
    steps(10);
    press(wheelCentre());
    float edgeAt = -1, endedAt = -1;
    Vector3 seen{-1, -1, -1};
    for (float t = 0; t < 20 && endedAt < 0; t += kStep) {
        steps(1);
        const Vector3 p = body().position();
        Vector3 onLine = spline.evaluatePosition(spline.project(p));
        const float off = std::hypot(p.x - onLine.x, p.z - onLine.z);
        if (edgeAt < 0 && off > kRoadHalfWidth) edgeAt = t;
        if (!mm.gameStarted) {
            endedAt = t;
            if (const rut::Camera* cam = rut::Camera::main()) seen = cam->worldToScreenPoint(p);
        }
    }
    ASSERT_GE(edgeAt, 0) << "never left the road";
    ASSERT_GE(endedAt, 0) << "still running 20 s on";
    std::cout << "Level" << c.level << " " << c.name << ": over the edge after " << edgeAt << " s, crashed "
              << endedAt - edgeAt << " s later\n";
    EXPECT_LE(endedAt - edgeAt, kFailWithin);
    // The crash happens where the player sees it: the truck inside the picture, in front of the camera.
    EXPECT_GT(seen.z, 0);
    EXPECT_GE(seen.x, 0);
    EXPECT_LE(seen.x, static_cast<float>(rut::Screen::width()));
    EXPECT_GE(seen.y, 0);
    EXPECT_LE(seen.y, static_cast<float>(rut::Screen::height()));
    steps(static_cast<int>(2.5f / kStep));
    EXPECT_TRUE(visible("FailPanel"));
    EXPECT_NE(textNamed("FailTitle"), "OUT OF GAS");
}

// Level 2, where a new player first tries leaving the road, and a generated level.
INSTANTIATE_TEST_SUITE_P(course, courseBankFail,
                         ::testing::Values(OffRoad{2, 0.2f, 1, "Level2Right"},
                                           OffRoad{2, 0.85f, -1, "Level2Left"},
                                           OffRoad{13, 0.6f, 1, "Level13Right"},
                                           OffRoad{13, 0.6f, -1, "Level13Left"}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(course, courseWorldEdge,
                         ::testing::Values(Case{Way::Reverse, "ReversingOffTheStart"},
                                           Case{Way::BankRight, "UpTheRightBankAndOverTheSide"},
                                           Case{Way::BankLeft, "UpTheLeftBankAndOverTheSide"},
                                           Case{Way::PastFinish, "PastTheFinishBesideIt"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
