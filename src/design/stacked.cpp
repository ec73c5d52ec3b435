// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/stacked.h"

#include <cmath>
#include <optional>

#include "design/slopes.h"

namespace platograph {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

class Stacked final : public CircuitSolution {
public:
    Stacked(const StageSettings& c, const StackedParts& parts, const Tube& tube)
        : CircuitSolution(c, tube), parts_(parts) {
        RequireSupply(c);
        RequireFinite(c.Rk, "Rk");
        if (c.Rk < 0) throw StageError("No operating point: Rk must not be negative");
        RequireFinite(parts.Rk2, "Rk2");
        if (parts.Rk2 < 0) throw StageError("No operating point: Rk2 must not be negative");
        if (parts.GridAtX) RequirePositive(parts.Rm, "Rm", "No operating point");
        RequireLoad(c.RL);
        rt_ = parts.Rk2 + parts.Rm;
        SolveDc(c);
        SolveSmall(c);
    }

    SampleState Solve(double v, double guess, double width) const override {
        if (const auto fast = Newton(v, guess)) return *fast;
        const double i1 =
            SolveIncreasing([&](double i) { return Lower(i, v, Upper(i)); }, guess, width, 0.0, top_, kCurrentFloor);
        return {i1, Upper(i1)};
    }

    std::unique_ptr<CircuitSolution> Fresh() const override {
        auto copy = std::make_unique<Stacked>(*this);
        copy->lastI1_ = iq_;
        copy->lastY_ = 0;
        return copy;
    }

    void Positions(double v, const SampleState& s, PositionState* out) const override {
        const double d = s.X - iq_;
        const double vgk1 = vgk1_ + v - d * rku_, vpk1 = vpk1_ + s.Out - d * (rt_ + rku_);
        const double vgk2 = UpperGrid(s.X), vpk2 = vpk2_ - s.Out;
        out[0] = {Current(vgk1, vpk1), vgk1, vpk1, Points[0].Vk + d * rku_};
        out[1] = {Current(vgk2, vpk2), vgk2, vpk2, Points[1].Vk + s.Out};
    }

    void PositionsFromUnknown(double v, const SampleState& s, PositionState* out) const override {
        const double d = s.X - iq_;
        const double vgk1 = vgk1_ + v - d * rku_, vpk1 = vpk1_ + s.Out - d * (rt_ + rku_);
        const double vgk2 = UpperGrid(s.X), vpk2 = vpk2_ - s.Out;
        out[0] = {s.X, vgk1, vpk1, Points[0].Vk + d * rku_};
        out[1] = {std::max(s.X + s.Out * gl_, 0.0), vgk2, vpk2, Points[1].Vk + s.Out};
    }

private:
    double UpperGrid(double i1) const { return iq_ * parts_.Rm - i1 * rt_; }

    // gm and 1/rp of a position at its voltages, gm 0 where the grid is held.
    Slopes SampleSlopes(double vgk, double vpk) const {
        const PlateSlopes s = PlateCurrentSlopes(std::min(vgk, 0.0), vpk, model_);
        return {vgk >= 0 ? 0.0 : Sections() * s.Gm, Sections() * s.Ga};
    }

    // Both equations at once by Newton's method from the guess (the output
    // predicted from the last solve), the Jacobian taken once at the start:
    // from a neighbour's prediction each step gains some six digits. None
    // when it does not settle within a few steps (near a kink of the held
    // grid or cut-off): the nested bracketed solve takes over.
    std::optional<SampleState> Newton(double v, double i1) const {
        try {
            return NewtonSteps(v, i1);
        } catch (const ArithmeticError&) {
            return std::nullopt;  // a step far off: the bracketed solve
        }
    }

    std::optional<SampleState> NewtonSteps(double v, double i1) const {
        double y = lastY_ - k_ * (i1 - lastI1_);
        double j00 = 0, j01 = 0, j10 = 0, j11 = 0, det = 0;
        for (int step = 0; step < 6; ++step) {
            const double d = i1 - iq_;
            const double eg1 = vgk1_ + v - d * rku_, ep1 = vpk1_ + y - d * (rt_ + rku_);
            const double eg2 = UpperGrid(i1), ep2 = vpk2_ - y;
            const double r1 = i1 - Current(eg1, ep1), r2 = i1 + y * gl_ - Current(eg2, ep2);
            if (step == 0) {
                const Slopes s1 = SampleSlopes(eg1, ep1), s2 = SampleSlopes(eg2, ep2);
                j00 = 1 + s1.Gm * rku_ + s1.Ga * (rt_ + rku_);
                j01 = -s1.Ga;
                j10 = 1 + s2.Gm * rt_;
                j11 = gl_ + s2.Ga;
                det = j00 * j11 - j01 * j10;
                if (!(std::fabs(det) > 0) || !std::isfinite(det)) return std::nullopt;
            }
            const double di = (r1 * j11 - j01 * r2) / det, dy = (j00 * r2 - j10 * r1) / det;
            i1 -= di;
            y -= dy;
            if (!std::isfinite(i1) || !std::isfinite(y) || i1 < 0 || i1 > top_ || y > vpk2_) return std::nullopt;
            if (std::fabs(di) <= 2 * kEps * i1 + kCurrentFloor && std::fabs(dy) <= 2 * kEps * (std::fabs(y) + noise_)) {
                lastI1_ = i1;
                lastY_ = y;
                return SampleState{i1, y};
            }
        }
        return std::nullopt;
    }

    // The lower position's residual at current i1 and output y, rising with i1.
    double Lower(double i1, double v, double y) const {
        const double d = i1 - iq_;
        return i1 - Current(vgk1_ + v - d * rku_, vpk1_ + y - d * (rt_ + rku_));
    }

    // The output for a lower current i1: the upper position's equation.
    double Upper(double i1) const {
        const double vgk2 = UpperGrid(i1);
        const double guess = lastY_ - k_ * (i1 - lastI1_);
        const double width = 0.25 * std::fabs(k_ * (i1 - lastI1_));
        const double lo = gl_ > 0 ? -i1 / gl_ : -kNoLoad;
        const double y = SolveIncreasing([&](double y) { return i1 + y * gl_ - Current(vgk2, vpk2_ - y); }, guess,
                                         width, lo, vpk2_, kEps * OutputScale);
        lastI1_ = i1;
        lastY_ = y;
        return y;
    }

    // DC: for a current I the upper position's plate voltage from its
    // equation, then the lower's residual.
    void SolveDc(const StageSettings& c) {
        const double b = c.Bplus, rk = c.Rk, rk2 = parts_.Rk2, rt = rt_;
        double lastVpk2 = 0.5 * b;
        const auto upperVpk = [&](double i) {
            const double p = SolveIncreasing([&](double p) { return Current(-i * rk2, p) - i; }, lastVpk2,
                                             0.25 * lastVpk2, 0.0, kNoLoad, kEps * b);
            lastVpk2 = p;
            return p;
        };
        const auto f = [&](double i) {
            const double va = b - upperVpk(i) - i * rt;
            return i - Current(-i * rk, va - i * rk);
        };
        const double f0 = f(0.0);
        if (!(f0 < 0)) throw StageError("No operating point: no plate current flows at this B+");
        const double top = rk + rt > 0 ? b / (rk + rt) : kNoLoad;
        const double iq = SolveIncreasing(f, 0.5 * std::min(top, b / 10000.0), 0.25 * std::min(top, b / 10000.0),
                                          0.0, top, kCurrentFloor);
        const double vpk2 = upperVpk(iq);
        const double vc = b - vpk2, va = vc - iq * rt, vk = iq * rk;
        iq_ = iq;
        Points = {Point(iq, va, vk, 0.0, va - vk), Point(iq, b, vc, vc - iq * rk2, vpk2)};
        vgk1_ = Points[0].Vgk;
        vpk1_ = Points[0].Vpk;
        vpk2_ = vpk2;
        Nodes = {{"B+", b, "V"},        {"Rk", rk, "ohm"},          {"Rk2", rk2, "ohm"},
                 {"N", double(Sections()), ""}, {"Vp", va, "V"}, {"Vk", vk, "V"},
                 {"Vg", 0.0, "V"},       {"Vp2", b, "V"},            {"Vk2", vc, "V"},
                 {"Vg2", vc - iq * rk2, "V"}};
        if (parts_.GridAtX) {
            Nodes.push_back({"Rm", parts_.Rm, "ohm"});
            Nodes.push_back({"Vx", vc - iq * rk2, "V"});
        }
        if (c.RL != kNoLoad) Nodes.push_back({"RL", c.RL, "ohm"});
    }

    void SolveSmall(const StageSettings& c) {
        // One position cut off starves the other of current too: the one
        // whose grid sits further below its cathode does it.
        const std::string lowerBias = BiasText("Rk", c.Rk, "ohm"), upperBias = BiasText("Rk2", parts_.Rk2, "ohm");
        if (CutOff(Points[0]) || CutOff(Points[1]))
            throw StageError("No gain: the tube is cut off at this bias, set by " +
                             (Points[1].Vgk < Points[0].Vgk ? upperBias : lowerBias));
        const Slopes lower = SlopesAt(Points[0], lowerBias);
        const Slopes upper = SlopesAt(Points[1], upperBias);
        gl_ = c.RL == kNoLoad ? 0.0 : CheckedDivide(1.0, c.RL);
        rku_ = c.Bypassed ? 0.0 : c.Rk;
        const double g1 = lower.Gm, a1 = lower.Ga, g2 = upper.Gm, a2 = upper.Ga;
        k_ = CheckedDivide(CheckFinite(1.0 + g2 * rt_), CheckFinite(gl_ + a2));
        const double d = CheckFinite(1.0 + g1 * rku_ + a1 * (rt_ + rku_));
        Small.Gain = CheckedDivide(-g1 * k_, CheckFinite(d + a1 * k_));
        Small.Zout = CheckedDivide(1.0, CheckFinite(a2 + a1 * CheckFinite(1.0 + g2 * rt_) / d));
        Small.Rac = CheckFinite(k_ + rt_);
        Small.Rku = rku_;
        SetInputFigures(lower);
        AcSlope = -CheckedDivide(1.0, CheckFinite(k_ + rt_ + rku_));
        // di1/dv at Q: g1/(D + a1·K).
        Slope = CheckedDivide(g1, CheckFinite(d + a1 * k_));
        XAtQ = iq_;
        OutputScale = c.Bplus;
        noise_ = std::max(vpk1_, vpk2_);
        // A lower current that leaves no voltage across the lower section
        // even with the output at its highest (vo = Vpk2).
        top_ = rt_ + rku_ > 0 ? iq_ + (vpk1_ + vpk2_) / (rt_ + rku_)
                              : 2 * Sections() * PlateCurrent(0.0, vpk1_ + vpk2_, model_) + kCurrentFloor;
        lastI1_ = iq_;
        lastY_ = 0;
    }

    StackedParts parts_;
    double rt_ = 0, iq_ = 0, vgk1_ = 0, vpk1_ = 0, vpk2_ = 0;
    double gl_ = 0, rku_ = 0, k_ = 0, top_ = 0, noise_ = 0;
    // The last upper solve, the guess of the next (one solution, one walk:
    // Fresh() starts a walk's copy at Q).
    mutable double lastI1_ = 0, lastY_ = 0;
};

}  // namespace

std::shared_ptr<const CircuitSolution> SolveStacked(const StageSettings& settings, const StackedParts& parts,
                                                    const Tube& tube) {
    return std::make_shared<Stacked>(settings, parts, tube);
}

}  // namespace platograph
