// SPDX-License-Identifier: GPL-3.0-or-later
// What a circuit of the stage designer gives the shared machinery: a solved
// circuit (its DC operating point, small-signal figures, node values) and its
// large-signal solution per sample, in one unknown X of its own choosing that
// rises with the input section's current. The grid clips as a real grid
// does: every position's current is taken at min(Vgk, 0), so past the point
// where the input would lift a grid above its cathode the grid-to-cathode
// voltage stays at 0 V; on the other side the current stops at cut-off.
// Also the safeguarded root finder the circuits use for every unknown.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "design/rootfind.h"
#include "model/curvecurrent.h"
#include "design/stage.h"

namespace platograph {

// One triode position in a sample of the large signal.
struct PositionState {
    double Ip = 0;   // the position's current as the tube carries it at these voltages, A
    double Vgk = 0;  // grid to cathode as the circuit would set it (above 0: the grid is held at 0 V), V
    double Vpk = 0;  // plate to cathode, V
    double Vk = 0;   // cathode to ground, V
};

// The circuit's state at one input: its unknown and its output.
struct SampleState {
    double X = 0;    // the circuit's unknown (rises with the input section's current)
    double Out = 0;  // the output voltage less its value at Q, V
};

class CircuitSolution {
public:
    CircuitSolution(const StageSettings& settings, const Tube& tube);
    virtual ~CircuitSolution() = default;

    // The large-signal solution at input v (volts added to the input grid's
    // DC voltage), near a guess of X whose error is about `width`. Model
    // faults leave as ArithmeticError (DesignStage turns them into messages),
    // as they do from the circuit's constructor.
    virtual SampleState Solve(double v, double guess, double width) const = 0;
    // Every position's state at input v and its solution s, input section first.
    virtual void Positions(double v, const SampleState& s, PositionState* out) const = 0;
    // The same with each current as the circuit's own equation gives it from
    // the unknown (at a solution the tube's current to the solve's last
    // digits), without evaluating the model: for walks over many samples.
    virtual void PositionsFromUnknown(double v, const SampleState& s, PositionState* out) const {
        Positions(v, s, out);
    }
    // A copy of this solution for one walk of solves, with its solve history
    // (the guess a circuit may keep from its last solve) back at Q. Every walk
    // of the large-signal machinery solves on a copy of its own, so a result
    // does not depend on which walks ran before it, on which thread, or in
    // what order: the work pool's jobs give the doubles of one thread.
    virtual std::unique_ptr<CircuitSolution> Fresh() const = 0;

    // Filled by the circuit.
    std::vector<OperatingPoint> Points;  // every position at Q, input section first
    SmallSignal Small;
    double AcSlope = 0;       // the input position's AC load line dIp/dVpk through Q, A/V (position current)
    double XAtQ = 0;          // X at v = 0
    double Slope = 0;         // dX/dv at Q
    double OutputScale = 0;   // the size of the output's DC terms, V: its rounding is about eps times this
    std::vector<NodeValue> Nodes;

    const StageSettings& Settings() const { return settings_; }
    const TubeModel& Model() const { return model_; }
    int Sections() const { return settings_.Sections; }
    int PositionCount() const { return static_cast<int>(Points.size()); }
    // The sample at v solved from scratch (a guess from the slope at Q).
    SampleState At(double v) const { return Solve(v, XAtQ + Slope * v, 0.25 * std::fabs(Slope * v)); }
    // Calls of PlateCurrent so far (for the benchmarks and tests).
    long Evaluations() const { return evaluations_; }

protected:
    // A position's current, A: N sections at the grid held to min(vgk, 0).
    double Current(double vgk, double vpk) const;
    // The operating point of a position from its current, its node voltages
    // to ground and its plate-to-cathode voltage as its equation has it.
    OperatingPoint Point(double iq, double vp, double vk, double vg, double vpk) const;
    // The small-signal slopes of a position at Q: gm and 1/rp of N sections.
    struct Slopes {
        double Gm = 0, Ga = 0;  // A/V
    };
    // Whether a position at Q carries practically no current (a millionth of
    // a microampere per section at the default Imax).
    bool CutOff(const OperatingPoint& q) const;
    static constexpr double kCutOffCurrent = 1e-12;  // of Imax
    // Raises StageError for a position with no slope: cut off ("the tube is
    // cut off at this bias (<bias>)"), or no gain at all.
    Slopes SlopesAt(const OperatingPoint& q, const std::string& bias) const;
    // Fills Small's gm, rp, mu and GainDb from the input position's slopes and Gain.
    void SetInputFigures(const Slopes& s);

    StageSettings settings_;
    TubeModel model_;
    TubeLimits limits_;
    mutable long evaluations_ = 0;

private:
    mutable RecentCurves curves_;  // Current()'s evaluators of the last two grid voltages
};

[[noreturn]] void RaiseModelFault(const ArithmeticError& e);
// Raises "No operating point: <name> is not a finite number" and the like.
void RequireFinite(double v, const char* name);
void RequireNotNegative(double v, const char* name);
void RequirePositive(double v, const char* name, const char* why);
// B+ a finite number above 0 V.
void RequireSupply(const StageSettings& settings);
// RL above 0 ohm, or none.
void RequireLoad(double rl);
// "Rk 590 ohm": a setting named in a message.
std::string BiasText(const char* name, double value, const char* unit);
// A current far below a unit in the last place of any the stage carries, A:
// it only ends a solve whose root is a current of practically 0.
inline constexpr double kCurrentFloor = 1e-24;

// The root of an increasing function r on [lo, hi] (r(lo) <= 0 <= r(hi);
// either end may be infinite), found from a bracket around guess of half
// width `width` that widens fourfold until the signs differ, then by Brent's
// method to within a few units in the last place plus absTol. An end whose
// residual has the other sign by rounding alone (a root exactly at a bound
// such as zero current) is the root.
template <typename R>
double SolveIncreasing(R&& r, double guess, double width, double lo, double hi, double absTol) {
    constexpr double kEps = std::numeric_limits<double>::epsilon();
    if (!std::isfinite(guess)) guess = std::isfinite(lo) ? lo : (std::isfinite(hi) ? hi : 0.0);
    guess = std::clamp(guess, lo, hi);
    double w = std::max(width, 16.0 * kEps * std::fabs(guess) + absTol);
    if (!std::isfinite(w)) w = absTol;
    const auto fail = [] { throw StageError("No solution: the circuit has no state at this input"); };
    double a = std::max(lo, guess - w), fa = r(a);
    double b, fb;
    if (fa > 0) {
        do {
            if (a == lo) return lo;
            if (!std::isfinite(w)) fail();
            b = a;
            fb = fa;
            w *= 4;
            a = std::max(lo, b - w);
            fa = r(a);
        } while (fa > 0);
    } else {
        b = std::min(hi, guess + w);
        fb = r(b);
        while (fb < 0) {
            if (b == hi) return hi;
            if (!std::isfinite(w)) fail();
            a = b;
            fa = fb;
            w *= 4;
            b = std::min(hi, a + w);
            fb = r(b);
        }
    }
    // A bracket that reached an infinite end (a residual that keeps its sign
    // out to the end of the doubles) holds no root Brent's method can find.
    if (!std::isfinite(a) || !std::isfinite(b)) fail();
    return BrentRoot(r, a, b, fa, fb, absTol).Root;
}

}  // namespace platograph
