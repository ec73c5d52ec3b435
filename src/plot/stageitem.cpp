// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/stageitem.h"

#include <algorithm>
#include <string>

namespace platograph {

void StageItem::Draw(const PlotView& view, Canvas& canvas) const {
    const PlotFrame& frame = view.Frame;
    const auto point = [](const StagePoint& p) { return PlotPoint{p.Vpk, p.Ip}; };
    // The lines first, the swing over them, the points last, on top.
    for (const MarkKind kind : {MarkKind::Line, MarkKind::Segment, MarkKind::Point})
        for (const StageMark& mark : design_.Marks) {
            if (mark.Kind != kind) continue;
            const PlotPoint a = point(mark.A);
            switch (mark.Kind) {
                case MarkKind::Line:  // across the whole frame, from its left edge to its right
                    canvas.SetPen(kAcLineColour, 1);
                    DrawSegment(view, canvas, 1, {frame.V0, a.I + mark.Slope * (frame.V0 - a.V)},
                                {frame.V1, a.I + mark.Slope * (frame.V1 - a.V)});
                    break;
                case MarkKind::Segment:
                    canvas.SetPen(kSwingColour, 3);
                    DrawSegment(view, canvas, 3, a, point(mark.B));
                    break;
                case MarkKind::Point: {  // a cross, and its label up and to the right
                    if (!frame.Contains(a)) break;
                    // Points on one pixel (both sections of an SRPP with equal
                    // cathode resistors) share one cross and one label, "1,2".
                    const auto samePixel = [&](const StageMark& other) {
                        const PlotPoint b = point(other.A);
                        return other.Kind == MarkKind::Point && frame.Contains(b) &&
                               view.Map.X(b.V) == view.Map.X(a.V) && view.Map.Y(b.I) == view.Map.Y(a.I);
                    };
                    const auto first = std::find_if(design_.Marks.begin(), design_.Marks.end(), samePixel);
                    if (&*first != &mark) break;
                    std::string label;
                    for (const StageMark& other : design_.Marks)
                        if (samePixel(other)) label += (label.empty() ? "" : ",") + other.Label;
                    const int x = view.Map.X(a.V), y = view.Map.Y(a.I);
                    canvas.SetPen(kQPointColour, 2);
                    DrawCross(view, canvas, a, kQMarkReach);
                    canvas.SetFont("ariel", 9, kQPointColour);
                    canvas.TextOut(x + kQMarkReach + 3, y - kQMarkReach - 12, label);
                    break;
                }
            }
        }
}

}  // namespace platograph
