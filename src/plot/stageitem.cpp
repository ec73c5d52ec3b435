#include "plot/stageitem.h"

namespace platograph {

void StageItem::Draw(const PlotView& view, Canvas& canvas) const {
    const PlotFrame& frame = view.frame;
    const PlotPoint q{design_.Q.Vpk, design_.Q.Iq};
    const auto point = [](const StagePoint& p) { return PlotPoint{p.Vpk, p.Ip}; };

    // The AC load line across the whole frame, from its left edge to its right.
    canvas.SetPen(kAcLineColour, 1);
    const double slope = design_.AcLine.Slope;  // A/V, below 0
    DrawSegment(view, canvas, 1, {frame.v0, q.I + slope * (frame.v0 - q.V)}, {frame.v1, q.I + slope * (frame.v1 - q.V)});

    // The swing of the drive along it.
    canvas.SetPen(kSwingColour, 3);
    DrawSegment(view, canvas, 3, point(design_.SwingLow), point(design_.SwingHigh));

    // Q: a cross, and its letter up and to the right.
    if (!frame.Contains(q)) return;
    canvas.SetPen(kQPointColour, 2);
    DrawCross(view, canvas, q, kQMarkReach);
    canvas.SetFont("ariel", 9, kQPointColour);
    canvas.TextOut(view.map.X(q.V) + kQMarkReach + 3, view.map.Y(q.I) - kQMarkReach - 12, "Q");
}

}  // namespace platograph
