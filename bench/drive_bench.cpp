// The truck driving at full gas in the first level among a few hundred props: one game frame
// against the physics world's step alone on the same scene, and a 60 s drive as a multiple of real time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "game/GameTypes.h"
#include "game/MainManager.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UISystem.h"
#include "platform/core/Mathf.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/MonsterTruckController.h"

namespace {

using clk = std::chrono::steady_clock;

struct Game {
    std::unique_ptr<rut::Store> store = rut::Store::openInMemory();
    std::unique_ptr<rut::Engine> engine;
    rut::PhysicsWorld* physics = nullptr;

    explicit Game(int props, int playPosition = 0) {
        rut::Log::setEcho(false);
        rut::Prefs::bind(store.get());
        // Fuel to spare: the drive measures the simulation, not the allowance.
        store->setInt("scene", playPosition);
        store->setInt("GetFuelMultiplierForLevel_1", 200);
        rut::Assets::setRoot(RUT_ASSETS_DIR);
        registerGameTypes();
        engine = std::make_unique<rut::Engine>();
        std::vector<rut::SceneInfo> build;
        std::string why;
        rut::Assets::readBuildList("scenes/build.json", build, why);
        engine->setBuildList(build);
        engine->setSceneSource(std::make_shared<rut::JsonSceneSource>());
        engine->addSystem<rut::InputSystem>();
        engine->addSystem<rut::UISystem>();
        engine->addSystem<rut::TweenSystem>();
        physics = &engine->addSystem<rut::PhysicsWorld>();
        configurePhysics(*physics);
        rut::Screen::setSize(540, 960);
        engine->loadSceneNow(0);
        frames(10);
        click("TapToStartButton");
        frames(2);
        // Props: boxes resting on the ground beside the road, a few hundred of them.
        for (int i = 0; i < props; ++i) {
            auto& o = rut::SceneObject::create("Prop" + std::to_string(i));
            float x = (i % 2 ? 1.0f : -1.0f) * (6.0f + static_cast<float>(i % 7));
            o.transform().setPosition({x, 0.6f, 5.0f + static_cast<float>(i / 2) * 0.9f});
            o.addComponent<rut::BoxCollider>().setSize({0.8f, 0.8f, 0.8f});
            o.addComponent<rut::Rigidbody>().setMass(5);
        }
        rut::Vector2 c;
        rut::UISystem::screenCenterOf(*engine->findObject("SteeringWheel"), c);
        rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, c});
        frames(60);
    }
    ~Game() {
        engine.reset();
        rut::Prefs::bind(nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(1.0 / 60.0);
    }
    void click(const std::string& name) {
        rut::Vector2 p;
        if (auto* o = engine->findObject(name); o && rut::UISystem::screenCenterOf(*o, p)) {
            rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, p});
            rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, p});
        }
    }
};

double seconds(clk::time_point a) { return std::chrono::duration<double>(clk::now() - a).count(); }

// One 60 fps frame of the whole game (three frames make two physics steps of 0.02 s... on average
// 0.83 steps a frame) against the world's step alone, both per physics step.
void BM_GameStepOverPhysicsStep(benchmark::State& state) {
    Game g(static_cast<int>(state.range(0)));
    double game = 0, world = 0;
    long steps = 0;
    for (auto _ : state) {
        auto t0 = clk::now();
        g.frames(3);  // 0.05 s of game time: 2 or 3 physics steps
        game += seconds(t0);
        auto t1 = clk::now();
        g.physics->physicsStep(0.02f);
        g.physics->physicsStep(0.02f);
        world += seconds(t1) * 1.25;  // 2 steps measured, 2.5 steps a 3-frame round on average
        ++steps;
    }
    state.counters["game_us_per_round"] = game * 1e6 / static_cast<double>(steps);
    state.counters["world_us_per_round"] = world * 1e6 / static_cast<double>(steps);
    state.counters["ratio"] = world > 0 ? game / world : 0;
}
BENCHMARK(BM_GameStepOverPhysicsStep)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_SixtySecondDriveRealTimeMultiple(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Game g(300, 2);  // the longest level: 260 units, about 50 s at full gas
        state.ResumeTiming();
        auto t0 = clk::now();
        g.frames(60 * 60);
        double wall = seconds(t0);
        state.counters["wall_s"] = wall;
        state.counters["x_real_time"] = 60.0 / wall;
        state.counters["kmh"] = MainManager::instance ? MainManager::instance->carKMH : 0;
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
