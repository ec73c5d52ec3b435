// SPDX-License-Identifier: GPL-3.0-or-later
// One full redraw into the raster canvas at the default settings (without and
// with all five overlays) and at the heaviest drop-down settings, against the
// least work such a redraw did on one core before the shared diode table, the
// bias line's search and the work pool (the floor): a redraw's model calls on
// one thread, nothing drawn.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>

#include "model/curvecurrent.h"
#include "model/tubemath.h"
#include "onethread.h"
#include "plot/rastercanvas.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/guiapp.h"

namespace platograph {
namespace {

// The heaviest drop-down items: End I 500, Step V 1, 20 grid lines, End V 2000, Rk 4990.
testing::FakeEntryBoxes HeaviestBoxes() {
    testing::FakeEntryBoxes boxes;
    boxes.Set(Entry::EndI, "500").Set(Entry::StepV, "1").Set(Entry::GridLines, "20");
    boxes.Set(Entry::EndV, "2000").Set(Entry::Rk, "4990");
    return boxes;
}
constexpr Overlays kAllOverlays{true, true, true, true, true};

void RunRedraw(benchmark::State& bench, testing::FakeEntryBoxes boxes, const Overlays& overlays, int width = 462,
               int height = 224) {
    testing::EnsureGuiApplication();
    PlotState state;
    DiscardingLabels labels;
    RasterCanvas canvas(width, height);
    // Once before timing: the first redraw of the program loads the fonts.
    platograph::Redraw(state, boxes, labels, canvas, overlays);
    for (auto _ : bench) {
        platograph::Redraw(state, boxes, labels, canvas, overlays);
        benchmark::DoNotOptimize(canvas.Image().constBits());
    }
}

// The least work a redraw's result needs, each part done the fastest way the
// program knows: every curve point through the curve evaluator, with the
// redraw's stop rules; every PlateVoltage call of the bias-line search; one
// write of every pixel of the plot image. Nothing is drawn.
double Floor(std::int32_t gridLines, double stepV, std::int32_t endI, std::int32_t endV, double rk, bool biasLine,
             QImage& plot) {
    const TubeModel model;
    double sink = 0;
    plot.fill(0xFFFFFFFFu);
    if (biasLine) {
        double ip = 0;
        for (std::int32_t v = 0; v <= endV; ++v) {
            for (;;) {
                const double drop = rk * ip;
                if (!(v > PlateVoltage(-drop, ip, model) + drop && ip < endI / 1000.0)) break;
                ip += 1e-5;
            }
            sink += ip;
        }
    }
    for (std::int32_t m = 0; m >= -gridLines; --m) {
        const CurveCurrent current(m * stepV, model);
        for (std::int32_t v = 0; v <= endV; ++v) {
            double ip = current(v);
            if (ip < 0) ip = 0;
            sink += ip;
            if (ip * 1000 > 0.95 * endI) break;
            if (v > 0.95 * endV) break;
        }
    }
    return sink;
}

void RunFloor(benchmark::State& bench, std::int32_t gridLines, double stepV, std::int32_t endI, std::int32_t endV,
              double rk, bool biasLine, int width = 462, int height = 224) {
    QImage plot(width, height, QImage::Format_RGB32);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(Floor(gridLines, stepV, endI, endV, rk, biasLine, plot));
        benchmark::DoNotOptimize(plot.constBits());
    }
}

void BM_Redraw_Default(benchmark::State& bench) { RunRedraw(bench, testing::FakeEntryBoxes(), Overlays{}); }
void BM_Redraw_DefaultAllOverlays(benchmark::State& bench) {
    RunRedraw(bench, testing::FakeEntryBoxes(), kAllOverlays);
}
void BM_Redraw_Heaviest(benchmark::State& bench) { RunRedraw(bench, HeaviestBoxes(), kAllOverlays); }

// The same redraws with the pool on one thread, for the pool's figures in the
// same run: its CPU time of all threads against these wall times.
void BM_Redraw_Default_OneThread(benchmark::State& bench) {
    const OnOneThread one;
    BM_Redraw_Default(bench);
}
void BM_Redraw_DefaultAllOverlays_OneThread(benchmark::State& bench) {
    const OnOneThread one;
    BM_Redraw_DefaultAllOverlays(bench);
}

void BM_Floor_Default(benchmark::State& bench) { RunFloor(bench, 8, 2, 80, 300, 590, false); }
void BM_Floor_DefaultAllOverlays(benchmark::State& bench) { RunFloor(bench, 8, 2, 80, 300, 590, true); }
void BM_Floor_Heaviest(benchmark::State& bench) { RunFloor(bench, 20, 1, 500, 2000, 4990, true); }

// The default settings on a plot of 3840 x 2160 (a 4K screen) and 1920 x 1080.
void BM_Redraw_4K(benchmark::State& bench) { RunRedraw(bench, testing::FakeEntryBoxes(), Overlays{}, 3840, 2160); }
void BM_Floor_4K(benchmark::State& bench) { RunFloor(bench, 8, 2, 80, 300, 590, false, 3840, 2160); }
void BM_Redraw_1080p(benchmark::State& bench) {
    RunRedraw(bench, testing::FakeEntryBoxes(), Overlays{}, 1920, 1080);
}
void BM_Redraw_4K_OneThread(benchmark::State& bench) {
    const OnOneThread one;
    BM_Redraw_4K(bench);
}

// Wall-clock time: a redraw spreads its model work over the work pool's
// threads, whose time the calling thread's CPU time would leave out. The CPU
// column is the whole process's: every thread's work, and the workers'
// waiting between jobs, per redraw (what the cores spend on it).
BENCHMARK(BM_Redraw_Default)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Redraw_4K)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Floor_4K)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Redraw_1080p)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Floor_Default)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Redraw_DefaultAllOverlays)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Floor_DefaultAllOverlays)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Redraw_Default_OneThread)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Redraw_DefaultAllOverlays_OneThread)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Redraw_4K_OneThread)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Redraw_Heaviest)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Floor_Heaviest)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace platograph
