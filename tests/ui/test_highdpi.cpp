// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a high-resolution screen: run by ctest with QT_SCALE_FACTOR
// set (2 and 1.5) on the offscreen platform. The plot is drawn in device
// pixels: grid lines all of one width, curves as long as at scale 1, the
// same readout at the same point, and the same Save BMP plot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plot/rastercanvas.h"
#include "plot/readout.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/testhome.h"
#include "ui/mainwindow.h"

namespace platograph {
namespace {

constexpr QRgb kSilverPixel = 0xFFC0C0C0u, kBluePixel = 0xFF0000FFu, kBlackPixel = 0xFF000000u;

double ScreenScale() { return qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble(); }
int Rounded(double v) { return static_cast<int>(std::lround(v)); }

// The window at its design size with some entry texts typed, and the same
// settings drawn at scale 1 into a plain canvas for comparison.
class HighDpiTest : public ::testing::Test {
protected:
    void Open(const std::map<std::string, std::string>& texts) {
        form = std::make_unique<MainWindow>();
        form->show();
        QApplication::processEvents();
        for (const auto& [name, text] : texts) {
            auto* box = form->findChild<QComboBox*>(QString::fromStdString(name));
            ASSERT_NE(box, nullptr) << name;
            box->setEditText(QString::fromStdString(text));
        }
        QApplication::processEvents();
        testing::FakeEntryBoxes boxes;
        const std::map<std::string, Entry> entries{{"CmbBxEndI", Entry::EndI}, {"CmbBxEndV", Entry::EndV}};
        for (const auto& [name, text] : texts) boxes.Set(entries.at(name), text);
        DiscardingLabels labels;
        platograph::Redraw(reference, boxes, labels, referenceCanvas, Overlays{});
    }
    const QImage& Plot() const { return form->PlotImage(); }

    std::unique_ptr<MainWindow> form;
    PlotState reference;
    RasterCanvas referenceCanvas{462, 224};
};

TEST_F(HighDpiTest, ThePlotHasTheScreensDevicePixels) {
    Open({});
    const double r = ScreenScale();
    EXPECT_EQ(Plot().size(), QSize(Rounded(462 * r), Rounded(224 * r)));
    // Save BMP pictures the plot at scale 1, whatever the screen.
    EXPECT_EQ(form->LogicalPlotImage(), referenceCanvas.Image());
}

// Runs of one colour along a row, as (first column, width).
std::vector<std::pair<int, int>> Runs(const QImage& image, int y, QRgb colour) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != colour) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == x) ++runs.back().second;
        else runs.emplace_back(x, 1);
    }
    return runs;
}

TEST_F(HighDpiTest, GridLinesAllHaveOneWidth) {
    // End I 2000: the curves stay near the bottom, the upper rows hold only the grid.
    Open({{"CmbBxEndI", "2000"}});
    const double r = ScreenScale();
    const QImage& plot = Plot();
    const int pen = Rounded(r);
    // Rows between the horizontal lines of the upper half.
    for (const int y : {Rounded(plot.height() / 25.0 * 2.5), Rounded(plot.height() / 25.0 * 7.5)}) {
        const auto silver = Runs(plot, y, kSilverPixel), blue = Runs(plot, y, kBluePixel);
        EXPECT_EQ(silver.size(), 40u) << "row " << y;
        EXPECT_EQ(blue.size(), 9u) << "row " << y;
        for (const auto& run : silver) EXPECT_EQ(run.second, pen) << "silver line at " << run.first;
        for (const auto& run : blue) EXPECT_EQ(run.second, pen) << "blue line at " << run.first;
        // The frame: as wide as a line on both sides.
        EXPECT_EQ(Runs(plot, y, kBlackPixel), (std::vector<std::pair<int, int>>{{0, pen}, {plot.width() - pen, pen}}));
    }
}

// The extent of the curves (black inside the frame) in logical pixels: the
// rightmost column and the topmost row they reach.
struct Extent {
    double right = 0, top = 0;
};
Extent CurveExtent(const QImage& plot, double r) {
    const int frame = Rounded(r);
    int right = -1, top = plot.height();
    for (int y = frame; y < plot.height() - frame; ++y)
        for (int x = frame; x < plot.width() - frame; ++x)
            if (plot.pixel(x, y) == kBlackPixel) {
                right = std::max(right, x);
                top = std::min(top, y);
            }
    return Extent{right / r, top / r};
}

TEST_F(HighDpiTest, CurvesAreAsLongAsAtScaleOne) {
    for (const std::map<std::string, std::string>& texts :
         {std::map<std::string, std::string>{}, {{"CmbBxEndV", "200"}}, {{"CmbBxEndI", "40"}}}) {
        Open(texts);
        const double r = ScreenScale();
        const Extent high = CurveExtent(Plot(), r), one = CurveExtent(referenceCanvas.Image(), 1);
        // Within one device pixel plus the wider pen.
        EXPECT_NEAR(high.right, one.right, 1.5);
        EXPECT_NEAR(high.top, one.top, 1.5);
        EXPECT_GT(one.right, 100);
    }
}

TEST_F(HighDpiTest, TheReadoutAtALogicalPointIsTheSame) {
    Open({});
    auto* plot = form->findChild<QWidget*>(QStringLiteral("PaintBox1"));
    ASSERT_NE(plot, nullptr);
    // Even points: a whole device pixel at 1.5 too.
    for (const QPoint p : {QPoint(230, 140), QPoint(308, 84), QPoint(100, 200), QPoint(0, 222)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), plot->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        // The search carries its rp from point to point in both.
        const std::string expected = CursorReadout(reference, p.x(), p.y(), 224);
        EXPECT_EQ(form->StatusText().toStdString(), expected.substr(1)) << p.x() << "," << p.y();
    }
}

}  // namespace
}  // namespace platograph

int main(int argc, char** argv) {
    platograph::testing::UseOwnHome(argc > 0 ? argv[0] : nullptr);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
