// The walks that turn the plot's settings into points, in volts and amperes,
// with no pixels: the plate curves volt by volt with their stop rules, the Rk
// bias line's current walk and the end points of the load-line segment. The
// redraw maps these points to pixels and the curve-data export writes them as
// numbers, so both follow one rule. Header only, so the redraw's loops inline.
#pragma once

#include <cstdint>

#include "model/arith.h"
#include "model/curvecurrent.h"
#include "model/tubemath.h"

namespace platograph {

// The grid voltage of curve m (0, -1, -2, ...): m times Step V, in volts.
inline double CurveGridVoltage(std::int64_t m, double stepV) {
    return CheckFinite(static_cast<double>(m) * stepV);
}

// Where a plate curve stopped: its last volt and its current there.
struct CurveEnd {
    std::int32_t v = 0;  // V
    double ip = 0;       // A
};

// The family of plate curves: the 0 V curve and gridLineCount more at
// -stepV, -2·stepV, ... Each curve walks from 0 V volt by volt up to endV;
// a negative current counts as 0; the walk stops after the first point whose
// current passes 95 % of endI (mA) or whose voltage passes 95 % of endV.
// For each curve: start() before its grid voltage is worked out, point(eg, v, ip)
// per point (V, V, A), end(eg, CurveEnd) after its last point. Raises
// ArithmeticError where the model or the arithmetic fails.
template <class Start, class Point, class End>
void WalkPlateCurves(const TubeModel& model, std::int32_t gridLineCount, double stepV, std::int32_t endV,
                     std::int32_t endI, Start&& start, Point&& point, End&& end) {
    const double currentStop = 0.95 * endI;  // mA
    const double voltageStop = 0.95 * endV;  // V
    for (std::int64_t m = 0; m >= -std::int64_t{gridLineCount}; --m) {
        start();
        const double eg = CurveGridVoltage(m, stepV);
        // The terms of the model that depend only on the grid voltage, once per curve.
        const CurveCurrent current(eg, model);
        double ip = 0;
        std::int32_t v = 0;
        while (v <= endV) {
            ip = current(v);
            if (ip < 0) ip = 0;
            point(eg, v, ip);
            if (ip * 1000 > currentStop) break;
            if (v > voltageStop) break;
            v = CheckedAdd(v, 1);
        }
        end(eg, CurveEnd{v, ip});
    }
}

// The current of the Rk bias line, asked for volt by volt in rising order from
// 0 V: for each volt the current walks up in 0.01 mA steps from where it stood
// at the previous volt until the plate-to-cathode voltage at which the tube
// draws it, plus its drop across Rk, reaches that volt, or until it reaches End I.
class BiasLineSearch {
public:
    BiasLineSearch(const TubeModel& model, double rk, std::int32_t endIMilliamps)
        : model_(model), rk_(rk), limit_(endIMilliamps / 1000.0) {}

    // Current in amperes at the plate-supply voltage `volts`.
    double CurrentAt(double volts) {
        for (;;) {
            const double drop = CheckFinite(rk_ * ip_);
            const double total = CheckFinite(PlateVoltage(-drop, ip_, model_) + drop);
            heldAtEndI_ = volts > total;
            if (!(heldAtEndI_ && ip_ < limit_)) return ip_;
            ip_ += 1e-5;
        }
    }
    // Whether the last current is End I short of the line: there the line has
    // left the plot through its top edge, and the plot draws along that edge.
    bool HeldAtEndI() const { return heldAtEndI_; }

private:
    TubeModel model_;
    double rk_;     // ohm
    double limit_;  // A, End I
    double ip_ = 0; // A
    bool heldAtEndI_ = false;
};

// The bias line at 0, 1, ... endV volts: point(volts, ip, onLine) with ip in
// amperes; onLine is false where the current is held at End I, short of the
// line (BiasLineSearch::HeldAtEndI).
template <class Point>
void WalkBiasLine(const TubeModel& model, double rk, std::int32_t endV, std::int32_t endI, Point&& point) {
    BiasLineSearch search(model, rk, endI);
    for (std::int64_t v = 0; v <= endV; ++v) {
        const double volts = static_cast<double>(v);
        const double ip = search.CurrentAt(volts);
        point(volts, ip, !search.HeldAtEndI());
    }
}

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
