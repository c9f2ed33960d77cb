// The windowed game's start as a player sees it, on a private Xvfb with Mesa's software GL: from
// the process starting to its first frame on screen (`first_frame_ms`, the first buffer swap, seen
// by a probe loaded into the game), and the whole process (`process_ms`, to its exit). Two runs: a window
// that draws one frame and quits, and a screenshot of frame 1 (the frame drawn, read back and written). A
// fresh data folder each time, as a new player's first start.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMode.h"
#include "platform/render/VirtualDisplay.h"

namespace {

struct Run {
    double process = -1, firstFrame = -1;
};

Run runGame(const std::vector<std::string>& extra) {
    const auto dir = std::filesystem::temp_directory_path() / ("ruttrack-start-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::string> args = {"--data-dir", (dir / "data").string()};
    for (const std::string& a : extra) args.push_back(a == "SHOT" ? (dir / "shot.png").string() : a);
    const auto probeOut = (dir / "first-frame").string();
    const auto t0 = std::chrono::steady_clock::now();
    const std::string t0ns =
        std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count());
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LD_PRELOAD", RUT_FIRST_SWAP_PROBE, 1);
        setenv("RUT_PROBE_T0_NS", t0ns.c_str(), 1);
        setenv("RUT_PROBE_OUT", probeOut.c_str(), 1);
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
        if (FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
        // RUT_BENCH_GAME runs another build of the game, for a before-and-after, with its own tree's
        // assets when RUT_ASSETS_DIR names them.
        setenv("RUT_ASSETS_DIR", RUT_ASSETS_DIR, 0);
        const char* game = std::getenv("RUT_BENCH_GAME") ? std::getenv("RUT_BENCH_GAME") : RUT_GAME_BINARY;
        std::vector<char*> argv = {const_cast<char*>(game)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(game, argv.data());
        _exit(127);
    }
    int status = 0;
    Run r;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        r.process = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (FILE* f = std::fopen(probeOut.c_str(), "r")) {
            if (std::fscanf(f, "%lf", &r.firstFrame) != 1) r.firstFrame = -1;
            std::fclose(f);
        }
    }
    std::filesystem::remove_all(dir);
    return r;
}

void startBench(benchmark::State& state, const std::vector<std::string>& extra) {
    static rut::VirtualDisplay display;
    static std::string error;
    static const bool ok = display.start(1280, 1024, error);
    if (!ok) {
        state.SkipWithError(error.c_str());
        return;
    }
    double process = 0, first = 0;
    int runs = 0;
    for (auto _ : state) {
        const Run r = runGame(extra);
        if (r.process < 0 || r.firstFrame < 0) {
            state.SkipWithError(r.process < 0 ? "the game did not start and end cleanly"
                                              : "no frame reached the screen");
            return;
        }
        state.SetIterationTime(r.firstFrame / 1000.0);
        process += r.process;
        first += r.firstFrame;
        ++runs;
    }
    if (runs == 0) return;
    state.counters["first_frame_ms"] = first / runs;
    state.counters["process_ms"] = process / runs;
}

void BM_StartToScreenshotOfFrameOne(benchmark::State& state) {
    startBench(state, {"--screenshot", "SHOT", "--at-frame", "1"});
}
void BM_StartToOneFrameInAWindow(benchmark::State& state) { startBench(state, {"--frames", "1"}); }

BENCHMARK(BM_StartToScreenshotOfFrameOne)
    ->Iterations(bench::iterations(20))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToOneFrameInAWindow)
    ->Iterations(bench::iterations(20))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
