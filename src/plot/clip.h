// Cutting a straight segment to an axis-aligned rectangle (Liang and Barsky),
// shared by the painter canvas (pixels) and the stage designer's marks (volts
// and amperes).
#pragma once

#include <algorithm>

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

}  // namespace platograph
