// One full redraw into the raster canvas at the default and at the heaviest
// drop-down settings, against the bare model evaluations such a redraw has to
// make (the floor): the drawing should add little to the model's own cost.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <array>
#include <cstdint>
#include <string>

#include "model/tubemath.h"
#include "plot/rastercanvas.h"
#include "plot/redraw.h"

namespace platograph {
namespace {

class Boxes : public EntryBoxes {
public:
    Boxes(std::array<std::string, 7> texts) : texts_(std::move(texts)) {}
    std::string Text(Entry box) const override { return texts_[static_cast<std::size_t>(box)]; }
    void SetText(Entry box, const std::string& text) override { texts_[static_cast<std::size_t>(box)] = text; }
    void CaretToEnd(Entry) override {}

private:
    std::array<std::string, 7> texts_;
};

class Labels : public AxisLabelSink {
public:
    void SetVoltageLabel(int, const std::string&) override {}
    void SetCurrentLabel(int, const std::string&) override {}
};

// In tab order: End I, Step V, # Grid Lines, End V, Ra, B+, Rk.
const std::array<std::string, 7> kDefaultTexts{"80", "2", "8", "300", "10000", "200", "590"};
const std::array<std::string, 7> kHeaviestTexts{"500", "1", "20", "2000", "10000", "200", "4990"};
constexpr Overlays kAllOverlays{true, true, true, true, true};

void EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "platograph-bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

void RunRedraw(benchmark::State& bench, const std::array<std::string, 7>& texts, const Overlays& overlays) {
    EnsureGuiApplication();
    PlotState state;
    Boxes boxes(texts);
    Labels labels;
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

void BM_Redraw_Default(benchmark::State& bench) { RunRedraw(bench, kDefaultTexts, Overlays{}); }
void BM_Redraw_Heaviest(benchmark::State& bench) { RunRedraw(bench, kHeaviestTexts, kAllOverlays); }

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
