// A level in play, drawn by the window's renderer under Mesa's software GL on a private Xvfb, at the
// default 540 x 960 and at 1080 x 1920: the game's own work in a frame (engine.frame without the
// render phase) against the renderer's (the render phase waited out with glFinish, and the swap).
// The second pair adds a heavier world around the track (sun, a 129 x 129 terrain, a road, 300
// props, dust), and a camera on the car for a level that has none of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "BenchMode.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "app/Script.h"
#include "platform/core/Log.h"
#include "platform/fx/Camera.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "platform/render/VirtualDisplay.h"
#include "platform/render/Window.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// CPU time of the whole process, every thread: on a shared machine the work the frame costs, where
// the wall time also counts waiting for cores.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool ensureDisplay(std::string& error) {
    static rut::VirtualDisplay display;
    static bool ok = display.start(2048, 2048, error);
    return ok;
}

void addStandInWorld() {
    using rut::SceneObject;
    auto& sun = SceneObject::create("BenchSun");
    sun.transform().setEulerAngles({50, 30, 0});
    sun.addComponent<rut::Light>();
    auto& ground = SceneObject::create("BenchTerrain");
    ground.transform().setPosition({-80, -0.6f, -40});
    auto& t = ground.addComponent<rut::TerrainRenderer>();
    t.columns = t.rows = 129;
    t.size = {160, 280};
    for (int z = 0; z < t.rows; ++z)
        for (int x = 0; x < t.columns; ++x)
            t.heights.push_back(std::sin(static_cast<float>(x) * 0.3f) *
                                std::cos(static_cast<float>(z) * 0.2f) * 0.4f);
    t.material.color = {0.45f, 0.55f, 0.3f, 1};
    auto& road = SceneObject::create("BenchRoad");
    auto& r = road.addComponent<rut::RoadRenderer>();
    for (int i = 0; i <= 60; ++i)
        r.points.push_back({std::sin(static_cast<float>(i) * 0.2f) * 2.0f, 0, i * 3.0f});
    r.width = 8;
    r.material.color = {0.5f, 0.4f, 0.3f, 1};
    for (int i = 0; i < 300; ++i) {
        auto& prop = SceneObject::create("BenchProp");
        const float side = i % 2 ? 1.0f : -1.0f;
        prop.transform().setPosition(
            {side * (8.0f + static_cast<float>(i % 7) * 4.0f), 1, static_cast<float>(i / 2) * 1.4f});
        auto& m = prop.addComponent<rut::MeshRenderer>();
        m.primitive = i % 3 ? rut::PrimitiveType::Box : rut::PrimitiveType::Cylinder;
        m.material.color = {0.3f, 0.5f + static_cast<float>(i % 5) * 0.05f, 0.25f, 1};
        if (i % 10 == 0) prop.addComponent<rut::BlobShadow>();
    }
    auto& dust = SceneObject::create("BenchDust");
    auto& p = dust.addComponent<rut::ParticleSystem>();
    p.looping = true;
    p.emissionRate = 60;
    p.startLifetime = 2;
    p.play();
    auto& cam = SceneObject::create("BenchCamera");
    cam.addComponent<rut::Camera>().isMain = true;
}

// The stand-in world's camera and dust follow the heaviest body (the truck), which also gets boxes.
void followCar() {
    rut::Engine& e = rut::Engine::current();
    rut::Rigidbody* car = nullptr;
    for (auto* b : e.findObjectsOfType<rut::Rigidbody>()) {
        if (!b->object().getComponent<rut::MeshRenderer>()) b->object().addComponent<rut::MeshRenderer>();
        if (!car || b->mass() > car->mass()) car = b;
    }
    if (!car) return;
    const rut::Vector3 at = car->transform().position();
    if (auto* cam = e.findObject("BenchCamera")) {
        cam->transform().setPosition(at + rut::Vector3{0, 6, -12});
        cam->transform().lookAt(at);
    }
    if (auto* dust = e.findObject("BenchDust")) dust->transform().setPosition(at);
}

void levelInPlay(benchmark::State& state, bool standIn, float renderScale = 1.0f,
                 rut::ShadowMode shadows = rut::ShadowMode::Auto) {
    std::string error;
    if (!ensureDisplay(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("ruttrack-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    Options o;
    o.headless = true;
    o.dataDir = dir.string();
    o.width = static_cast<int>(state.range(0));
    o.height = static_cast<int>(state.range(1));
    // Fuel to spare, so the run stays in play for the whole measurement.
    o.prefs.push_back({"GetFuelMultiplierForLevel_1", PrefArg::Kind::Int, 200, 0, ""});
    rut::WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.vsync = false;
    std::shared_ptr<rut::Window> window = rut::Window::open(wo, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        GameApp app(o);
        if (!app.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        rut::Log::setEcho(false);
        rut::Screen::setSize(window->drawableWidth(), window->drawableHeight());
        auto& renderer = app.engine().addSystem<rut::GlRenderer>(window);
        renderer.setFinishEachFrame(true);
        renderer.setRenderScale(renderScale);
        renderer.setShadowMode(shadows);
        std::vector<ScriptAction> actions;
        parseScript(
            R"([{"frame": 12, "click": "TapToStartButton"}, {"frame": 20, "pointerDown": "SteeringWheel"}])",
            60, actions, error);
        ScriptRunner script(std::move(actions));
        long long frame = 0;
        double game = 0, render = 0, swap = 0, cpu = 0;
        const auto step = [&] {
            ++frame;
            window->pollEvents();
            script.apply(frame);
            if (standIn) followCar();
            const auto t0 = Clock::now();
            app.engine().frame(1.0 / 60.0);
            const auto t1 = Clock::now();
            window->swap();
            const auto t2 = Clock::now();
            const double r = renderer.lastRenderSeconds();
            const double s = std::chrono::duration<double>(t2 - t1).count();
            return std::array<double, 4>{std::chrono::duration<double>(t1 - t0).count() - r, r + s,
                                         std::chrono::duration<double>(t2 - t0).count(), s};
        };
        for (int i = 0; i < 60; ++i) step();  // loaded, started and holding the wheel
        if (standIn) addStandInWorld();
        step();
        for (auto _ : state) {
            const double c0 = processCpuSeconds();
            const auto [g, r, total, s] = step();
            cpu += processCpuSeconds() - c0;
            game += g;
            render += r;
            swap += s;
            state.SetIterationTime(total);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["game_ms"] = game * 1e3 / n;
        state.counters["render_ms"] = render * 1e3 / n;
        state.counters["cpu_all_threads_ms"] = cpu * 1e3 / n;
        state.counters["swap_ms"] = swap * 1e3 / n;  // of render_ms: the picture's trip to the X server
        state.counters["render_over_game"] = game > 0 ? render / game : 0;
        state.counters["draw_calls"] = renderer.counters().drawCalls;
        state.counters["render_scale"] = renderer.renderScale();
        state.counters["shadow_map"] = renderer.shadowMapInUse() ? 1 : 0;
        app.engine().quit();
    }
    window.reset();
    fs::remove_all(dir);
}

void BM_LevelInPlay(benchmark::State& state) { levelInPlay(state, false); }
// A fixed count of frames keeps every measurement inside the same stretch of the run.
BENCHMARK(BM_LevelInPlay)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Iterations(bench::iterations(600))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The 3D view at a share of the window's pixels (the third argument in percent; 0 chooses it from
// the measured time), the UI at full size: what holds a 1080 x 1920 window at 60 frames a second.
void BM_LevelInPlayScaled(benchmark::State& state) {
    levelInPlay(state, false, static_cast<float>(state.range(2)) / 100.0f);
}
BENCHMARK(BM_LevelInPlayScaled)
    ->Args({1080, 1920, 50})
    ->Args({1080, 1920, 0})
    ->Args({540, 960, 0})
    ->Iterations(bench::iterations(600))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The sun's shadow map against blob shadows at full scale (third argument: 1 the map, 2 blobs).
void BM_LevelInPlayShadows(benchmark::State& state) {
    levelInPlay(state, false, 1.0f, static_cast<rut::ShadowMode>(state.range(2)));
}
BENCHMARK(BM_LevelInPlayShadows)
    ->Args({540, 960, static_cast<int>(rut::ShadowMode::Map)})
    ->Args({540, 960, static_cast<int>(rut::ShadowMode::Blobs)})
    ->Args({1080, 1920, static_cast<int>(rut::ShadowMode::Map)})
    ->Args({1080, 1920, static_cast<int>(rut::ShadowMode::Blobs)})
    ->Iterations(bench::iterations(600))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LevelInPlayWithStandInWorld(benchmark::State& state) { levelInPlay(state, true); }
BENCHMARK(BM_LevelInPlayWithStandInWorld)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Iterations(bench::iterations(200))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
