#include "plot/stageoverlay.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "plot/clip.h"
#include "plot/pixelmap.h"

namespace platograph {

namespace {

// The plot's window onto the curves' frame, a little larger than the plot so
// that clipped lines still leave it at its edge.
struct Frame {
    double v0, v1;  // volts
    double i0, i1;  // amperes
};

Frame PlotFrame(const PlotState& state) {
    const double endV = state.EndV, endI = state.EndI / 1000.0;
    const double padV = std::fabs(endV) * 0.01, padI = std::fabs(endI) * 0.01;
    return {std::min(0.0, endV) - padV, std::max(0.0, endV) + padV, std::min(0.0, endI) - padI,
            std::max(0.0, endI) + padI};
}

bool Inside(const Frame& f, const StagePoint& p) {
    return p.Vpk >= f.v0 && p.Vpk <= f.v1 && p.Ip >= f.i0 && p.Ip <= f.i1;
}

// The part of the segment a-b inside the frame (Liang-Barsky), or none.
std::optional<std::pair<StagePoint, StagePoint>> Clip(const Frame& f, StagePoint a, StagePoint b) {
    for (double c : {a.Vpk, a.Ip, b.Vpk, b.Ip})
        if (!std::isfinite(c)) return std::nullopt;
    const double dv = b.Vpk - a.Vpk, di = b.Ip - a.Ip;
    if (!std::isfinite(dv) || !std::isfinite(di)) return std::nullopt;
    double t0 = 0, t1 = 1;
    if (!ClipParameters(a.Vpk, a.Ip, b.Vpk, b.Ip, f.v0, f.i0, f.v1, f.i1, t0, t1)) return std::nullopt;
    return std::pair{StagePoint{a.Vpk + t0 * dv, a.Ip + t0 * di}, StagePoint{a.Vpk + t1 * dv, a.Ip + t1 * di}};
}

// The part of a-b inside the frame, its end pixel included. A pen `width`
// pixels wide thickens a line down (a flat one) or to the right (a steep one):
// moved up or left by half of that, it lies centred on the line.
void Segment(const Frame& f, const PixelMap& map, Canvas& canvas, int width, const StagePoint& a,
             const StagePoint& b) {
    const auto part = Clip(f, a, b);
    if (!part) return;
    std::int32_t x0 = map.X(part->first.Vpk), y0 = map.Y(part->first.Ip);
    std::int32_t x1 = map.X(part->second.Vpk), y1 = map.Y(part->second.Ip);
    const bool flat = std::abs(std::int64_t{x1} - x0) >= std::abs(std::int64_t{y1} - y0);
    const std::int32_t shift = (width - 1) / 2;
    (flat ? y0 : x0) -= shift;
    (flat ? y1 : x1) -= shift;
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
    canvas.LineTo(x1 + (flat ? 1 : 0), y1 + (flat ? 0 : 1));
}

}  // namespace

void DrawStageOverlay(const PlotState& state, const StageDesign& design, Canvas& canvas) {
    const PixelMap map(state, canvas.Height());
    const Frame frame = PlotFrame(state);
    const StagePoint q{design.Q.Vpk, design.Q.Iq};

    // The AC load line across the whole frame, from its left edge to its right.
    canvas.SetPen(kAcLineColour, 1);
    const double slope = design.AcLine.Slope;  // A/V, below 0
    Segment(frame, map, canvas, 1, {frame.v0, q.Ip + slope * (frame.v0 - q.Vpk)},
            {frame.v1, q.Ip + slope * (frame.v1 - q.Vpk)});

    // The swing of the drive along it.
    canvas.SetPen(kSwingColour, 3);
    Segment(frame, map, canvas, 3, design.SwingLow, design.SwingHigh);

    // Q: a cross, and its letter up and to the right.
    if (!Inside(frame, q)) return;
    const std::int32_t x = map.X(q.Vpk), y = map.Y(q.Ip);
    constexpr std::int32_t r = kQMarkReach;
    canvas.SetPen(kQPointColour, 2);
    canvas.MoveTo(x - r, y - r);
    canvas.LineTo(x + r, y + r);
    canvas.MoveTo(x - r, y + r);
    canvas.LineTo(x + r, y - r);
    canvas.SetFont("ariel", 9, kQPointColour);
    canvas.TextOut(x + r + 3, y - r - 12, "Q");
}

}  // namespace platograph
