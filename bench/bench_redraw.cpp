// One full redraw into the raster canvas at the default and at the heaviest
// drop-down settings, against the bare model evaluations such a redraw has to
// make (the floor): the drawing should add little to the model's own cost.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "model/tubemath.h"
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

void RunRedraw(benchmark::State& bench, testing::FakeEntryBoxes boxes, const Overlays& overlays) {
    testing::EnsureGuiApplication();
    PlotState state;
    testing::NullAxisLabels labels;
    RasterCanvas canvas(462, 224);
    for (auto _ : bench) {
        DrawGridLines(state, boxes, labels, canvas, overlays);
        benchmark::DoNotOptimize(canvas.Image().constBits());
    }
}

// The model evaluations of one redraw, written plainly: every curve point and
// every step of the bias-line search, with the same stop rules, no drawing.
double Floor(std::int32_t gridLines, double stepV, std::int32_t endI, std::int32_t endV, double rk, bool biasLine) {
    const TubeModel model;
    double sink = 0;
    if (biasLine) {
        double ip = 0;
        for (std::int32_t v = 0; v <= endV; ++v) {
            while (v > PlateVoltage(-rk * ip, ip, model) + rk * ip && ip < endI / 1000.0) ip += 1e-5;
            sink += ip;
        }
    }
    for (std::int32_t m = 0; m >= -gridLines; --m) {
        const double eg = m * stepV;
        for (std::int32_t v = 0; v <= endV; ++v) {
            double ip = PlateCurrent(eg, v, model);
            if (ip < 0) ip = 0;
            sink += ip;
            if (ip * 1000 > 0.95 * endI) break;
            if (v > 0.95 * endV) break;
        }
    }
    return sink;
}

void BM_Redraw_Default(benchmark::State& bench) { RunRedraw(bench, testing::FakeEntryBoxes(), Overlays{}); }
void BM_Redraw_Heaviest(benchmark::State& bench) { RunRedraw(bench, HeaviestBoxes(), kAllOverlays); }

void BM_Floor_Default(benchmark::State& bench) {
    for (auto _ : bench) benchmark::DoNotOptimize(Floor(8, 2, 80, 300, 590, false));
}
void BM_Floor_Heaviest(benchmark::State& bench) {
    for (auto _ : bench) benchmark::DoNotOptimize(Floor(20, 1, 500, 2000, 4990, true));
}

BENCHMARK(BM_Redraw_Default)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_Default)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redraw_Heaviest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_Heaviest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platograph
