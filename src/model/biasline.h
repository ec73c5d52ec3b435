// SPDX-License-Identifier: GPL-3.0-or-later
// The Rk bias line: for each plate-supply volt 0, 1, ... End V the current at
// which the plate-to-cathode voltage the tube needs for it, plus its drop
// across Rk, reaches that volt. The walk (BiasLineSearch) defines it: the
// current walks up in 0.01 mA steps from where it stood at the previous volt.
// BiasLine gives exactly the walk's currents and faults with far fewer model
// calls where the walk's test is proven monotonic along the steps, and in
// ranges of volts that the work pool can share.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/arith.h"
#include "model/tubemath.h"

namespace platograph {

// The walk itself, asked for volt by volt in rising order from 0 V: for each
// volt the current walks up in 0.01 mA steps from where it stood at the
// previous volt until the plate-to-cathode voltage at which the tube draws it,
// plus its drop across Rk, reaches that volt, or until it reaches End I.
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

// The walk's step sequence: current k is current k - 1 plus 0.01 mA in
// floating point, from 0 A, as far as the searched range needs (up to
// kBiasSearchMaxEndI and one step beyond). Made once, read by every redraw.
const std::vector<double>& BiasLineSteps();
inline constexpr std::int32_t kBiasSearchMaxEndI = 1200;  // mA

// Whether BiasLine may search instead of walking: the default model's
// constants, 0 <= Rk < infinity, End I at most kBiasSearchMaxEndI. There the
// walk's sum (plate-to-cathode voltage plus drop) rises strictly from step to
// step and the steps that fail (only overflows, at drops near 1800 V) all lie
// beyond the last that does not: see biasline.cpp and tests/model/test_biasline.cpp.
bool BiasLineSearchIsExact(const TubeModel& model, double rk, std::int32_t endIMilliamps);

class BiasLine {
public:
    // The bias line at 0, 1, ... endV volts. Nothing is evaluated yet.
    BiasLine(const TubeModel& model, double rk, std::int32_t endV, std::int32_t endI);

    // The work in tasks, as PlateCurveFamily: RunTask(i) for each i below
    // Tasks() on any threads, then Finish() on one.
    std::size_t Tasks() const { return ranges_; }
    double Powers() const;  // estimated cost in calls of pow
    void RunTask(std::size_t i);
    void Finish();
    void Compute();  // everything, on the shared work pool or inline when small

    // point(volts, ip, onLine) for each volt from 0 in order (V, A; onLine as
    // !BiasLineSearch::HeldAtEndI()); raises the walk's ArithmeticError where
    // the walk raised it.
    template <class Point>
    void Replay(Point&& point) const {
        ReplayAll([&](std::span<const double> ip) {
            for (std::size_t v = 0; v < ip.size(); ++v) point(static_cast<double>(v), ip[v], onLine_[v] != 0);
        });
    }
    // As Replay, with the points handed out at once: points(ip), ip the
    // currents by volt from 0 V (A); then the walk's fault, if any.
    template <class Points>
    void ReplayAll(Points&& points) const {
        points(std::span<const double>(ip_));
        if (!fault_.empty()) throw ArithmeticError(fault_);
    }

    // Called by the task that worked out volts [first, end) (ip: the currents
    // by volt from 0 V), on the task's thread: the redraw maps them to pixels
    // there. Replay hands out exactly the volts the hook was given.
    using RangeHook = std::function<void(std::int32_t first, std::int32_t end, const double* ip)>;
    void SetRangeHook(RangeHook hook) { hook_ = std::move(hook); }

    // Calls of PlateVoltage the last Compute made (for the tests and benchmarks).
    long Evaluations() const { return evaluations_; }

private:
    void Walk();
    void Search(std::int32_t first, std::int32_t last, std::size_t range);

    TubeModel model_;
    double rk_;
    std::int32_t endV_;
    std::int32_t endI_;
    bool search_ = false;
    std::size_t ranges_ = 0;
    std::size_t limitStep_ = 0;  // the first step whose current reaches End I
    std::vector<double> ip_;     // A per volt
    std::vector<unsigned char> onLine_;  // per volt: 1 where the current is on the line
    std::vector<std::int32_t> rangeFaultVolt_;  // per range: the first volt that faults, or -1
    std::vector<std::string> rangeFault_;
    std::vector<long> rangeEvaluations_;
    std::string fault_;          // raised after ip_.size() points (empty: none)
    RangeHook hook_;
    long evaluations_ = 0;
};

}  // namespace platograph
