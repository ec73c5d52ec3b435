#include "plot/stageitem.h"

namespace platograph {

void StageItem::Draw(const PlotView& view, Canvas& canvas) const {
    const PlotFrame& frame = view.frame;
    const auto point = [](const StagePoint& p) { return PlotPoint{p.Vpk, p.Ip}; };
    // The design's marks in their order: the lines first, then the points on top.
    for (const StageMark& mark : design_.Marks) {
        if (mark.Kind == MarkKind::Line) {
            // Across the whole frame, from its left edge to its right.
            const PlotPoint a = point(mark.A);
            canvas.SetPen(kAcLineColour, 1);
            DrawSegment(view, canvas, 1, {frame.v0, a.I + mark.Slope * (frame.v0 - a.V)},
                        {frame.v1, a.I + mark.Slope * (frame.v1 - a.V)});
        } else if (mark.Kind == MarkKind::Segment) {
            canvas.SetPen(kSwingColour, 3);
            DrawSegment(view, canvas, 3, point(mark.A), point(mark.B));
        }
    }
    for (const StageMark& mark : design_.Marks) {
        const PlotPoint q = point(mark.A);
        if (mark.Kind != MarkKind::Point || !frame.Contains(q)) continue;
        // A cross, and its label up and to the right.
        canvas.SetPen(kQPointColour, 2);
        DrawCross(view, canvas, q, kQMarkReach);
        canvas.SetFont("ariel", 9, kQPointColour);
        canvas.TextOut(view.map.X(q.V) + kQMarkReach + 3, view.map.Y(q.I) - kQMarkReach - 12, mark.Label);
    }
}

}  // namespace platograph
