// SPDX-License-Identifier: GPL-3.0-or-later
// A fit of a sample of about 1,000 points (the budget: 1 s), and the reading
// of a measurement file of 10 MB (the budget: a few seconds).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "fit/fit.h"
#include "measure/sample.h"
#include "model/tubemath.h"

namespace {

using namespace platograph;

// A measured-like tube, 1 % noise, every 1 V of grid from 0 to -16 V and
// every 2 V of plate, the points between 0.5 and 80 mA.
Sample ThousandPoints() {
    const TubeModel m{0.2, 14.3, 5.84, 4.0, 13.0, 0.000232, 1.34};
    Sample s;
    s.FileName = "bench.csv";
    std::mt19937 random(1);
    std::normal_distribution<double> normal;
    for (double g = 0; g >= -16; g -= 1)
        for (double v = 2; v <= 400; v += 2) {
            const double ma = PlateCurrent(g, v, m) * 1000;
            if (ma >= 0.5 && ma <= 80) s.Points.push_back({g, v, ma * (1 + 0.01 * normal(random)), true, 0});
        }
    return s;
}

void BM_Fit1000Points(benchmark::State& state) {
    const Sample s = ThousandPoints();
    for (auto _ : state) benchmark::DoNotOptimize(FitSample(s));
    state.counters["points"] = static_cast<double>(s.Points.size());
}
BENCHMARK(BM_Fit1000Points)->Unit(benchmark::kMillisecond);

void BM_ReadMeasurements10MB(benchmark::State& state) {
    std::string text = "Vg;Va;Ia (mA)\n";
    while (text.size() < (10u << 20)) text += "-2,5;123,4;17,25\n";
    for (auto _ : state) benchmark::DoNotOptimize(ReadMeasurements(text, "big.csv"));
}
BENCHMARK(BM_ReadMeasurements10MB)->Unit(benchmark::kMillisecond);

}  // namespace
