// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer as the panel runs it on every keystroke: the whole
// summary (operating point, slopes, headroom, the 1024-sample distortion, the
// clip halves and the peaks over the cycle) and, after it, the distortion
// against drive and the clean output's search, for every circuit.
#include <benchmark/benchmark.h>

#include <vector>

#include "design/stage.h"
#include "design/summary.h"

namespace {

using platograph::StageSettings;

StageSettings Stage(const char* topology, double rl, bool bypassed) {
    StageSettings s;
    s.Topology = topology;
    s.RL = rl;
    s.Bypassed = bypassed;
    s.Rk2 = 590;
    if (s.Topology == "cathode-follower") {
        s.Rk = 10000;
        s.Vg = 100;
    }
    return s;
}

// The window's defaults, and unbypassed with a load (the solves of the
// unbypassed stage have the cathode feedback in their equation); the
// follower at Rk 10 k and Vg 100 V; a choke-loaded common cathode.
const std::vector<StageSettings>& Stages() {
    static const std::vector<StageSettings> stages = [] {
        std::vector<StageSettings> s{
            Stage("common-cathode", platograph::kNoLoad, true), Stage("common-cathode", 100000, false),
            Stage("cathode-follower", platograph::kNoLoad, true), Stage("srpp", platograph::kNoLoad, true),
            Stage("mu-follower", platograph::kNoLoad, true), Stage("mu-follower", 10000, false),
            Stage("common-cathode", 10000, true)};
        s.back().Rdc = 200;
        return s;
    }();
    return stages;
}

void BM_StageSummary(benchmark::State& state) {
    const StageSettings& c = Stages()[state.range(0)];
    state.SetLabel(c.Topology);
    for (auto _ : state) {
        const platograph::StageDesign d =
            platograph::DesignStage(c, 1.0, platograph::Typical6H30(), platograph::CleanOutputWhen::Later);
        benchmark::DoNotOptimize(platograph::FormatStageSummary(d));
    }
}
BENCHMARK(BM_StageSummary)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_StageSweep(benchmark::State& state) {
    const StageSettings& c = Stages()[state.range(0)];
    state.SetLabel(c.Topology);
    const platograph::StageDesign d = platograph::DesignStage(c, 1.0);
    for (auto _ : state) benchmark::DoNotOptimize(platograph::DistortionSweep(d));
}
BENCHMARK(BM_StageSweep)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The clean output's search, which the panel leaves to its event loop as it
// does the sweep (the command's summary includes it).
void BM_StageCleanOutput(benchmark::State& state) {
    const StageSettings& c = Stages()[state.range(0)];
    state.SetLabel(c.Topology);
    const platograph::StageDesign d =
        platograph::DesignStage(c, 1.0, platograph::Typical6H30(), platograph::CleanOutputWhen::Later);
    for (auto _ : state) {
        platograph::StageDesign copy = d;
        platograph::FindCleanOutput(copy);
        benchmark::DoNotOptimize(copy.Clean.Vrms);
    }
}
BENCHMARK(BM_StageCleanOutput)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
