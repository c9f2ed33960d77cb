// The world's edges on every level of the play order: the real truck driven off the course the ways
// a new player does (backwards off the start, up a bank and over the side, past the finish beside
// it) either ends its run as a crash within two seconds of leaving the playable area, or is held
// inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <ostream>
#include <string>

#include "course/CourseFixture.h"
#include "game/Level.h"
#include "game/PrefManager.h"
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

enum class Way { Reverse, BankRight, BankLeft, PastFinish };

struct Case {
    Way way;
    const char* name;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class courseWorldEdge : public coursetest::CourseGame, public ::testing::WithParamInterface<Case> {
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
            // At the foot of the bank, facing straight up it.
            const float sign = way == Way::BankRight ? 1.0f : -1.0f;
            const rut::SplineSample s = spline->evaluate(bankAt(*spline, sign));
            at = s.position + rightOf(s.forward) * (11 * sign);
            heading = rightOf(s.forward) * sign;
        } else {
            // Beside the finish's gate, heading on past it.
            const rut::SplineSample s = spline->evaluate(1.0f);
            at = s.position - s.forward * 20 + rightOf(s.forward) * 19;
            heading = s.forward;
        }
        at.y = groundAt(at) + 0.5f;
        start->transform().setPosition(at);
        start->transform().setRotation(
            Quaternion::euler(0, std::atan2(heading.x, heading.z) * rut::Mathf::Rad2Deg, 0));
    }
};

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

INSTANTIATE_TEST_SUITE_P(course, courseWorldEdge,
                         ::testing::Values(Case{Way::Reverse, "ReversingOffTheStart"},
                                           Case{Way::BankRight, "UpTheRightBankAndOverTheSide"},
                                           Case{Way::BankLeft, "UpTheLeftBankAndOverTheSide"},
                                           Case{Way::PastFinish, "PastTheFinishBesideIt"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
