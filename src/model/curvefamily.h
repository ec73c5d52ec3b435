// SPDX-License-Identifier: GPL-3.0-or-later
// The points of the family of plate curves, worked out before anything is
// drawn: every curve in blocks of volts on the work pool, the diode term read
// from the shared table, each point exactly what the volt-by-volt walk gives
// (the same doubles, the same stop, the same fault at the same volt). Replay
// then hands the points out in the walk's order on one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/arith.h"
#include "model/curvecurrent.h"
#include "model/diodepowers.h"
#include "model/tubemath.h"

namespace platograph {

// Where a plate curve stopped: its last volt and its current there.
struct CurveEnd {
    std::int32_t v = 0;  // V
    double ip = 0;       // A
};

// The grid voltage of curve m (0, -1, -2, ...): m times Step V, in volts.
inline double CurveGridVoltage(std::int64_t m, double stepV) {
    return CheckFinite(static_cast<double>(m) * stepV);
}

class PlateCurveFamily {
public:
    // The 0 V curve and gridLineCount more at -stepV, -2·stepV, ...; each from
    // 0 V volt by volt up to endV, a negative current counting as 0, stopping
    // after the first point whose current passes 95 % of endI (mA) or whose
    // voltage passes 95 % of endV. Nothing is evaluated yet.
    PlateCurveFamily(const TubeModel& model, std::int32_t gridLineCount, double stepV, std::int32_t endV,
                     std::int32_t endI);

    // The work in tasks: RunTask(i) for every i below Tasks(), in any order and
    // on any threads (each i once), then Finish() on one thread.
    std::size_t Tasks() const { return tasks_; }
    double Powers() const { return powers_; }  // estimated cost in calls of pow
    void RunTask(std::size_t i);
    void Finish();

    // Computes everything on the shared work pool (or inline when small).
    void Compute();

    // Called by the task that worked out points [first, end) of curve `curve`
    // (ip: that curve's currents by volt), on the task's thread: the redraw
    // maps them to pixels there. Points past the curve's stop may be handed
    // out too (a block worked out before the stop was known); Replay never
    // hands them out.
    using BlockHook = std::function<void(std::size_t curve, std::int32_t first, std::int32_t end, const double* ip)>;
    void SetBlockHook(BlockHook hook) { hook_ = std::move(hook); }
    std::size_t Curves() const { return curves_.size(); }
    std::int32_t LastVolt() const { return lastVolt_; }  // the last volt any curve can reach, -1 for none

    // For each curve in order: start() before its grid voltage is worked out,
    // point(eg, v, ip) per point (V, V, A), end(eg, CurveEnd) after its last
    // point; the ArithmeticError of the walk is raised where the walk raised it.
    template <class Start, class Point, class End>
    void Replay(Start&& start, Point&& point, End&& end) const {
        ReplayCurves(start,
                     [&](std::size_t curve, std::span<const double> ip) {
                         for (std::size_t v = 0; v < ip.size(); ++v)
                             point(curves_[curve].eg, static_cast<std::int32_t>(v), ip[v]);
                     },
                     end);
    }
    // As Replay, with each curve's points handed out at once: points(curve,
    // ip) with the curve's index and its currents by volt from 0 V (A).
    template <class Start, class Points, class End>
    void ReplayCurves(Start&& start, Points&& points, End&& end) const {
        for (std::size_t i = 0; i < curves_.size(); ++i) {
            const Curve& c = curves_[i];
            start();
            if (c.gridFault) throw ArithmeticError(c.fault);
            points(i, std::span<const double>(c.ip.data(), c.points));
            if (!c.fault.empty()) throw ArithmeticError(c.fault);
            end(c.eg, c.end);
        }
    }

private:
    std::size_t BlocksLikelyNeeded(double stepV) const;

    struct Curve {
        double eg = 0;            // V
        bool gridFault = false;   // the grid voltage itself failed
        std::string fault;        // raised after `points` points (empty: none)
        std::unique_ptr<CurveCurrent> current;  // the grid-voltage terms, copied per task
        std::vector<double> ip;   // A per volt, filled by the tasks
        std::vector<std::int32_t> blockStop;      // per block: the volt the walk stops at, or -1
        std::vector<std::string> blockFault;      // per block: the fault at blockStop, if any
        std::unique_ptr<std::atomic<std::int32_t>> stop;  // the lowest stop found so far
        std::size_t points = 0;   // points drawn
        CurveEnd end;
    };

    const TubeModel& model_;
    std::int32_t endV_;
    double currentStop_;  // mA
    double voltageStop_;  // V
    std::int32_t lastVolt_ = -1;  // the last volt any curve can reach
    std::size_t blocks_ = 0;
    std::size_t postedBlocks_ = 0;  // the blocks given out as tasks; Finish walks on past them
    std::size_t tasks_ = 0;
    double powers_ = 0;
    std::shared_ptr<const DiodePowerTable> diode_;
    std::vector<Curve> curves_;
    BlockHook hook_;
};

}  // namespace platograph
