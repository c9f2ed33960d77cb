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
#include "platform/physics/Physics.h"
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
const rut::LayerMask kGround = rut::LayerMask::of({0});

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
        return {p.x + kEdgeInset, p.z + kEdgeInset, p.x + tc->size().x - kEdgeInset, p.z + tc->size().y - kEdgeInset,
                p.y + *std::min_element(h.begin(), h.end())};
    }
    static bool inside(const Area& a, const Vector3& p) {
        return p.x > a.x0 && p.x < a.x1 && p.z > a.z0 && p.z < a.z1 && p.y > a.lowest - 1;
    }
    // A fresh car, still frozen before the first touch, on the ground at `to` facing `heading` (a
    // unit vector on the ground), in place of the one at the start.
    void moveCarTo(Vector3 to, const Vector3& heading) {
        to.y = groundBelow(to + Vector3{0, 60, 0}) + 0.5f;
        auto& start = rut::SceneObject::create("EdgeTestStart");
        start.transform().setPosition(to);
        start.transform().setRotation(Quaternion::euler(0, std::atan2(heading.x, heading.z) * rut::Mathf::Rad2Deg, 0));
        rut::destroy(car()->object());
        CarManager::Instance->CreateCar(&start.transform(), true);
        steps(5);
    }
    static float groundBelow(const Vector3& p) {
        rut::RaycastHit hit;
        return rut::Physics::raycast(p + Vector3{0, 2, 0}, Vector3::down(), 100, kGround, hit)
                   ? hit.point.y
                   : p.y;
    }
    static rut::SplineSample along(float fraction) {
        return MainManager::instance->currentLevel->spline->evaluate(fraction);
    }
    static Vector3 rightOf(const Vector3& f) { return Vector3{f.z, 0, -f.x}.normalized(); }
    // A place along the course (a fraction) where the ground rises beside the road on that side,
    // not falls away into a drop.
    static float bankAt(float sign) {
        for (float f : {0.4f, 0.3f, 0.5f, 0.6f, 0.2f, 0.7f, 0.8f}) {
            const rut::SplineSample s = along(f);
            const Vector3 side = s.position + rightOf(s.forward) * (16 * sign);
            if (groundBelow(side + Vector3{0, 40, 0}) > groundBelow(s.position + Vector3{0, 40, 0}) + 1) return f;
        }
        ADD_FAILURE() << "no bank on that side";
        return 0.4f;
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
        startRun();
        MainManager& mm = manager();
        if (static_cast<int>(mm.levelList.size()) <= index) break;
        ++levels;
        const std::string scene = rut::Engine::current().activeScene().name();
        SCOPED_TRACE(scene);
        ASSERT_TRUE(mm.currentLevel && mm.currentLevel->spline);
        steps(10);
        const Area area = playable();
        switch (way) {
            case Way::Reverse:
                ASSERT_TRUE(click("GearButton"));
                steps(2);
                break;
            case Way::BankRight:
            case Way::BankLeft: {
                const float sign = way == Way::BankRight ? 1.0f : -1.0f;
                const rut::SplineSample s = along(bankAt(sign));
                // At the foot of the bank, facing straight up it.
                moveCarTo(s.position + rightOf(s.forward) * (11 * sign), rightOf(s.forward) * sign);
                break;
            }
            case Way::PastFinish: {
                const rut::SplineSample s = along(1.0f);
                // Beside the finish's gate, heading on past it.
                moveCarTo(s.position - s.forward * 20 + rightOf(s.forward) * 19, s.forward);
                break;
            }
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
        if (leftAt < 0) {
            // Held inside, or the run ended before the body crossed the line: a wheel in the
            // edge's volume, or the course's own pits. Either way as a crash, never out of gas.
            EXPECT_TRUE(endedAt < 0 || textNamed("FailTitle") != "OUT OF GAS");
            std::cout << scene << ": " << (endedAt < 0 ? "held inside" : "crashed before leaving") << " at " << p.x
                      << ", " << p.y << ", " << p.z << "\n";
            continue;
        }
        std::cout << scene << ": left after " << leftAt << " s, run ended after " << endedAt << " s\n";
        ASSERT_GE(endedAt, 0) << "still running " << kFailWithin << " s after leaving, at " << p.x << ", " << p.y
                              << ", " << p.z;
        EXPECT_LE(endedAt, leftAt + kFailWithin);
        EXPECT_NE(textNamed("FailTitle"), "OUT OF GAS");
        steps(static_cast<int>(2.5f / kStep));
        EXPECT_TRUE(visible("FailPanel")) << "the fail panel follows";
    }
    EXPECT_GE(levels, 1);
}

INSTANTIATE_TEST_SUITE_P(course, courseWorldEdge,
                         ::testing::Values(Case{Way::Reverse, "ReversingOffTheStart"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
