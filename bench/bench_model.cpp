// SPDX-License-Identifier: GPL-3.0-or-later
// The triode model per call, on inputs like those of a redraw and a readout.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "model/tubemath.h"

namespace {

using platograph::TubeModel;

struct Point {
    double a, b;
};

// The curve family of the default plot: nine grid voltages 0, -2, ..., -16 V,
// one point per volt from 0 to 300 V.
std::vector<Point> CurvePoints() {
    std::vector<Point> points;
    for (int curve = 0; curve <= 8; ++curve)
        for (int ep = 0; ep <= 300; ++ep) points.push_back({-2.0 * curve, static_cast<double>(ep)});
    return points;
}

void BM_PlateCurrent(benchmark::State& state) {
    const TubeModel model;
    const std::vector<Point> points = CurvePoints();
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = points[i];
        benchmark::DoNotOptimize(platograph::PlateCurrent(p.a, p.b, model));
        if (++i == points.size()) i = 0;
    }
}
BENCHMARK(BM_PlateCurrent);

// The bias line of a 590 ohm cathode resistor: the bias -Rk·I for currents
// from 0 to 80 mA in 0.01 mA steps.
void BM_PlateVoltage(benchmark::State& state) {
    const TubeModel model;
    std::vector<Point> points;
    for (int step = 0; step <= 8000; ++step) {
        const double amps = step * 0.00001;
        points.push_back({-590.0 * amps, amps});
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = points[i];
        benchmark::DoNotOptimize(platograph::PlateVoltage(p.a, p.b, model));
        if (++i == points.size()) i = 0;
    }
}
BENCHMARK(BM_PlateVoltage);

// Cursor points spread over the default 300 V x 80 mA plot, the search
// started from plate resistances a readout typically keeps.
void BM_GridVoltage(benchmark::State& state) {
    const TubeModel model;
    struct Query {
        double Ip, Ep, rp;
    };
    std::vector<Query> queries;
    const double rps[] = {0.0, 900.0, 1200.0, 1800.0};
    int k = 0;
    for (int x = 7; x < 462; x += 23)
        for (int y = 5; y < 224; y += 17)
            queries.push_back({(224 - y) / 2.8 / 1000, x * 300.0 / 462, rps[k++ % 4]});
    std::size_t i = 0;
    for (auto _ : state) {
        const Query& q = queries[i];
        benchmark::DoNotOptimize(platograph::GridVoltage(q.Ip, q.Ep, q.rp, model));
        if (++i == queries.size()) i = 0;
    }
}
BENCHMARK(BM_GridVoltage);

}  // namespace
