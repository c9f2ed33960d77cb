// Loading a level. Cold: the asset caches are emptied before every load, so each one reads its
// templates, clips, curves and catalogues as the game's first visit does. A load (parse, build,
// activate) against reading and parsing the scene file's JSON alone, and against every JSON file
// the load reads; and, during the game, the
// main thread's work in each frame of an asynchronous level load.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "GameBench.h"
#include "game/GameTypes.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"

namespace {

const char* kLevel = "scenes/Level8.json";  // the largest: its rival's clip is 400 KB

// The parse bench runs first and reads through the asset root too, so it is set before any bench.
[[maybe_unused]] const bool kRootSet = [] {
    rut::Assets::setRoot(RUT_ASSETS_DIR);
    return true;
}();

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
        engine->setBuildList({{"Level8", kLevel}});
        engine->setSceneSource(source);
    }
    ~World() {
        engine.reset();
        rut::Prefs::bind(nullptr);
    }
};

using clk = std::chrono::steady_clock;

double parseOnce() {
    rut::Assets::clearCache();
    auto t0 = clk::now();
    std::string text, why;
    rut::Assets::readText(kLevel, text, why);
    auto doc = nlohmann::json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(doc);
    return std::chrono::duration<double>(clk::now() - t0).count();
}

double loadOnce(rut::Engine& e) {
    rut::Assets::clearCache();
    auto t0 = clk::now();
    e.loadSceneNow(0);
    return std::chrono::duration<double>(clk::now() - t0).count();
}

void BM_ParseLevelJsonCold(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(parseOnce());
}
BENCHMARK(BM_ParseLevelJsonCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadLevelSceneCold(benchmark::State& state) {
    World w;
    for (auto _ : state) state.SetIterationTime(loadOnce(*w.engine));
}
BENCHMARK(BM_LoadLevelSceneCold)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reading and parsing every JSON file a cold load reads (the scene, its templates, clips, curves
// and records), as the loader names them.
std::vector<std::string> filesReadBy(rut::Engine& e) {
    std::vector<std::string> files;
    rut::Assets::clearCache();
    rut::Assets::recordReads(&files);
    e.loadSceneNow(0);
    rut::Assets::recordReads(nullptr);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

double parseAll(const std::vector<std::string>& files) {
    auto t0 = clk::now();
    for (const std::string& f : files) {
        std::string text, why;
        rut::Assets::readText(f, text, why);
        auto doc = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(doc);
    }
    return std::chrono::duration<double>(clk::now() - t0).count();
}

// All in one run, alternating, so the ratios are not skewed by the machine's state. `ratio` is the
// load against the scene file's own parse; `ratio_all_json` against parsing every file it reads.
void BM_LoadOverParseRatioCold(benchmark::State& state) {
    World w;
    const std::vector<std::string> files = filesReadBy(*w.engine);
    double parse = 0, all = 0, load = 0;
    for (auto _ : state) {
        parse += parseOnce();
        all += parseAll(files);
        load += loadOnce(*w.engine);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = benchmark::Counter(parse * 1e3 / n);
    state.counters["parse_all_json_ms"] = benchmark::Counter(all * 1e3 / n);
    state.counters["files_read"] = benchmark::Counter(static_cast<double>(files.size()));
    state.counters["load_ms"] = benchmark::Counter(load * 1e3 / n);
    state.counters["ratio"] = benchmark::Counter(parse > 0 ? load / parse : 0);
    state.counters["ratio_all_json"] = benchmark::Counter(all > 0 ? load / all : 0);
}
BENCHMARK(BM_LoadOverParseRatioCold)->Unit(benchmark::kMillisecond);

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// From the first level in play, each level in turn loaded as the game loads it (asynchronously),
// cold: the most main-thread work (CPU time of the main thread, waiting for the worker left out)
// and the longest wall time of any frame from the request to two frames after activation.
void BM_LevelLoadFrames(benchmark::State& state) {
    double worstWork = 0, worstWall = 0, worstLevel = 0;
    for (auto _ : state) {
        bench::Game g(0, 0, false);
        for (int level = 1; level <= 8; ++level) {
            const int index = g.engine->buildIndexOf("Level" + std::to_string(level));
            if (index < 0) continue;
            rut::Assets::clearCache();
            auto op = g.engine->loadSceneAsync(index);
            int after = 0;
            for (int f = 0; f < 600 && after < 3; ++f) {
                const double c0 = threadSeconds();
                const auto w0 = clk::now();
                g.frames(1);
                const double work = threadSeconds() - c0;
                const double wall = std::chrono::duration<double>(clk::now() - w0).count();
                if (work > worstWork) {
                    worstWork = work;
                    worstLevel = level;
                }
                worstWall = std::max(worstWall, wall);
                if (op->isDone()) ++after;
            }
        }
    }
    state.counters["worst_frame_work_ms"] = worstWork * 1e3;
    state.counters["worst_frame_wall_ms"] = worstWall * 1e3;
    state.counters["worst_level"] = worstLevel;
}
BENCHMARK(BM_LevelLoadFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
