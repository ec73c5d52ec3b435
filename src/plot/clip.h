// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting straight segments to rectangles (Liang and Barsky), shared by the
// painter canvas (pixels) and the plot's items (volts and amperes): the plot's
// frame in the curves' units and the part of a segment inside it.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "plot/plotstate.h"

namespace platograph {

// The part of the segment (x0, y0)-(x1, y1) inside [left, right] x [top, bottom]:
// false when none of it is; otherwise t0 <= t1 are the parameters (0 at the
// first end, 1 at the second) of the part's ends along the segment.
inline bool ClipParameters(double x0, double y0, double x1, double y1, double left, double top, double right,
                           double bottom, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;  // parallel to this edge and outside it
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    return true;
}

// A point of the curves' frame: plate-to-cathode volts across, plate current up.
struct PlotPoint {
    double V = 0;  // volts
    double I = 0;  // amperes
};

// The plot's window onto the curves' frame, a little larger than the plot so
// that clipped lines still leave it at its edge.
struct PlotFrame {
    double V0 = 0, V1 = 0;  // volts, left and right
    double I0 = 0, I1 = 0;  // amperes, bottom and top

    // The frame of the redraw's settings (End V, End I), padded by 1 % each way.
    static PlotFrame Of(const PlotState& state) {
        const double endV = state.EndV, endI = state.EndI / 1000.0;
        const double padV = std::fabs(endV) * 0.01, padI = std::fabs(endI) * 0.01;
        return {std::min(0.0, endV) - padV, std::max(0.0, endV) + padV, std::min(0.0, endI) - padI,
                std::max(0.0, endI) + padI};
    }

    bool Contains(const PlotPoint& p) const { return p.V >= V0 && p.V <= V1 && p.I >= I0 && p.I <= I1; }

    // The part of the segment a-b inside the frame, or none (also for a
    // segment whose ends are no finite numbers).
    std::optional<std::pair<PlotPoint, PlotPoint>> Clip(const PlotPoint& a, const PlotPoint& b) const {
        for (double c : {a.V, a.I, b.V, b.I})
            if (!std::isfinite(c)) return std::nullopt;
        const double dv = b.V - a.V, di = b.I - a.I;
        if (!std::isfinite(dv) || !std::isfinite(di)) return std::nullopt;
        double t0 = 0, t1 = 1;
        if (!ClipParameters(a.V, a.I, b.V, b.I, V0, I0, V1, I1, t0, t1)) return std::nullopt;
        return std::pair{PlotPoint{a.V + t0 * dv, a.I + t0 * di}, PlotPoint{a.V + t1 * dv, a.I + t1 * di}};
    }
};

}  // namespace platograph
