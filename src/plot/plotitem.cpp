// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/plotitem.h"

#include <cstdlib>

namespace platograph {

void DrawPlotItems(const PlotItems& items, const PlotState& state, Canvas& canvas) {
    if (items.empty()) return;
    const PlotView view{state, PixelMap(state, canvas.Height()), PlotFrame::Of(state)};
    for (const auto& item : items)
        if (item) item->Draw(view, canvas);
}

void DrawSegment(const PlotView& view, Canvas& canvas, int width, const PlotPoint& a, const PlotPoint& b) {
    // Clipping comes before the mapping, in volts and amperes, so only the ends of the part that
    // shows are rounded to pixels.
    const auto part = view.Frame.Clip(a, b);
    if (!part) return;
    std::int32_t x0 = view.Map.X(part->first.V), y0 = view.Map.Y(part->first.I);
    std::int32_t x1 = view.Map.X(part->second.V), y1 = view.Map.Y(part->second.I);
    // Differences are taken in 64 bits because two 32-bit coordinates can lie too far apart for
    // 32; a tie counts as flat.
    const bool flat = std::abs(std::int64_t{x1} - x0) >= std::abs(std::int64_t{y1} - y0);
    // Widths 1 and 2 give no shift, 3 and 4 give one pixel.
    const std::int32_t shift = (width - 1) / 2;
    (flat ? y0 : x0) -= shift;
    (flat ? y1 : x1) -= shift;
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
    // LineTo leaves out its end pixel, so one more pixel along the longer axis paints (x1, y1),
    // even when both ends share a pixel.
    canvas.LineTo(x1 + (flat ? 1 : 0), y1 + (flat ? 0 : 1));
}

bool DrawCross(const PlotView& view, Canvas& canvas, const PlotPoint& p, std::int32_t reach) {
    // Only the centre is tested; arms near an edge may cross the frame.
    if (!view.Frame.Contains(p)) return false;
    const std::int32_t x = view.Map.X(p.V), y = view.Map.Y(p.I);
    canvas.MoveTo(x - reach, y - reach);
    canvas.LineTo(x + reach, y + reach);
    canvas.MoveTo(x - reach, y + reach);
    canvas.LineTo(x + reach, y - reach);
    return true;
}

}  // namespace platograph
