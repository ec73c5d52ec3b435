// SPDX-License-Identifier: GPL-3.0-or-later
// The real window on the offscreen platform: one keystroke in an entry box
// through the change handler to the finished repaint, at the design size and
// with a 1920 x 1080 plot; and Save BMP's picture made in memory.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QWidget>
#include <memory>

#include "onethread.h"
#include "output/bitmapexport.h"
#include "ui/mainwindow.h"

namespace platograph {
namespace {

// The window shown, its plot area plotWidth x plotHeight.
std::unique_ptr<MainWindow> OpenWindow(int plotWidth, int plotHeight) {
    auto form = std::make_unique<MainWindow>();
    form->show();
    QApplication::processEvents();
    auto* plot = form->findChild<QWidget*>(QStringLiteral("PaintBox1"));
    for (int attempt = 0; attempt < 3 && plot->size() != QSize(plotWidth, plotHeight); ++attempt) {
        form->resize(form->size() + (QSize(plotWidth, plotHeight) - plot->size()));
        QApplication::processEvents();
    }
    return form;
}

// Step V typed back and forth between 2 and 2.5: each change redraws the plot
// and the window repaints what changed.
void RunKeystroke(benchmark::State& bench, int plotWidth, int plotHeight) {
    const auto form = OpenWindow(plotWidth, plotHeight);
    auto* plot = form->findChild<QWidget*>(QStringLiteral("PaintBox1"));
    if (plot->size() != QSize(plotWidth, plotHeight)) {
        bench.SkipWithError("the plot area cannot take the size");
        return;
    }
    auto* box = form->findChild<QComboBox*>(QStringLiteral("CmbBxGridV"));
    bool half = false;
    for (auto _ : bench) {
        half = !half;
        box->setEditText(half ? QStringLiteral("2.5") : QStringLiteral("2"));
        QApplication::processEvents();  // the repaint
    }
}

void BM_Keystroke_Default(benchmark::State& bench) { RunKeystroke(bench, 462, 224); }
void BM_Keystroke_1080p(benchmark::State& bench) { RunKeystroke(bench, 1920, 1080); }
// With the pool on one thread: what the keystroke's CPU time of all threads is held to.
void BM_Keystroke_Default_OneThread(benchmark::State& bench) {
    const OnOneThread one;
    RunKeystroke(bench, 462, 224);
}

// Compose, squeeze, reduce to the palette and encode the BMP bytes of the
// default plot, as Save BMP does before it writes the file.
void BM_SavePicture_Default(benchmark::State& bench) {
    const auto form = OpenWindow(462, 224);
    const QImage plot = form->PlotImage().copy();
    const AxisLabelCaptions captions = form->LabelCaptions();
    for (auto _ : bench) {
        const QByteArray bytes = EncodeBmp8(BuildSavePicture(plot, captions));
        benchmark::DoNotOptimize(bytes.constData());
    }
}

BENCHMARK(BM_Keystroke_Default)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Keystroke_Default_OneThread)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Keystroke_1080p)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_SavePicture_Default)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace platograph
