// SPDX-License-Identifier: GPL-3.0-or-later
// One cursor readout against its floor: the same model work without the text.
#include <benchmark/benchmark.h>

#include "model/tubemath.h"
#include "plot/plotstate.h"
#include "plot/readout.h"

namespace {

// The worked example's first point: X = 231, Y = 140 on a 462 x 224 plot with
// End V 300 and End I 80, the search starting from rp = 0 every time.
void BM_Readout(benchmark::State& state) {
    platograph::PlotState plot;
    plot.EndV = 300;
    plot.EndI = 80;
    plot.VoltsPerPixel = 300.0 / 462;
    plot.PixelsPerMilliamp = 224.0 / 80;
    for (auto _ : state) {
        plot.CursorRp = 0;
        benchmark::DoNotOptimize(platograph::CursorReadout(plot, 231, 140, 224));
    }
}
BENCHMARK(BM_Readout);

// The model calls of that readout alone: the search and the four derivatives.
void BM_Floor_Readout(benchmark::State& state) {
    const platograph::TubeModel model;
    // Read through volatile so the compiler cannot fold the search away. Not
    // DoNotOptimize on the doubles: its "+m,r" operand lets GCC hand back garbage
    // for a double (GCC bug 92597), which ended this benchmark with an uncaught
    // "Invalid floating point operation" now and then.
    volatile double cursorIp = 0.03, cursorEp = 150, cursorRp = 0;
    for (auto _ : state) {
        const double Ip = cursorIp, Ep = cursorEp, rp = cursorRp;
        const double Eg = platograph::GridVoltage(Ip, Ep, rp, model);
        const double mu = (platograph::PlateVoltage(Eg - 1, Ip, model) -
                           platograph::PlateVoltage(Eg + 1, Ip, model)) / 2;
        const double gm = (platograph::PlateCurrent(Eg + 1, Ep, model) -
                           platograph::PlateCurrent(Eg - 1, Ep, model)) / 2;
        benchmark::DoNotOptimize(mu);
        benchmark::DoNotOptimize(gm);
        benchmark::DoNotOptimize(mu / gm);
    }
}
BENCHMARK(BM_Floor_Readout);

}  // namespace
