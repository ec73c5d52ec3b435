// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the texts the cursor readout and the axis relabel produce on every event.

#include <benchmark/benchmark.h>

#include "format/axislabels.h"
#include "format/formats.h"

namespace platograph {
namespace {

// One cursor readout: plate and grid voltage, current, dissipation, mu, gm, rp.
void BM_ReadoutTexts(benchmark::State& state) {
    double vp = 123.456;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatVoltsReadout(vp));
        benchmark::DoNotOptimize(FormatVoltsReadout(-2.345));
        benchmark::DoNotOptimize(FormatAmpsReadout(0.0123));
        benchmark::DoNotOptimize(FormatWatts(1.52));
        benchmark::DoNotOptimize(FormatNumberReadout(15.2L));
        benchmark::DoNotOptimize(FormatNumberReadout(0.00567L));
        benchmark::DoNotOptimize(FormatOhms(3370.0));
        vp += 0.001;
    }
}
BENCHMARK(BM_ReadoutTexts);

// Both axes relabelled, as every redraw does.
void BM_AxisLabelTexts(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(VoltageLabelTexts(300.0));
        benchmark::DoNotOptimize(CurrentLabelTexts(80.0));
    }
}
BENCHMARK(BM_AxisLabelTexts);

void BM_FormatGeneral(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatGeneral(1.23456789012345e-7L));
    }
}
BENCHMARK(BM_FormatGeneral);

}  // namespace
}  // namespace platograph
