/*
 * Checks spline evaluation, length and projection against curves whose answers are known or can be
 * found by brute force. The fixture gives each test its own engine and a helper that builds a
 * spline on a new scene object. The first tests evaluate percents and treat them as shares of the
 * length; the next go the other way, from a point in space back to its percent, and compare both
 * directions. The last two put a projector on a second object, where an engine frame refreshes the
 * answer, once wired in code and once loaded from JSON.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/data/Reflect.h"
#include "platform/data/Template.h"
#include "platform/scene/SceneObject.h"
#include "platform/spline/SplineComputer.h"
#include "platform/spline/SplineProjector.h"

namespace rut {
namespace {

// The tolerance holds for each axis on its own, so the distance between the points may be up to
// about 1.7 times tol.
void expectNear(const Vector3& a, const Vector3& b, float tol, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

struct Shape {
    const char* name;
    std::vector<Vector3> points;
    bool closed;
};

// The segments are 10 and 20 long on purpose. Percent by length puts 0.25 at x = 7.5, while
// percent by point index would put it at x = 5.
const std::vector<Vector3> kStraight = {{0, 0, 0}, {10, 0, 0}, {30, 0, 0}};
const std::vector<Vector3> kCurved = {{0, 0, 0}, {10, 2, 8}, {20, 0, -6}, {34, -1, 0}, {40, 3, 12}};
// The first point is not repeated at the end; the closed flag is what leads the curve back to it.
const std::vector<Vector3> kLoop = {{0, 0, 0}, {20, 0, 0}, {25, 0, 15}, {10, 4, 25}, {-5, 0, 12}};

class SplineTest : public ::testing::Test {
protected:
    SplineComputer& make(const std::vector<Vector3>& points, bool closed = false) {
        SceneObject& o = SceneObject::create("Spline");
        auto& s = o.addComponent<SplineComputer>();
        s.setPoints(points);
        s.setClosed(closed);
        return s;
    }

    Engine engine;
};
using splineComputer = SplineTest;
using splineProjector = SplineTest;

TEST_F(splineComputer, EvaluateStartsAndEndsAtTheEndPoints) {
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        bool closed;
        SplineSpace space;
        Vector3 start, end;
    };
    // Local splines sit on an object at (5, 0, 0) turned 90 degrees to the right.
    const Case cases[] = {
        {"straight", kStraight, false, SplineSpace::World, {0, 0, 0}, {30, 0, 0}},
        {"curved", kCurved, false, SplineSpace::World, kCurved.front(), kCurved.back()},
        {"loop", kLoop, true, SplineSpace::World, kLoop.front(), kLoop.front()},
        {"local", {{0, 0, 0}, {0, 1, 10}}, false, SplineSpace::Local, {5, 0, 0}, {15, 1, 0}},
        {"two points closed", {{0, 0, 0}, {4, 0, 0}}, true, SplineSpace::World, {0, 0, 0}, {4, 0, 0}},
    };
    // Each case gets the same object transform, so world splines must ignore it and the local one
    // must follow it. For the local end, the turn takes (0, 1, 10) to (10, 1, 0), and the position
    // adds 5 to give (15, 1, 0).
    for (const auto& c : cases) {
        SplineComputer& s = make(c.points, c.closed);
        s.setSpace(c.space);
        s.transform().setPosition(Vector3(5, 0, 0));
        s.transform().setEulerAngles(Vector3(0, 90, 0));
        expectNear(s.evaluatePosition(0), c.start, 1e-4f, c.name);
        expectNear(s.evaluatePosition(1), c.end, 1e-4f, c.name);
        // A percent below 0 is held at the start instead of running past the end of the curve.
        expectNear(s.evaluatePosition(-3), c.start, 1e-4f, c.name);
    }
}

TEST_F(splineComputer, StraightSplineIsItsLineMeasuredByLength) {
    const SplineComputer& s = make(kStraight);
    EXPECT_NEAR(s.length(), 30, 1e-3f);
    for (const float p : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        const SplineSample at = s.evaluate(p);
        expectNear(at.position, Vector3(30 * p, 0, 0), 0.02f, std::to_string(p));
        expectNear(at.forward, Vector3::right(), 1e-4f);
        expectNear(at.up, Vector3::up(), 1e-4f);
    }
}

TEST_F(splineComputer, EqualPercentStepsAreEqualDistancesAndProjectionGrowsWithThem) {
    for (const Shape& shape : {Shape{"curved", kCurved, false}, Shape{"loop", kLoop, true}}) {
        const SplineComputer& s = make(shape.points, shape.closed);
        constexpr int kSteps = 200;
        // Starts below 0, so that a first projection of exactly 0 still counts as growth.
        float last = -1;
        for (int k = 0; k < kSteps; ++k) {
            const SplineSample a = s.evaluate(static_cast<float>(k) / kSteps);
            const SplineSample b = s.evaluate(static_cast<float>(k + 1) / kSteps);
            // The straight distance between neighbours stands for the distance along the curve;
            // with 200 steps the bend within one step has to fit in the 2 percent allowance.
            EXPECT_NEAR(Vector3::distance(a.position, b.position), s.length() / kSteps,
                        0.02f * s.length() / kSteps)
                << shape.name << " " << k;
            // The probe lies 0.3 to the side of the curve, so the projection has to search.
            // Percents must still grow strictly: two neighbouring probes that snapped to the same
            // place would fail.
            const float p = s.project(a.position + Vector3::cross(a.up, a.forward) * 0.3f);
            EXPECT_GT(p, last) << shape.name << " " << k;
            last = p;
        }
    }
}

TEST_F(splineComputer, ProjectFindsThePercentOfPointsOnAndBesideTheSpline) {
    const Shape shapes[] = {
        {"straight", kStraight, false}, {"curved", kCurved, false}, {"loop", kLoop, true}};
    for (const Shape& shape : shapes) {
        const SplineComputer& s = make(shape.points, shape.closed);
        for (const float p : {0.02f, 0.3f, 0.5f, 0.77f, 0.97f}) {
            const SplineSample at = s.evaluate(p);
            const Vector3 side = Vector3::cross(at.up, at.forward);
            // The offsets are at right angles to the forward direction, so the nearest place on
            // the curve, and with it the expected percent, stays the same.
            for (const Vector3& offset : {Vector3::zero(), at.up * 0.5f, side * 0.5f, side * -0.5f}) {
                const SplineSample found = s.projectSample(at.position + offset);
                EXPECT_NEAR(found.percent, p, 1e-3f) << shape.name << " " << p;
                expectNear(found.position, at.position, 0.02f, shape.name);
            }
        }
    }
}

// A long course that folds back beside itself: each point finds the nearest place of the whole
// course, however far along it lies, as a fine walk over the curve does.
TEST_F(splineComputer, ProjectionOfALongFoldedCourseIsItsNearestPlaceAnywhere) {
    std::vector<Vector3> points;
    for (int lane = 0; lane < 12; ++lane)
        for (int k = 0; k <= 20; ++k) {
            // Odd lanes run backwards, so that lane 0 ends at 200 where lane 1 begins. The 12
            // lanes lie about 7 apart, which makes places far apart in percent close neighbours in
            // space.
            const float along = static_cast<float>(lane % 2 ? 20 - k : k) * 10.0f;
            points.push_back({along, std::sin(static_cast<float>(k)),
                              static_cast<float>(lane) * 7.0f + std::sin(static_cast<float>(k) * 0.7f)});
        }
    const SplineComputer& s = make(points);
    std::vector<Vector3> fine;
    // With some 2400 units of course, these 40001 points lie roughly 0.06 apart.
    for (int i = 0; i <= 40000; ++i) fine.push_back(s.evaluate(static_cast<float>(i) / 40000).position);
    const Vector3 probes[] = {{3, 0, 3},     {95, 2, 38},   {200, 0, 77},  {-40, 5, 20},
                              {100, 30, 40}, {150, 0, -60}, {500, 0, 500}, {57.5f, 0.2f, 24.5f}};
    for (const Vector3& q : probes) {
        float nearest = std::numeric_limits<float>::infinity();
        for (const Vector3& f : fine) nearest = std::min(nearest, (f - q).magnitude());
        const SplineSample found = s.projectSample(q);
        // The bound is one-sided: the projection may come closer than the sampled points do, but
        // not end up farther away.
        EXPECT_LE((found.position - q).magnitude(), nearest + 1e-3f) << q.x << " " << q.y << " " << q.z;
        // Percent and position of one sample must name the same place, or a caller that keeps just
        // the percent would end up elsewhere.
        expectNear(s.evaluate(found.percent).position, found.position, 0.05f);
    }
}

TEST_F(splineProjector, ProjectorReportsWhereItsObjectIsAlongTheSpline) {
    SplineComputer& s = make({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    SceneObject& car = SceneObject::create("Car");
    auto& projector = car.addComponent<SplineProjector>();
    projector.spline = &s;
    struct Case {
        Vector3 position;
        float percent;
        Vector3 onSpline;
    };
    // The spline is 20 long, so x = 15 gives 15 / 20 = 0.75 whatever the sideways offset.
    // Positions beyond an end report that end.
    const Case cases[] = {{{31, 0, 0}, 1, {20, 0, 0}},
                          {{-11, 0, 0}, 0, {0, 0, 0}},
                          {{15, 3, -2}, 0.75f, {15, 0, 0}},
                          {{20, 0, 11}, 1, {20, 0, 0}}};
    for (const auto& c : cases) {
        car.transform().setPosition(c.position);
        // The projector takes up the new position during the frame; percent() and result() then
        // return what was stored.
        engine.frame(1.0 / 60.0);
        EXPECT_FLOAT_EQ(projector.percent(), c.percent);
        expectNear(projector.result().position, c.onSpline, 1e-3f);
    }
    car.transform().setPosition(Vector3(5, 0, 0));
    EXPECT_FLOAT_EQ(projector.percent(), 1);  // the last frame's answer until asked
    // getPercent() projects at the time of the call: 5 / 20 = 0.25, with no frame in between.
    EXPECT_NEAR(projector.getPercent(), 0.25f, 1e-4f);
}

TEST_F(splineProjector, SplineAndProjectorLoadFromData) {
    // The type names in the JSON can be resolved once the spline types are registered, so this
    // comes before the load.
    registerSplineTypes();
    const std::filesystem::path root = std::filesystem::path(RUT_BINARY_DIR) / "spline-test-assets";
    std::filesystem::create_directories(root);
    std::ofstream(root / "track.json") << R"({"name": "Track", "children": [
        {"name": "Path", "components": [{"type": "SplineComputer", "points": [[0, 0, 0], [0, 0, 10], [0, 0, 20]],
                                         "closed": false, "space": "local", "samplesPerSegment": 8}]},
        {"name": "Car", "position": [2, 0, 15], "components": [{"type": "SplineProjector", "spline": "Path"}]}
    ]})";
    Assets::setRoot(root);
    Assets::clearCache();
    // Starts from an empty list, so that errors found after the load belong to this track.
    clearRecentLoadErrors();
    // Turned to the right: the track runs along +x from (100, 0, 0).
    SceneObject* track =
        instantiate(loadTemplate("track.json"), Vector3(100, 0, 0), Quaternion::euler(0, 90, 0));
    ASSERT_NE(track, nullptr);
    for (const LoadError& e : recentLoadErrors()) ADD_FAILURE() << e.text();
    engine.frame(1.0 / 60.0);
    const auto* projector = track->transform().find("Car")->object().getComponent<SplineProjector>();
    ASSERT_NE(projector, nullptr);
    // The data names the spline by its object, "Path"; the reference must have been resolved to
    // the component there.
    ASSERT_TRUE(projector->spline);
    EXPECT_EQ(projector->spline->samplesPerSegment(), 8);
    // The turn takes the car's local (2, 0, 15) to (15, 0, -2), which is (115, 0, -2) in the
    // world. The nearest place is 15 along a track of 20, hence 0.75.
    EXPECT_NEAR(projector->percent(), 0.75f, 1e-4f);
    expectNear(projector->result().position, Vector3(115, 0, 0), 1e-3f);
    EXPECT_NEAR(projector->spline->length(), 20, 1e-3f);
}

}  // namespace
}  // namespace rut
