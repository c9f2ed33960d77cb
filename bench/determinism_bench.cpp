// One whole autopilot pass through the play order in this process, and the hash of the car's states
// over it: the label carries the hash, so a change to the simulation shows in the bench output.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchMode.h"
#include "app/CarStateHash.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"

namespace {

void BM_AutopilotPassHash(benchmark::State& state) {
    rut::Log::setEcho(false);
    rut::Assets::setRoot(RUT_ASSETS_DIR);
    for (auto _ : state) {
        // A short run drives the first level only.
        const CarStateHash::Pass p = CarStateHash::ofAutopilotPass(bench::shortRun() ? 1 : 0, 1);
        if (!p.finished) {
            state.SkipWithError("the autopilot did not finish its pass");
            return;
        }
        char label[64];
        std::snprintf(label, sizeof label, "hash=%016llx", static_cast<unsigned long long>(p.whole));
        state.SetLabel(label);
        state.counters["frames"] = static_cast<double>(p.frames);
        state.counters["runs"] = static_cast<double>(p.runs.size());
    }
}
BENCHMARK(BM_AutopilotPassHash)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
