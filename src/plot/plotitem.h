// SPDX-License-Identifier: GPL-3.0-or-later
// Items on the plot: whatever is drawn beyond the plot's own picture (the
// stage designer's marks, measured points, further stages) is a list of
// items, each drawing itself through the redraw's pixel mapping onto the
// canvas after everything else, in the order of the list. The window, the
// command and every export carry the same list. A new kind of item is one
// new file: a class derived from PlotItem.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plot/canvas.h"
#include "plot/clip.h"
#include "plot/pixelmap.h"
#include "plot/plotstate.h"

namespace platograph {

// What an item is given to draw with: the settings and scale factors of the
// redraw just done, its pixel mapping and the frame to clip to.
struct PlotView {
    const PlotState& State;
    PixelMap Map;
    PlotFrame Frame;
};

class PlotItem {
public:
    virtual ~PlotItem() = default;
    // Draws the item over the plot. Raises ArithmeticError only when the
    // redraw's own scale factors are unusable.
    virtual void Draw(const PlotView& view, Canvas& canvas) const = 0;
};

// Shared and immutable, so a list is cheap to copy into a picture's settings.
using PlotItems = std::vector<std::shared_ptr<const PlotItem>>;

// Draws the items in order with the scale factors of the redraw just done
// (state) onto canvas; empty entries are skipped.
void DrawPlotItems(const PlotItems& items, const PlotState& state, Canvas& canvas);

// Drawing helpers for items, in the curves' frame.

// The part of a-b inside the frame with the pen as set, its end pixel
// included. A pen `width` pixels wide thickens a line down (a flat one) or to
// the right (a steep one): moved up or left by half of that, it lies centred
// on the line.
void DrawSegment(const PlotView& view, Canvas& canvas, int width, const PlotPoint& a, const PlotPoint& b);

// A diagonal cross at p reaching `reach` pixels each way, with the pen as set;
// nothing when p lies outside the frame. Returns whether it was drawn.
bool DrawCross(const PlotView& view, Canvas& canvas, const PlotPoint& p, std::int32_t reach);

}  // namespace platograph
