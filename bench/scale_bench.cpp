// Large scenes: a level of N trees (the game's own tree template: a trigger and four kinematic
// bodies each) loaded and then unloaded by loading an empty scene, for N from 1,000 to 100,000.
// Both should grow linearly: `load_growth` and `unload_growth` are the time per tree at the largest
// N against the time per tree at 1,000, in the same run (1 is linear, N/1000 quadratic).
// RUT_SCALE_MAX caps N, for timing a build that cannot finish the largest in reasonable time;
// RUT_BENCH_SHORT (the ctest smoke run) takes 1,000 only.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"

namespace {

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

// Trees on a grid 5 units apart, clear of each other's triggers.
void writeForest(const fs::path& file, int trees) {
    std::ofstream out(file);
    out << "{\"objects\": [";
    const int side = 320;
    for (int i = 0; i < trees; ++i) {
        out << (i ? "," : "") << "{\"name\": \"Tree" << i
            << "\", \"template\": \"templates/course/Tree.json\", \"position\": [" << (i % side) * 5
            << ", 0, " << (i / side) * 5 << "]}";
    }
    out << "]}";
}

double seconds(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

void BM_ForestLoadUnload(benchmark::State& state) {
    rut::Log::setEcho(false);
    auto store = rut::Store::openInMemory();
    rut::Prefs::bind(store.get());
    rut::Assets::setRoot(RUT_ASSETS_DIR);
    registerGameTypes();
    const fs::path dir = fs::temp_directory_path() / ("ruttrack-scale-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    rut::Assets::mount("scalebench", dir);
    { std::ofstream(dir / "Empty.json") << "{\"objects\": []}"; }
    int maxTrees = 100000;
    if (const char* cap = std::getenv("RUT_SCALE_MAX")) maxTrees = std::atoi(cap);
    // The smoke run under ctest: the smallest size only.
    if (std::getenv("RUT_BENCH_SHORT")) maxTrees = 1000;
    std::vector<int> sizes;
    for (int n : {1000, 10000, 25000, 50000, 100000})
        if (n <= maxTrees) sizes.push_back(n);
    std::vector<rut::SceneInfo> build{{"Empty", "scalebench/Empty.json"}};
    for (int n : sizes) {
        writeForest(dir / ("Forest" + std::to_string(n) + ".json"), n);
        build.push_back({"Forest" + std::to_string(n), "scalebench/Forest" + std::to_string(n) + ".json"});
    }
    double loadBase = 0, unloadBase = 0, loadLast = 0, unloadLast = 0;
    for (auto _ : state) {
        auto engine = std::make_unique<rut::Engine>();
        engine->setBuildList(build);
        engine->setSceneSource(std::make_shared<rut::JsonSceneSource>());
        configurePhysics(engine->addSystem<rut::PhysicsWorld>());
        engine->loadSceneNow(0);
        std::printf("%8s %10s %10s %10s %12s %12s\n", "trees", "build_ms", "load_ms", "unload_ms",
                    "load_us/tree", "unload_us/tree");
        for (size_t i = 0; i < sizes.size(); ++i) {
            const int n = sizes[i];
            auto t0 = clk::now();
            engine->loadSceneNow(static_cast<int>(i) + 1);
            const double built = seconds(t0);
            engine->frame(1.0 / 60);
            const double load = seconds(t0);
            t0 = clk::now();
            engine->loadSceneNow(0);
            const double unload = seconds(t0);
            const double perLoad = load * 1e6 / n, perUnload = unload * 1e6 / n;
            std::printf("%8d %10.0f %10.0f %10.0f %12.1f %12.1f\n", n, built * 1e3, load * 1e3, unload * 1e3,
                        perLoad, perUnload);
            std::fflush(stdout);
            const std::string k = std::to_string(n / 1000) + "k";
            state.counters["load_ms_" + k] = load * 1e3;
            state.counters["unload_ms_" + k] = unload * 1e3;
            if (i == 0) loadBase = perLoad, unloadBase = perUnload;
            loadLast = perLoad, unloadLast = perUnload;
        }
    }
    state.counters["load_growth"] = loadBase > 0 ? loadLast / loadBase : 0;
    state.counters["unload_growth"] = unloadBase > 0 ? unloadLast / unloadBase : 0;
    rut::Assets::unmount("scalebench");
    fs::remove_all(dir);
    rut::Prefs::bind(nullptr);
}
BENCHMARK(BM_ForestLoadUnload)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
