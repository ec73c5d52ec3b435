// The stage designer as the panel runs it on every keystroke: the whole
// summary (operating point, slopes, headroom and the 1024-sample distortion)
// and, after it, the distortion against drive.
#include <benchmark/benchmark.h>

#include "design/stage.h"
#include "design/summary.h"

namespace {

using platograph::StageCircuit;

// The window's defaults, unbypassed with a 100 k load: the solves of the
// unbypassed stage have the cathode feedback in their equation.
const StageCircuit kStages[] = {
    {200, 10000, 590, platograph::kNoLoad, true},
    {200, 10000, 590, 100000, false},
};

void BM_StageSummary(benchmark::State& state) {
    const StageCircuit& c = kStages[state.range(0)];
    for (auto _ : state) {
        const platograph::StageDesign d = platograph::DesignStage(c, 1.0);
        benchmark::DoNotOptimize(platograph::FormatStageSummary(d));
    }
}
BENCHMARK(BM_StageSummary)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StageSweep(benchmark::State& state) {
    const platograph::StageDesign d = platograph::DesignStage(kStages[state.range(0)], 1.0);
    for (auto _ : state) benchmark::DoNotOptimize(platograph::DistortionSweep(d));
}
BENCHMARK(BM_StageSweep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
