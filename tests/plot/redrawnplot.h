// SPDX-License-Identifier: GPL-3.0-or-later
// The plot items' tests share this: a real redraw on a raster canvas (the
// window's defaults, or the given entry texts and overlays), the picture
// before any item, the items drawn over it, and its pixels in the plot's
// volts and amperes.
#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "plot/pixelmap.h"
#include "plot/plotitem.h"
#include "plot/rastercanvas.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/guiapp.h"

namespace platograph {

// A colour as the canvas's image holds it, without its alpha.
inline QRgb Of(Rgb c) { return qRgb(c.r, c.g, c.b) & 0xffffff; }

struct RedrawnPlot {
    PlotState state;
    RasterCanvas canvas{462, 224};
    QImage plain;  // the redraw before any item

    explicit RedrawnPlot(const testing::FakeEntryBoxes& boxes = {}, const Overlays& overlays = {}) {
        testing::EnsureGuiApplication();
        testing::FakeEntryBoxes entries = boxes;
        testing::FakeAxisLabels labels;
        platograph::Redraw(state, entries, labels, canvas, overlays);
        plain = canvas.Image().copy();
    }

    void Draw(const PlotItems& items) { DrawPlotItems(items, state, canvas); }

    const QImage& Image() const { return canvas.Image(); }
    QRgb Pixel(int x, int y) const { return canvas.Image().pixel(x, y) & 0xffffff; }
    // The pixel dx, dy away from plate voltage v (V) and current i (A).
    QRgb PixelAt(double v, double i, int dx = 0, int dy = 0) const {
        const PixelMap map = Map();
        return Pixel(map.X(v) + dx, map.Y(i) + dy);
    }
    PixelMap Map() const { return PixelMap(state, canvas.Height()); }
};

}  // namespace platograph
