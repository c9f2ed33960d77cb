// The 600 s autopilot play of the headless game as a whole process, the way a player of the
// binary sees it: its wall time as a multiple of real time, its CPU time and its peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchMode.h"

namespace {

const double kGameSeconds = bench::shortRun() ? 20 : 600;

struct Run {
    bool ok = false;
    double wall = 0, cpu = 0;
    long peakKiB = 0;
};

Run runGame() {
    const auto dir = std::filesystem::temp_directory_path() / ("ruttrack-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    const std::string seconds = std::to_string(static_cast<int>(kGameSeconds));
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
        setenv("RUT_ASSETS_DIR", RUT_ASSETS_DIR, 1);
        // RUT_BENCH_GAME runs another build of the game, for a before-and-after.
        const char* game = std::getenv("RUT_BENCH_GAME") ? std::getenv("RUT_BENCH_GAME") : RUT_GAME_BINARY;
        execl(game, game, "--headless", "--autopilot", "--data-dir", dir.c_str(), "--seconds",
              seconds.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Run r;
    int status = 0;
    rusage use{};
    if (pid > 0 && wait4(pid, &status, 0, &use) == pid) {
        r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        r.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
        r.peakKiB = use.ru_maxrss;
    }
    std::filesystem::remove_all(dir);
    return r;
}

void BM_AutopilotSixHundredSeconds(benchmark::State& state) {
    double wall = 0, cpu = 0, peak = 0;
    int runs = 0;
    for (auto _ : state) {
        const Run r = runGame();
        if (!r.ok) {
            state.SkipWithError("the game did not finish its run");
            return;
        }
        state.SetIterationTime(r.wall);
        wall += r.wall;
        cpu += r.cpu;
        peak = std::max(peak, static_cast<double>(r.peakKiB) / 1024.0);
        ++runs;
    }
    if (runs == 0) return;
    state.counters["wall_s"] = wall / runs;
    state.counters["cpu_s"] = cpu / runs;
    state.counters["x_real_time"] = kGameSeconds * runs / wall;
    state.counters["x_real_time_cpu"] = cpu > 0 ? kGameSeconds * runs / cpu : 0;
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_AutopilotSixHundredSeconds)
    ->Iterations(bench::iterations(3))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
