// The 600 s autopilot play of the headless game as a whole process, the way a player of the
// binary sees it: its wall time as a multiple of real time, its CPU time and its peak memory; and
// against a peer racing game's headless race (Debian's supertuxkart, installed by hand for this
// bench, never by the setup script), 120 s and 600 s of game each, alternated in one run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// Wall seconds of one whole process with stdout and stderr gone, or a negative figure where it did
// not end well. `home`, when given, is its HOME: the peer writes its settings there.
double timeProcess(const std::vector<std::string>& args, const std::string& home = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
        if (FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
        if (!home.empty()) setenv("HOME", home.c_str(), 1);
        setenv("RUT_ASSETS_DIR", RUT_ASSETS_DIR, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string peerBinary() {
    // RUT_PEER_GAME names another place for it.
    if (const char* p = std::getenv("RUT_PEER_GAME")) return access(p, X_OK) == 0 ? p : "";
    for (const char* p : {"/usr/games/supertuxkart", "/usr/bin/supertuxkart"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Ours and the peer's (one kart, eight karts) at 120 s and 600 s of game, alternated round by
// round; medians. `*_per_game_s_ms` is the cost of a game second after start-up, from the
// difference of the two lengths; `ratio_600` ours over the peer's one-kart race.
void BM_AgainstThePeerRacingGame(benchmark::State& state) {
    const std::string peer = peerBinary();
    if (peer.empty()) {
        state.SkipWithError("the peer racing game (Debian's supertuxkart) is not installed: skipped");
        for (auto _ : state) {
        }
        return;
    }
    const auto scratch =
        std::filesystem::temp_directory_path() / ("ruttrack-peer-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "home");
    const char* ours = std::getenv("RUT_BENCH_GAME") ? std::getenv("RUT_BENCH_GAME") : RUT_GAME_BINARY;
    struct Kind {
        const char* name;
        int karts;  // 0: ours
    };
    const Kind kinds[] = {{"ours", 0}, {"peer1", 1}, {"peer8", 8}};
    std::map<std::string, std::vector<double>> times;
    int round = 0;
    for (auto _ : state) {
        for (const Kind& k : kinds)
            for (int seconds : {120, 600}) {
                const std::string len = std::to_string(seconds);
                double t = 0;
                if (k.karts == 0) {
                    const std::string dir = (scratch / ("data" + std::to_string(round) + "_" + len)).string();
                    t = timeProcess({ours, "--headless", "--autopilot", "--data-dir", dir, "--seconds", len});
                } else {
                    t = timeProcess({peer, "--no-graphics", "--profile-time=" + len, "--track=scotland",
                                     "--race-now", "--numkarts=" + std::to_string(k.karts)},
                                    (scratch / "home").string());
                }
                if (t < 0) {
                    state.SkipWithError((std::string(k.name) + " did not finish its run").c_str());
                    std::filesystem::remove_all(scratch);
                    return;
                }
                times[std::string(k.name) + "_" + len].push_back(t);
            }
        ++round;
    }
    for (const auto& [name, v] : times) state.counters[name + "_s"] = median(v);
    for (const Kind& k : kinds) {
        const double t120 = median(times[std::string(k.name) + "_120"]);
        const double t600 = median(times[std::string(k.name) + "_600"]);
        state.counters[std::string(k.name) + "_per_game_s_ms"] = (t600 - t120) / 480 * 1e3;
    }
    const double peer600 = median(times["peer1_600"]);
    state.counters["ratio_600"] = peer600 > 0 ? median(times["ours_600"]) / peer600 : 0;
    const double peer120 = median(times["peer1_120"]);
    state.counters["ratio_120"] = peer120 > 0 ? median(times["ours_120"]) / peer120 : 0;
    std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_AgainstThePeerRacingGame)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
