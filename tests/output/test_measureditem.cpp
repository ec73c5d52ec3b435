// SPDX-License-Identifier: GPL-3.0-or-later
// Measured points over a real redraw and in the exported pictures: a filled
// marker centred on each trustworthy point in the grid voltage's colour, a
// hollow one for a point that is not, nothing for points off the plot; the
// second sample's diamonds; repeats on one pixel drawn once.
#include <gtest/gtest.h>

#include <memory>

#include "plot/measureditem.h"
#include "output/picture.h"
#include "plot/redrawnplot.h"
#include "support/recordingcanvas.h"

namespace platograph {
namespace {

Sample TwoCurves() {
    Sample s;
    s.Name = "B1";
    s.Points = {
        {0, 150, 30, true, 2},     // blue, filled
        {-2.01, 100, 20, false, 3},  // red (the -2 V curve), hollow
        {-1.99, 200, 40, true, 4},   // red
        {0, 400, 10, true, 5},     // right of the plot: not drawn
    };
    return s;
}

TEST(MeasuredItem, MarkersOnARedraw) {
    RedrawnPlot plot;
    plot.Draw({std::make_shared<const MeasuredItem>(TwoCurves(), MarkerShape::Square)});
    const auto at = [&](double v, double ma, int dx, int dy) { return plot.PixelAt(v, ma / 1000, dx, dy); };
    for (int d = -kMeasuredReach; d <= kMeasuredReach; ++d) {
        EXPECT_EQ(at(150, 30, d, d), Of(kMeasuredColours[0]));
        EXPECT_EQ(at(200, 40, d, -d), Of(kMeasuredColours[1]));
        EXPECT_EQ(at(100, 20, d, kMeasuredReach), Of(kMeasuredColours[1]));   // the hollow square's edge
    }
    EXPECT_NE(at(100, 20, 0, 0), Of(kMeasuredColours[1]));  // and its inside
    EXPECT_NE(at(150, 30, kMeasuredReach + 1, 0), Of(kMeasuredColours[0]));
}

TEST(MeasuredItem, ShapesAndPointsOffThePlot) {
    PlotState state;
    state.EndV = 300;
    state.EndI = 80;
    state.VoltsPerPixel = 300.0 / 462;
    state.PixelsPerMilliamp = 224.0 / 80;
    for (const MarkerShape shape : {MarkerShape::Square, MarkerShape::Diamond}) {
        RecordingCanvas canvas(462, 224);
        DrawPlotItems({std::make_shared<const MeasuredItem>(TwoCurves(), shape)}, state, canvas);
        // three points on the plot: two filled (5 rows each), one hollow (4 sides)
        EXPECT_EQ(canvas.segments.size(), 2u * (2 * kMeasuredReach + 1) + 4u);
        const auto& middleRow = canvas.segments[kMeasuredReach];
        EXPECT_EQ(middleRow.to.x - middleRow.from.x, 2 * kMeasuredReach + 1);
        const auto& topRow = canvas.segments[0];
        EXPECT_EQ(topRow.to.x - topRow.from.x, shape == MarkerShape::Square ? 2 * kMeasuredReach + 1 : 1);
    }
}

// A dense sample: point A a thousand times, B (another curve, two pixels
// right, overlapping A) at every other one, then A unfilled and C a pixel
// right of A. Drawn once each, in the order of their last repeats: B, A, the
// unfilled A, C.
struct DenseSample {
    Sample dense, once;
};

DenseSample Dense() {
    const double px = 300.0 / 462;  // volts a pixel
    const MeasuredPoint a{0, 150, 30, true, 0}, b{-2, 150 + 2 * px, 30, true, 0};
    const MeasuredPoint hollowA{0, 150, 30, false, 0}, c{0, 150 + px, 30, true, 0};
    DenseSample s;
    for (int k = 0; k < 1000; ++k) {
        s.dense.Points.push_back(a);
        if (k % 2 == 0) s.dense.Points.push_back(b);
    }
    s.dense.Points.push_back(hollowA);
    s.dense.Points.push_back(c);
    s.once.Points = {b, a, hollowA, c};
    return s;
}

TEST(MeasuredItem, RepeatsOnOnePixelAreDrawnOnceAtTheLastOfThem) {
    PlotState state;
    state.EndV = 300;
    state.EndI = 80;
    state.VoltsPerPixel = 300.0 / 462;
    state.PixelsPerMilliamp = 224.0 / 80;
    const DenseSample s = Dense();
    RecordingCanvas canvas(462, 224);
    DrawPlotItems({std::make_shared<const MeasuredItem>(s.dense, MarkerShape::Square)}, state, canvas);
    const std::size_t rows = 2 * kMeasuredReach + 1;
    ASSERT_EQ(canvas.segments.size(), 3 * rows + 4);
    const auto centre = [&](std::size_t first) { return canvas.segments[first + kMeasuredReach].from.x + kMeasuredReach; };
    EXPECT_EQ(canvas.segments[0].colour, kMeasuredColours[1]);     // B
    EXPECT_EQ(canvas.segments[rows].colour, kMeasuredColours[0]);  // A
    EXPECT_EQ(centre(rows) - centre(0), -2);
    EXPECT_EQ(canvas.segments[2 * rows].colour, kMeasuredColours[0]);  // A unfilled: its four sides
    EXPECT_EQ(canvas.segments[2 * rows].from.x, centre(rows) - kMeasuredReach);
    EXPECT_EQ(centre(2 * rows + 4) - centre(rows), 1);  // C, a pixel right of A

    // The picture is the one every point drawn in turn makes: A over B.
    RedrawnPlot dense, once;
    dense.Draw({std::make_shared<const MeasuredItem>(s.dense, MarkerShape::Diamond)});
    once.Draw({std::make_shared<const MeasuredItem>(s.once, MarkerShape::Diamond)});
    EXPECT_EQ(dense.Image(), once.Image());
    EXPECT_EQ(dense.PixelAt(150, 0.030, 1, 0), Of(kMeasuredColours[0]));
}

// Every output draws the markers through the item: the dense sample's SVG and
// PNG are byte for byte those of each marker once.
TEST(MeasuredItem, RepeatsAreDrawnOnceInThePictures) {
    testing::EnsureGuiApplication();
    const DenseSample s = Dense();
    PictureSettings dense, once;
    dense.items = {std::make_shared<const MeasuredItem>(s.dense, MarkerShape::Square)};
    once.items = {std::make_shared<const MeasuredItem>(s.once, MarkerShape::Square)};
    EXPECT_EQ(PictureSvg(dense), PictureSvg(once));
    EXPECT_EQ(PicturePng(dense, 2), PicturePng(once, 2));
}

}  // namespace
}  // namespace platograph
