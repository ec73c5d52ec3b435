// Measured points over a real redraw: a filled marker centred on each
// trustworthy point in the grid voltage's colour, a hollow one for a point that
// is not, nothing for points off the plot; the second sample's diamonds.
#include <gtest/gtest.h>

#include <memory>

#include "plot/measureditem.h"
#include "redrawnplot.h"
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

}  // namespace
}  // namespace platograph
