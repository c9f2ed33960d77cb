// The truck in play: one game frame against the physics world's step alone on the same scene, a
// 60 s drive as a multiple of real time, and the rig's tuning figures.
#include <benchmark/benchmark.h>

#include <chrono>

#include "GameBench.h"
#include "app/Autopilot.h"
#include "game/Level.h"
#include "platform/core/Mathf.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/MonsterTruckController.h"

namespace {

using bench::Game;
using clk = std::chrono::steady_clock;

double seconds(clk::time_point a) { return std::chrono::duration<double>(clk::now() - a).count(); }

// One 60 fps frame of the whole game against the world's step alone, per physics step: three
// frames (0.05 s) make two or three steps of 0.02 s, 2.5 on average. With no loose boxes the
// figure is the game's own cost over its physics; with 300 it is mostly physics.
void BM_GameStepOverPhysicsStep(benchmark::State& state) {
    Game g(static_cast<int>(state.range(0)));
    double game = 0, world = 0;
    long rounds = 0;
    for (auto _ : state) {
        auto t0 = clk::now();
        g.frames(3);
        game += seconds(t0);
        auto t1 = clk::now();
        g.physics->physicsStep(0.02f);
        g.physics->physicsStep(0.02f);
        world += seconds(t1) * 1.25;  // 2 steps measured, 2.5 steps a 3-frame round on average
        ++rounds;
    }
    state.counters["game_us_per_round"] = game * 1e6 / static_cast<double>(rounds);
    state.counters["world_us_per_round"] = world * 1e6 / static_cast<double>(rounds);
    state.counters["ratio"] = world > 0 ? game / world : 0;
}
BENCHMARK(BM_GameStepOverPhysicsStep)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

// The autopilot drives the last level, which takes it about 77 s: all 60 s are driving, none is
// an end screen. `still_in_play` says so (1), `course_share` how far along it got.
void BM_SixtySecondDriveRealTimeMultiple(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Game g(0, 7, false);
        Autopilot pilot;
        state.ResumeTiming();
        auto t0 = clk::now();
        for (int i = 0; i < 60 * 60; ++i) {
            pilot.beforeFrame();
            g.frames(1);
        }
        double wall = seconds(t0);
        MainManager* mm = MainManager::instance.get();
        Level* lv = mm ? mm->currentLevel.get() : nullptr;
        CarManager* cm = CarManager::Instance.get();
        state.counters["wall_s"] = wall;
        state.counters["x_real_time"] = 60.0 / wall;
        state.counters["still_in_play"] = mm && mm->gameStarted ? 1 : 0;
        state.counters["course_share"] =
            lv && lv->spline && cm && cm->carPosition ? lv->spline->project(cm->carPosition->position()) : 0;
    }
}
BENCHMARK(BM_SixtySecondDriveRealTimeMultiple)->Iterations(1)->Unit(benchmark::kMillisecond);

// The tuning figures of the rig on the first level's flat start: time to 90 % of the motors' top
// speed, the distance to stop after releasing at speed, and the settled speed two seconds later.
void BM_TuningFigures(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Game g(0);  // pressed at construction
        state.ResumeTiming();
        auto* cm = CarManager::Instance.get();
        auto& body = *cm->myCar->truck->rb;
        auto* w = cm->myCar->truck->wheels[0].get();
        float radius = w->getComponent<rut::SphereCollider>()->radius() * w->transform().lossyScale().x;
        float top = 540.0f * rut::Mathf::Deg2Rad * radius;
        double t = 1.0, to90 = -1;  // one second of gas already given
        while (t < 10 && to90 < 0) {
            g.frames(1);
            t += 1.0 / 60;
            if (body.velocity().magnitude() >= 0.9f * top) to90 = t;
        }
        g.frames(120);
        float cruise = body.velocity().magnitude();
        rut::Vector3 at = body.position();
        rut::Vector2 c;
        rut::UISystem::screenCenterOf(*g.engine->findObject("SteeringWheel"), c);
        rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, c});
        g.frames(120);
        state.counters["top_speed"] = top;
        state.counters["cruise_speed"] = cruise;
        state.counters["s_to_90pct"] = to90;
        state.counters["stop_m"] = (body.position() - at).magnitude();
        state.counters["speed_2s_after"] = body.velocity().magnitude();
    }
}
BENCHMARK(BM_TuningFigures)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
