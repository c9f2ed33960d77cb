// A course's length against the cost of finding where a car is along it: the projection of a car
// driving a course 16 times longer than a level's, against the level-sized one, in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/spline/SplineComputer.h"

namespace {

// A winding course of `pieces` points 10 m apart, about Level 1's when 16.
rut::SplineComputer& course(int pieces) {
    std::vector<rut::Vector3> points;
    for (int k = 0; k < pieces; ++k) {
        const float t = static_cast<float>(k);
        points.push_back({std::sin(t * 0.4f) * 12.0f, std::sin(t * 0.9f), t * 10.0f});
    }
    auto& s = rut::SceneObject::create("Course").addComponent<rut::SplineComputer>();
    s.setPoints(points);
    return s;
}

// Seconds per projection of a car 2 m beside the line, moving along the course's first 150 m as
// a level's drive does.
double projectAlong(const rut::SplineComputer& s, int steps) {
    const float shortLength = 150;
    const auto t0 = std::chrono::steady_clock::now();
    float sum = 0;
    for (int i = 0; i < steps; ++i) {
        const float z = shortLength * static_cast<float>(i) / static_cast<float>(steps);
        sum += s.project({std::sin(z * 0.04f) * 12.0f + 2.0f, 0.5f, z});
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / steps;
}

void BM_LongCourseOverShortProjection(benchmark::State& state) {
    rut::Engine engine;
    const rut::SplineComputer& shortCourse = course(16);
    const rut::SplineComputer& longCourse = course(16 * 16);
    double shortTime = 0, longTime = 0;
    for (auto _ : state) {
        shortTime += projectAlong(shortCourse, 2000);
        longTime += projectAlong(longCourse, 2000);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["short_us"] = shortTime * 1e6 / n;
    state.counters["long_us"] = longTime * 1e6 / n;
    state.counters["ratio"] = shortTime > 0 ? longTime / shortTime : 0;
}
BENCHMARK(BM_LongCourseOverShortProjection)->Unit(benchmark::kMillisecond);

}  // namespace
