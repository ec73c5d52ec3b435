// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/stageitem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "design/summary.h"

namespace platograph {

namespace {

// Paints a stage design over the plot: the AC load line, the swing with its extremes, the Q
// crosses and a legend. StageItem::Draw picks the marks out of design_.Marks and hands them to the
// helpers, which test or clip them against view.Frame in volts and amperes and then turn them into
// pixels through view.Map. The pen is state kept by the canvas, so DrawDashed and DrawSquare draw
// with whatever pen their caller set last. SwingBeyondNote only builds text, which the legend
// shows when the swing runs past the plotted range.
PlotPoint PointOf(const StagePoint& p) { return {p.Vpk, p.Ip}; }

// The part of a-b inside the frame as dashes of `dash` pixels with `gap`
// pixels between, 1 pixel wide, with the pen's colour as set.
void DrawDashed(const PlotView& view, Canvas& canvas, const PlotPoint& a, const PlotPoint& b, int dash, int gap) {
    // Clipping comes before the conversion to pixels, so dashes are laid only along the visible
    // part, the first one starting where that part begins.
    const auto part = view.Frame.Clip(a, b);
    if (!part) return;
    const double x0 = view.Map.X(part->first.V), y0 = view.Map.Y(part->first.I);
    const double x1 = view.Map.X(part->second.V), y1 = view.Map.Y(part->second.I);
    const double length = std::hypot(x1 - x0, y1 - y0);
    // A line that shrinks to one pixel has no direction, and the divisions below would be by zero;
    // the negated test also stops on a NaN length.
    if (!(length > 0)) return;
    const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
    // Each end is rounded from its distance along the line, so rounding errors do not add up from
    // dash to dash.
    const auto at = [&](double t, double x, double u) { return static_cast<std::int32_t>(std::lround(x + u * t)); };
    // dash + gap must be above zero or the loop never ends. With dash 6, gap 4 and length 25 the
    // dashes run 0-6, 10-16 and 20-25, the last cut short by the min.
    for (double t = 0; t < length; t += dash + gap) {
        const double end = std::min(length, t + dash);
        canvas.MoveTo(at(t, x0, ux), at(t, y0, uy));
        canvas.LineTo(at(end, x0, ux), at(end, y0, uy));
    }
}

// A square outline of `reach` pixels each way around pixel (x, y), with the pen as set.
void DrawSquare(Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t reach) {
    canvas.MoveTo(x - reach, y - reach);
    canvas.LineTo(x + reach, y - reach);
    canvas.LineTo(x + reach, y + reach);
    canvas.LineTo(x - reach, y + reach);
    canvas.LineTo(x - reach, y - reach);
}

// One end of the swing, when it lies inside the frame.
void DrawSwingEnd(const PlotView& view, Canvas& canvas, const PlotPoint& p) {
    if (!view.Frame.Contains(p)) return;
    canvas.SetPen(kSwingEndColour, 2);
    DrawSquare(canvas, view.Map.X(p.V), view.Map.Y(p.I), Px(canvas, kSwingEndReach));
}

void DrawQ(const PlotView& view, Canvas& canvas, const std::vector<StageMark>& marks, const StageMark& mark) {
    const PlotFrame& frame = view.Frame;
    const PlotPoint a = PointOf(mark.A);
    if (!frame.Contains(a)) return;
    // Points on one pixel (both sections of an SRPP with equal cathode
    // resistors) share one cross and one label, "1,2".
    const auto samePixel = [&](const StageMark& other) {
        const PlotPoint b = PointOf(other.A);
        return other.Kind == MarkKind::Point && frame.Contains(b) && view.Map.X(b.V) == view.Map.X(a.V) &&
               view.Map.Y(b.I) == view.Map.Y(a.I);
    };
    // The first mark on a pixel draws for all that share it, and the later ones return. The test
    // compares addresses, so mark must be an element of marks and not a copy; being a Point inside
    // the frame, it matches itself, and the search always finds something.
    const auto first = std::find_if(marks.begin(), marks.end(), samePixel);
    if (&*first != &mark) return;
    std::string label;
    for (const StageMark& other : marks)
        if (samePixel(other)) label += (label.empty() ? "" : ",") + other.Label;
    const int x = view.Map.X(a.V), y = view.Map.Y(a.I);
    canvas.SetPen(kQPointColour, 2);
    DrawCross(view, canvas, a, kQMarkReach);
    canvas.SetFont("ariel", 9, kQPointColour);
    canvas.TextOut(x + kQMarkReach + 3, y - kQMarkReach - 12, label);
}

}  // namespace

// Takes volts and amperes and writes currents in mA; returns an empty string when both points lie
// within the limits, a value exactly on a limit included. A swing from 20 V, 0.012 A to 310 V,
// 0.001 A against 0..300 V and 0..0.010 A reports Vpk to 310 V, then Ip to 12 mA.
std::string SwingBeyondNote(const StagePoint& low, const StagePoint& high, double v0, double v1, double i0,
                            double i1) {
    // Each axis is sorted on its own, because on a falling load line the end with the lower
    // voltage has the higher current.
    const double vLow = std::min(low.Vpk, high.Vpk), vHigh = std::max(low.Vpk, high.Vpk);
    const double iLow = std::min(low.Ip, high.Ip), iHigh = std::max(low.Ip, high.Ip);
    std::vector<std::string> parts;
    if (vHigh > v1) parts.push_back("Vpk to " + FormatSignificant(vHigh, 4) + " V");
    if (vLow < v0) parts.push_back("Vpk down to " + FormatSignificant(vLow, 4) + " V");
    if (iHigh > i1) parts.push_back("Ip to " + FormatSignificant(iHigh * 1000.0, 4) + " mA");
    if (iLow < i0) parts.push_back("Ip down to " + FormatSignificant(iLow * 1000.0, 4) + " mA");
    if (parts.empty()) return {};
    std::string note = "swing leaves the plot: ";
    for (std::size_t k = 0; k < parts.size(); ++k) note += (k ? ", " : "") + parts[k];
    return note;
}

void StageItem::Draw(const PlotView& view, Canvas& canvas) const {
    const PlotFrame& frame = view.Frame;
    const StageMark* line = nullptr;
    const StageMark* swing = nullptr;
    for (const StageMark& mark : design_.Marks) {
        // The first mark of each kind wins; further lines or segments are not drawn.
        if (mark.Kind == MarkKind::Line && line == nullptr) line = &mark;
        if (mark.Kind == MarkKind::Segment && swing == nullptr) swing = &mark;
    }
    // The AC load line dashed across the plot, solid over the swing, its
    // extremes marked; the crosses last, on top.
    if (line != nullptr) {
        const PlotPoint a = PointOf(line->A);
        canvas.SetPen(kAcLineColour, 1);
        // The line is kept as a point and a slope in amperes per volt, so its currents at both
        // frame edges are worked out here. Through 200 V, 0.005 A with slope -0.0001, a frame of
        // 0..400 V gives 0.025 A and -0.015 A; DrawDashed cuts off what lies outside.
        DrawDashed(view, canvas, {frame.V0, a.I + line->Slope * (frame.V0 - a.V)},
                   {frame.V1, a.I + line->Slope * (frame.V1 - a.V)}, Px(canvas, kAcDash), Px(canvas, kAcGap));
    }
    if (swing != nullptr) {
        canvas.SetPen(kAcLineColour, 3);
        DrawSegment(view, canvas, 3, PointOf(swing->A), PointOf(swing->B));
        DrawSwingEnd(view, canvas, PointOf(swing->A));
        DrawSwingEnd(view, canvas, PointOf(swing->B));
    }
    for (const StageMark& mark : design_.Marks)
        if (mark.Kind == MarkKind::Point) DrawQ(view, canvas, design_.Marks, mark);
    // swing may be null here; the legend then ends before the note.
    if (line != nullptr) DrawLegend(view, canvas, swing);
}

void StageItem::DrawLegend(const PlotView& view, Canvas& canvas, const StageMark* swing) const {
    const std::int32_t left = Px(canvas, 6), sample = Px(canvas, 20), row = Px(canvas, 14);
    std::int32_t top = Px(canvas, 4);
    // Captures top by reference, so each top += row below also moves the text of the next entry.
    const auto words = [&](const std::string& text) {
        canvas.SetFont("ariel", 9, kLegendColour);
        canvas.TextOut(left + sample + Px(canvas, 4), top, text);
    };
    const std::int32_t middle = Px(canvas, 7);
    // The AC load line: a dash, then solid.
    canvas.SetPen(kAcLineColour, 1);
    canvas.MoveTo(left, top + middle);
    canvas.LineTo(left + Px(canvas, kAcDash), top + middle);
    canvas.SetPen(kAcLineColour, 3);
    canvas.MoveTo(left + Px(canvas, 9), top + middle - 1);
    canvas.LineTo(left + sample, top + middle - 1);
    words("AC load line");
    top += row;
    canvas.SetPen(kSwingEndColour, 2);
    DrawSquare(canvas, left + sample / 2, top + middle, Px(canvas, kSwingEndReach));
    words("swing's extremes");
    top += row;
    canvas.SetPen(kQPointColour, 2);
    const std::int32_t cx = left + sample / 2, cy = top + middle, reach = Px(canvas, kQMarkReach);
    canvas.MoveTo(cx - reach, cy - reach);
    canvas.LineTo(cx + reach, cy + reach);
    canvas.MoveTo(cx - reach, cy + reach);
    canvas.LineTo(cx + reach, cy - reach);
    words(design_.Sections.size() > 1 ? "Q of sections 1, 2" : "Q");
    if (swing == nullptr) return;
    // The plotted area itself, without the frame's margin.
    const double endV = view.State.EndV, endI = view.State.EndI / 1000.0;
    // The min and max with zero keep the limits in order for a negative End V too: -300 gives
    // -300..0, and 300 gives 0..300.
    const std::string note = SwingBeyondNote(swing->A, swing->B, std::min(0.0, endV), std::max(0.0, endV),
                                             std::min(0.0, endI), std::max(0.0, endI));
    if (note.empty()) return;
    top += row;
    canvas.SetFont("ariel", 9, kSwingEndColour);
    canvas.TextOut(left, top, note);
}

}  // namespace platograph
