// SPDX-License-Identifier: GPL-3.0-or-later
// The Save BMP picture made a band of rows at a time is, pixel for pixel, the
// whole full-colour picture reduced to the palette: texts cut by a band edge,
// plots of every colour, small and tall sizes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <random>

#include "output/bitmapexport.h"

namespace platograph {
namespace {

class SavePictureBandsTest : public ::testing::TestWithParam<QSize> {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "plot_tests";
            static char* argv[] = {name, nullptr};
            static QGuiApplication* app = new QGuiApplication(argc, argv);
            (void)app;
        }
    }
};

// Random coloured lines on white, and labels whose texts reach across cells.
QImage BusyPlot(QSize size, unsigned seed) {
    QImage plot(size, QImage::Format_RGB32);
    plot.fill(Qt::white);
    std::mt19937 random(seed);
    QPainter p(&plot);
    for (int i = 0; i < 60; ++i) {
        p.setPen(QColor::fromRgb(static_cast<QRgb>(random())));
        p.drawLine(static_cast<int>(random() % 2000) - 500, static_cast<int>(random() % 2000) - 500,
                   static_cast<int>(random() % 2000) - 500, static_cast<int>(random() % 2000) - 500);
    }
    return plot;
}

AxisLabelCaptions Labels(int height) {
    AxisLabelCaptions labels;
    labels.currentLefts = {0, 3, 10, 10, -2};
    labels.currentTexts = {"16 mA", "32 mA", "Wgj|Q_", "64 mA", "80 mA"};
    labels.voltageTexts = {"30 v", "60 v", "90 v", "120 v", "150 v", "180 v", "210 v", "240 v", "270 v", "300 v"};
    labels.zeroText = height % 2 ? "0" : "gjpqy";
    return labels;
}

TEST_P(SavePictureBandsTest, AreTheWholePictureReducedToThePalette) {
    const QSize size = GetParam();
    const QImage plot = BusyPlot(size, static_cast<unsigned>(size.width() * 7919 + size.height()));
    const QImage whole = ReduceToHalftone(ComposePicture(plot, Labels(size.height())));
    const QImage banded = BuildSavePicture(plot, Labels(size.height()));
    ASSERT_EQ(banded.format(), QImage::Format_Indexed8);
    ASSERT_EQ(banded.size(), whole.size());
    EXPECT_EQ(banded.colorTable(), whole.colorTable());
    EXPECT_EQ(banded.dotsPerMeterX(), whole.dotsPerMeterX());
    for (int y = 0; y < whole.height(); ++y)
        ASSERT_EQ(std::memcmp(banded.constScanLine(y), whole.constScanLine(y), static_cast<std::size_t>(whole.width())), 0)
            << "row " << y;
}

// Heights put the label row (plot height + 6) and the current labels on and
// across the 64-row band edges.
INSTANTIATE_TEST_SUITE_P(Sizes, SavePictureBandsTest,
                         ::testing::Values(QSize(462, 224), QSize(1, 1), QSize(10, 2), QSize(100, 34),
                                           QSize(123, 52), QSize(300, 118), QSize(465, 250), QSize(640, 700),
                                           QSize(77, 1000)));

}  // namespace
}  // namespace platograph
