// SPDX-License-Identifier: GPL-3.0-or-later
// The walks that turn the plot's settings into points, in volts and amperes,
// with no pixels: the plate curves volt by volt with their stop rules, the Rk
// bias line's current walk and the end points of the load-line segment. The
// redraw maps these points to pixels and the curve-data export writes them as
// numbers, so both follow one rule.
#pragma once

#include <cstdint>

#include "model/arith.h"
#include "model/biasline.h"
#include "model/curvefamily.h"
#include "model/tubemath.h"
#include "parallel/workpool.h"

namespace platograph {

// The family of plate curves: the 0 V curve and gridLineCount more at
// -stepV, -2·stepV, ... Each curve walks from 0 V volt by volt up to endV;
// a negative current counts as 0; the walk stops after the first point whose
// current passes 95 % of endI (mA) or whose voltage passes 95 % of endV.
// For each curve: start() before its grid voltage is worked out, point(eg, v, ip)
// per point (V, V, A), end(eg, CurveEnd) after its last point. Raises
// ArithmeticError where the model or the arithmetic fails. The points are
// worked out first (on the work pool when there are many), then handed out in order.
template <class Start, class Point, class End>
void WalkPlateCurves(const TubeModel& model, std::int32_t gridLineCount, double stepV, std::int32_t endV,
                     std::int32_t endI, Start&& start, Point&& point, End&& end) {
    PlateCurveFamily family(model, gridLineCount, stepV, endV, endI);
    family.Compute();
    family.Replay(start, point, end);
}

// The bias line at 0, 1, ... endV volts: point(volts, ip, onLine) with ip in
// amperes, the currents of BiasLineSearch; onLine is false where the current
// is held at End I, short of the line (BiasLineSearch::HeldAtEndI).
template <class Point>
void WalkBiasLine(const TubeModel& model, double rk, std::int32_t endV, std::int32_t endI, Point&& point) {
    BiasLine line(model, rk, endV, endI);
    line.Compute();
    line.Replay(point);
}

// The bias line (when there is one) and the curve family worked out in one
// job of the work pool (inline when the work is small), before either is
// drawn; meanwhile() (drawing what needs neither) runs on the calling thread
// while the workers start, or after the job when it stays inline.
template <class Meanwhile>
void ComputePlotPoints(BiasLine* bias, PlateCurveFamily& family, Meanwhile&& meanwhile) {
    const std::size_t biasTasks = bias ? bias->Tasks() : 0;
    const double powers = family.Powers() + (bias ? bias->Powers() : 0.0);
    WorkPool::Shared().RunSizedAlongside(
        biasTasks + family.Tasks(), powers,
        [&](std::size_t i) {
            if (i < biasTasks)
                bias->RunTask(i);
            else
                family.RunTask(i - biasTasks);
        },
        meanwhile);
    if (bias) bias->Finish();
    family.Finish();
}
inline void ComputePlotPoints(BiasLine* bias, PlateCurveFamily& family) { ComputePlotPoints(bias, family, [] {}); }

// The drawn segment of the load line: from where it enters the plot to B+ at
// 0 mA. It enters through the left edge at the short-circuit current B+/Ra
// when that lies below End I, otherwise through the top edge where the current
// equals End I.
struct LoadLineEnds {
    bool throughTop = false;  // enters through the top edge, not the left one
    double enterV = 0;        // V, where it enters (0 through the left edge)
    double enterA = 0;        // A, B+/Ra through the left edge; unused through the top
    double enterMa = 0;       // mA, where it enters: B+/Ra·1000, or End I through the top
    double endV = 0;          // V, B+, where the current is 0
};

// Raises ArithmeticError for Ra = 0 and other faults, as the redraw does.
inline LoadLineEnds LoadLineSegment(double bplus, double ra, std::int32_t endI) {
    LoadLineEnds ends;
    const double shortCircuit = CheckedDivide(bplus, ra);  // A
    if (endI / 1000.0 > shortCircuit) {
        ends.enterA = shortCircuit;
        ends.enterMa = shortCircuit * 1000;
    } else {
        const double drop = CheckFinite(CheckFinite(endI * ra) / 1000);
        ends.throughTop = true;
        ends.enterV = CheckFinite(bplus - drop);
        ends.enterMa = static_cast<double>(endI);
    }
    ends.endV = bplus;
    return ends;
}

}  // namespace platograph
