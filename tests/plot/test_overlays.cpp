// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay table: each row is its own overlay (switch, option, toggle),
// its glyph fits the toolbar's 16 x 16 pixels, and switching a row on alone
// draws something over the plain plot.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "plot/overlays.h"
#include "plot/rastercanvas.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/guiapp.h"

namespace platograph {
namespace {

TEST(OverlayTable, EveryRowIsItsOwnOverlay) {
    std::vector<bool Overlays::*> switches;
    std::set<std::string> options, names;
    for (const OverlayRow& row : OverlayRows()) {
        EXPECT_EQ(std::find(switches.begin(), switches.end(), row.on), switches.end()) << row.option;
        switches.push_back(row.on);
        EXPECT_TRUE(options.insert(row.option).second) << row.option;
        EXPECT_TRUE(names.insert(row.toggle.objectName).second) << row.option;
        EXPECT_NE(row.make, nullptr) << row.option;
        EXPECT_GE(row.glyph.size(), 2u) << row.option;
        for (const GlyphPoint& p : row.glyph) {
            EXPECT_TRUE(p.x >= 0 && p.x < 16 && p.y >= 0 && p.y < 16) << row.option;
        }
    }
    EXPECT_EQ(OverlayDrawingOrder().size(), OverlayRows().size());
}

TEST(OverlayTable, EachRowAloneDrawsOverThePlainPlot) {
    testing::EnsureGuiApplication();
    const auto draw = [](const Overlays& overlays) {
        PlotState state;
        testing::FakeEntryBoxes boxes;
        testing::FakeAxisLabels labels;
        RasterCanvas canvas(462, 224);
        EXPECT_TRUE(Redraw(state, boxes, labels, canvas, overlays));
        return canvas.Image().copy();
    };
    const QImage plain = draw(Overlays{});
    for (const OverlayRow& row : OverlayRows()) {
        Overlays one;
        one.*row.on = true;
        EXPECT_NE(draw(one), plain) << row.option;
    }
}

}  // namespace
}  // namespace platograph
