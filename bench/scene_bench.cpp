// A level scene load (parse, build, activate) against parsing the same file alone.
#include <benchmark/benchmark.h>

#include <chrono>

#include "game/GameTypes.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"

namespace {

const char* kLevel = "scenes/Level3.json";

struct World {
    std::unique_ptr<rut::Store> store = rut::Store::openInMemory();
    std::shared_ptr<rut::JsonSceneSource> source = std::make_shared<rut::JsonSceneSource>();
    std::unique_ptr<rut::Engine> engine;
    World() {
        rut::Log::setEcho(false);
        rut::Prefs::bind(store.get());
        rut::Assets::setRoot(RUT_ASSETS_DIR);
        registerGameTypes();
        engine = std::make_unique<rut::Engine>();
        engine->setBuildList({{"Level3", kLevel}});
        engine->setSceneSource(source);
    }
    ~World() {
        engine.reset();
        rut::Prefs::bind(nullptr);
    }
};

double parseOnce(rut::JsonSceneSource& src) {
    auto t0 = std::chrono::steady_clock::now();
    std::string err;
    auto parsed = src.parse(kLevel, err);
    benchmark::DoNotOptimize(parsed);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double loadOnce(rut::Engine& e) {
    auto t0 = std::chrono::steady_clock::now();
    e.loadSceneNow(0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ParseLevelScene(benchmark::State& state) {
    World w;
    for (auto _ : state) state.SetIterationTime(parseOnce(*w.source));
}
BENCHMARK(BM_ParseLevelScene)->UseManualTime();

void BM_LoadLevelScene(benchmark::State& state) {
    World w;
    for (auto _ : state) state.SetIterationTime(loadOnce(*w.engine));
}
BENCHMARK(BM_LoadLevelScene)->UseManualTime();

// Both in one run, alternating, so the ratio is not skewed by the machine's state.
void BM_LoadOverParseRatio(benchmark::State& state) {
    World w;
    double parse = 0, load = 0;
    for (auto _ : state) {
        parse += parseOnce(*w.source);
        load += loadOnce(*w.engine);
    }
    state.counters["parse_us"] = benchmark::Counter(parse * 1e6 / state.iterations());
    state.counters["load_us"] = benchmark::Counter(load * 1e6 / state.iterations());
    state.counters["ratio"] = benchmark::Counter(parse > 0 ? load / parse : 0);
}
BENCHMARK(BM_LoadOverParseRatio);

}  // namespace
