// Idle props cost nothing: the first level with its own trees and crates, and with more of them
// standing well off the road where the truck never touches them, driving the same stretch. The
// ratio of 128 props to 4 is the figure; the sizes alternate so the machine's state evens out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>

#include "BenchMode.h"
#include "GameBench.h"
#include "course/Agac.h"
#include "course/Fracture.h"
#include "game/Level.h"
#include "platform/data/Template.h"

namespace {

using bench::Game;
using clk = std::chrono::steady_clock;
constexpr int kFrames = 300;

int propsIn(rut::Engine& e) {
    return static_cast<int>(e.findObjectsOfType<Agac>().size() + e.findObjectsOfType<Fracture>().size());
}

// Trees and crates beside the race line, 25 units and more either side of it.
void addProps(Game& g, int total) {
    const rut::Template tree = rut::loadTemplate("templates/course/Tree.json");
    const rut::Template crate = rut::loadTemplate("templates/course/Crate.json");
    MainManager* mm = MainManager::instance.get();
    Level* lv = mm ? mm->currentLevel.get() : nullptr;
    if (!lv || !lv->spline) return;
    const float length = lv->spline->length();
    // Rows of 30 a side, 4 units apart along the line, the next row 6 units further out.
    for (int i = propsIn(*g.engine); i < total; ++i) {
        const int slot = i / 2 % 30, row = i / 60;
        const float along = 0.02f + 4.0f * static_cast<float>(slot) / length;
        const rut::SplineSample s = lv->spline->evaluate(along);
        const rut::Vector3 side = rut::Vector3::cross(rut::Vector3::up(), s.forward).normalized();
        const float out = 25.0f + 6.0f * static_cast<float>(row);
        rut::instantiate(i % 2 ? crate : tree, s.position + side * (i % 2 ? out : -out),
                         rut::Quaternion::identity());
    }
}

// Main-thread CPU time besides wall time: the machine is shared, and a descheduled thread's wait
// is not the props' cost.
double threadMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

struct Cost {
    double wall = 0, cpu = 0;
};

Cost frameMicros(int props) {
    Game g(0);
    addProps(g, props);
    // New props are awake; after two seconds unmoved they sleep, as the level's own have by now.
    g.frames(150);
    const auto t0 = clk::now();
    const double c0 = threadMicros();
    g.frames(kFrames);
    return {std::chrono::duration<double, std::micro>(clk::now() - t0).count() / kFrames,
            (threadMicros() - c0) / kFrames};
}

// Besides the means, the ratio of the quickest round of each size: other work on a shared machine
// only ever adds time, so the minimum is the steadier figure.
void BM_IdlePropsOnLevel1(benchmark::State& state) {
    const int sizes[] = {4, 32, 128};
    std::map<int, Cost> total, best;
    int rounds = 0;
    for (auto _ : state) {
        for (int n : sizes) {
            const Cost c = frameMicros(n);
            total[n].wall += c.wall;
            total[n].cpu += c.cpu;
            if (rounds == 0 || c.cpu < best[n].cpu) best[n].cpu = c.cpu;
        }
        ++rounds;
    }
    for (int n : sizes) {
        state.counters["us_per_frame_" + std::to_string(n)] = total[n].wall / rounds;
        state.counters["cpu_us_per_frame_" + std::to_string(n)] = total[n].cpu / rounds;
    }
    const auto ratio = [](std::map<int, Cost>& m, int n, double Cost::*f) {
        return m[4].*f > 0 ? m[n].*f / m[4].*f : 0;
    };
    state.counters["ratio_128_over_4"] = ratio(total, 128, &Cost::wall);
    state.counters["ratio_32_over_4"] = ratio(total, 32, &Cost::wall);
    state.counters["cpu_ratio_128_over_4"] = ratio(total, 128, &Cost::cpu);
    state.counters["cpu_ratio_32_over_4"] = ratio(total, 32, &Cost::cpu);
    state.counters["best_cpu_ratio_128_over_4"] = ratio(best, 128, &Cost::cpu);
    state.counters["best_cpu_ratio_32_over_4"] = ratio(best, 32, &Cost::cpu);
}
BENCHMARK(BM_IdlePropsOnLevel1)->Iterations(bench::iterations(8))->Unit(benchmark::kMillisecond);

}  // namespace
